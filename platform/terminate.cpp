// Implements terminate.h.
#include "platform/terminate.h"

#include <utility>

namespace platform {

namespace {
// Keeps the request flag and one replaceable hook side by side.
bool requested = false;
std::function<void()> terminateHook;
}  // namespace

void requestTerminate() {
    // Set first, so the hook already finds the request standing.
    requested = true;
    if (terminateHook) terminateHook();
}

bool terminateRequested() { return requested; }

void setTerminateHook(std::function<void()> hook) { terminateHook = std::move(hook); }

void clearTerminateRequest() { requested = false; }

}  // namespace platform
