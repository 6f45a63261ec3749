#pragma once
// The tick counter: milliseconds of a monotonic clock, as an unsigned 32-bit value that wraps after
// about 49 days. Measure intervals as tickCount() - start (unsigned), never against "start + ms".

#include <cstdint>

namespace platform {

std::uint32_t tickCount();

// Adds offset to every later reading; tests use it to bring the counter up to its wrap.
void shiftTickCount(std::uint32_t offset);

}  // namespace platform
