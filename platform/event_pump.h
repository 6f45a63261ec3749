#pragma once
// The message pump that waiting loops run to keep the windows alive. The window layer installs
// the hooks (one processes pending window events, one waits for them); without them, pumping does
// nothing.

#include <cstdint>
#include <functional>

namespace platform {

using PumpHook = std::function<void()>;
// Sleeps until fd (when not negative) is readable, a window event comes or maxMs have passed, and
// processes the window events that came.
using WaitHook = std::function<void(int fd, std::uint32_t maxMs)>;

void setPumpHook(PumpHook hook);
void setWaitHook(WaitHook hook);
void pumpMessages();

// Sleeps until fd (when not negative) is readable or maxMs have passed, so that a waiting loop leaves
// the processor free. With a wait hook the window layer sleeps and serves window events meanwhile.
// With only a pump hook the sleep lasts at most one millisecond, because window events arriving
// meanwhile wait for the next pumpMessages; without either nothing else needs serving and the whole
// wait can sleep.
void idleWait(int fd, std::uint32_t maxMs);

// Whether the line at fd has hung up (its other end is gone): it then polls readable at once with no
// data to read, so a wait must not watch it.
bool hungUp(int fd);

}  // namespace platform
