// Implements event_pump.h; without a wait hook the idle wait is a poll on the given descriptor.
#include "platform/event_pump.h"

#include <poll.h>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace platform {

namespace {
// A pseudo-terminal whose other end closed polls POLLIN as well, though a read finds nothing.
constexpr short hangUpEvents = POLLHUP | POLLERR | POLLNVAL;
PumpHook pumpHook;
WaitHook waitHook;
}  // namespace

void setPumpHook(PumpHook hook) { pumpHook = std::move(hook); }

void setWaitHook(WaitHook hook) { waitHook = std::move(hook); }

void pumpMessages() {
    if (pumpHook) pumpHook();
}

void idleWait(int fd, std::uint32_t maxMs) {
    if (waitHook) {
        waitHook(fd, maxMs);
        return;
    }
    const int timeout = pumpHook ? std::min<std::uint32_t>(maxMs, 1) : std::min<std::uint32_t>(maxMs, INT32_MAX);
    pollfd p{fd, POLLIN, 0};
    // A line that hangs up reports at once without data; sleep the time all the same.
    if (::poll(&p, fd < 0 ? 0 : 1, timeout) > 0 && (p.revents & hangUpEvents)) ::poll(nullptr, 0, timeout);
}

bool hungUp(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & hangUpEvents);
}

}  // namespace platform
