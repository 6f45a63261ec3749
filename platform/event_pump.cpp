// Implements event_pump.h; the idle wait is a poll on the given descriptor.
#include "platform/event_pump.h"

#include <poll.h>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace platform {

namespace {
PumpHook pumpHook;
}  // namespace

void setPumpHook(PumpHook hook) { pumpHook = std::move(hook); }

void pumpMessages() {
    if (pumpHook) pumpHook();
}

void idleWait(int fd, std::uint32_t maxMs) {
    const int timeout = pumpHook ? std::min<std::uint32_t>(maxMs, 1) : std::min<std::uint32_t>(maxMs, INT32_MAX);
    pollfd p{fd, POLLIN, 0};
    // A line that hangs up reports at once without data; sleep the time all the same.
    if (::poll(&p, fd < 0 ? 0 : 1, timeout) > 0 && !(p.revents & POLLIN)) ::poll(nullptr, 0, timeout);
}

}  // namespace platform
