// Implements screen_cursor.h.
#include "platform/screen_cursor.h"

#include <utility>

namespace platform {

namespace {
// Holds one replaceable callback and calls it on each restore request; while it is empty, requests
// do nothing.
std::function<void()> cursorHook;
}  // namespace

void setDefaultCursorHook(std::function<void()> hook) { cursorHook = std::move(hook); }

void restoreDefaultCursor() {
    if (cursorHook) cursorHook();
}

}  // namespace platform
