// Implements hex_text.h.
#include "tests/support/hex_text.h"

#include <cstdio>

namespace testing_support {

// Prints two digits a byte; the unsigned loop variable keeps 0xE7 from being sign-extended, so it
// comes out as e7.
std::string hexBytes(const std::string& bytes) {
    std::string result;
    for (unsigned char c : bytes) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", c);
        result += two;
    }
    return result;
}

}  // namespace testing_support
