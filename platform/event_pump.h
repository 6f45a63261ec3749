#pragma once
// The message pump that waiting loops run to keep the windows alive. The window layer installs
// the hook (it processes pending window events); without one, pumping does nothing.

#include <functional>

namespace platform {

using PumpHook = std::function<void()>;

void setPumpHook(PumpHook hook);
void pumpMessages();

// Sleeps until fd (when not negative) is readable, at most one millisecond, so that a waiting loop
// leaves the processor free; window events arriving meanwhile are handled by the next pumpMessages.
void idleWait(int fd = -1);

}  // namespace platform
