// Implements tick.h on std::chrono::steady_clock.
#include "platform/tick.h"

#include <chrono>

namespace platform {

namespace {
// Reads the steady clock in milliseconds and adds an adjustable shift.
std::uint32_t shift = 0;
}  // namespace

std::uint32_t tickCount() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // The cast keeps the low 32 bits, and the sum wraps as well.
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()) + shift;
}

void shiftTickCount(std::uint32_t offset) { shift += offset; }

}  // namespace platform
