#include "platform/event_pump.h"

#include <poll.h>

#include <utility>

namespace platform {

namespace {
PumpHook pumpHook;
}  // namespace

void setPumpHook(PumpHook hook) { pumpHook = std::move(hook); }

void pumpMessages() {
    if (pumpHook) pumpHook();
}

void idleWait(int fd) {
    pollfd p{fd, POLLIN, 0};
    // A line that hangs up reports at once without data; sleep the millisecond all the same.
    if (::poll(&p, fd < 0 ? 0 : 1, 1) > 0 && !(p.revents & POLLIN)) ::poll(nullptr, 0, 1);
}

}  // namespace platform
