// Implements failure_text.h for failures derived from std::runtime_error.
#include "tests/support/failure_text.h"

#include <stdexcept>

namespace testing_support {

std::string failureText(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no failure";
}

}  // namespace testing_support
