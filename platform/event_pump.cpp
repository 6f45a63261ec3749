#include "platform/event_pump.h"

#include <poll.h>

#include <utility>

namespace platform {

namespace {
PumpHook& pumpHook() {
    static PumpHook hook;
    return hook;
}
}  // namespace

void setPumpHook(PumpHook hook) { pumpHook() = std::move(hook); }

void pumpMessages() {
    if (pumpHook()) pumpHook()();
}

void idleWait(int fd) {
    pollfd p{fd, POLLIN, 0};
    ::poll(&p, fd < 0 ? 0 : 1, 1);
}

}  // namespace platform
