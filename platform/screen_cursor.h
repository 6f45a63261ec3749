#pragma once
// The screen cursor of the windows. Device exchanges put the default cursor back when they end,
// whatever a caller had set; the window layer installs the hook that applies it.

#include <functional>

namespace platform {

void setDefaultCursorHook(std::function<void()> hook);
void restoreDefaultCursor();

// Restores the default cursor when it goes out of scope, however the scope is left.
class DefaultCursorOnExit {
public:
    DefaultCursorOnExit() = default;
    ~DefaultCursorOnExit() { restoreDefaultCursor(); }
    DefaultCursorOnExit(const DefaultCursorOnExit&) = delete;
    DefaultCursorOnExit& operator=(const DefaultCursorOnExit&) = delete;
};

}  // namespace platform
