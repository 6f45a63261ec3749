// Implements message_box.h: the hook, and the box on standard error when there is none.
#include "platform/message_box.h"

#include <cstdio>
#include <utility>

namespace platform {

namespace {
MessageBoxHook boxHook;
}  // namespace

void setMessageBoxHook(MessageBoxHook hook) { boxHook = std::move(hook); }

int messageBox(MessageKind kind, const std::string& text, MessageButtons buttons) {
    if (boxHook) return boxHook(kind, text, buttons);
    static constexpr const char* labels[] = {"error", "information", "confirmation", "warning"};
    std::fprintf(stderr, "[%s] %s\n", labels[static_cast<int>(kind)], text.c_str());
    return unattendedAnswer(buttons);
}

int unattendedAnswer(MessageButtons buttons) {
    return buttons == MessageButtons::Ok ? mrOk : buttons == MessageButtons::OkCancel ? mrCancel : mrNo;
}

}  // namespace platform
