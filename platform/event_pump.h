#pragma once
// The message pump that waiting loops run to keep the windows alive. The window layer installs
// the hook (it processes pending window events); without one, pumping does nothing.

#include <cstdint>
#include <functional>

namespace platform {

using PumpHook = std::function<void()>;

void setPumpHook(PumpHook hook);
void pumpMessages();

// Sleeps until fd (when not negative) is readable or maxMs have passed, so that a waiting loop leaves
// the processor free. With a pump hook installed the sleep lasts at most one millisecond, because
// window events arriving meanwhile wait for the next pumpMessages; without one nothing else needs
// serving and the whole wait can sleep.
void idleWait(int fd, std::uint32_t maxMs);

}  // namespace platform
