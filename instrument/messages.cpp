// Implements messages.h over platform::messageBox, whose hook the window layer fills.

#include "instrument/messages.h"

#include "platform/message_box.h"

// Only a one-character text gets the zero: 0 gives "00", while 10 and 65535 pass unchanged.
std::string TwoDigits(std::uint16_t number) {
    std::string text = std::to_string(number);
    return text.size() == 1 ? "0" + text : text;
}

void ShowError(const std::string& text) {
    platform::messageBox(platform::MessageKind::Error, text, platform::MessageButtons::Ok);
}

void ShowInfo(const std::string& text) {
    platform::messageBox(platform::MessageKind::Information, text, platform::MessageButtons::Ok);
}

// The result is the box's button code, not a truth value, so callers compare it with
// platform::mrYes.
int AskYesNo(const std::string& question) {
    return platform::messageBox(platform::MessageKind::Confirmation, question, platform::MessageButtons::YesNo);
}
