// A program that starts like the real ones: a second copy must end silently. The first copy prints
// "running" and stays until its standard input closes.
#include "instrument/just_one.h"
#include "platform/terminate.h"

#include <unistd.h>

#include <cstdio>

int main() {
    TJustOne justOne;
    if (platform::terminateRequested()) return 0;
    std::puts("running");
    std::fflush(stdout);
    char c;
    while (::read(0, &c, 1) > 0) {
    }
    return 0;
}
