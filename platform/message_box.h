#pragma once
// Modal message boxes behind a hook: the window layer shows them with Qt, tests answer and record
// them. Without a hook a box is written to standard error and given the unattended answer, so nothing
// ever waits for a person.

#include <functional>
#include <string>

namespace platform {

// Warning is the engine's own English box, captioned "Warning".
enum class MessageKind { Error, Information, Confirmation, Warning };
enum class MessageButtons { Ok, YesNo, OkCancel };

// Modal results as the callers compare them.
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;
constexpr int mrYes = 6;
constexpr int mrNo = 7;

using MessageBoxHook = std::function<int(MessageKind kind, const std::string& text, MessageButtons buttons)>;

void setMessageBoxHook(MessageBoxHook hook);
int messageBox(MessageKind kind, const std::string& text, MessageButtons buttons);

// The answer of a box that nobody is there to answer: OK, No to a question, Cancel to OK and Cancel.
int unattendedAnswer(MessageButtons buttons);

}  // namespace platform
