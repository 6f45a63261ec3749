#pragma once
// The application's request to terminate. It is a flag that stays set, so a request made before the
// event loop runs still ends the program when the loop would start; the window layer's hook ends a
// loop that is already running.

#include <functional>

namespace platform {

void requestTerminate();
bool terminateRequested();
void setTerminateHook(std::function<void()> hook);

// For tests that run several start-ups in one process.
void clearTerminateRequest();

}  // namespace platform
