#pragma once
// Answers and records the message boxes of a test, so nothing modal waits for a person.

#include "platform/message_box.h"

#include <deque>
#include <string>
#include <vector>

namespace testing_support {

class MessageBoxRecorder {
public:
    struct Box {
        platform::MessageKind kind;
        std::string text;
        platform::MessageButtons buttons;
    };

    MessageBoxRecorder();  // installs itself as the message box hook
    ~MessageBoxRecorder();

    std::vector<Box> boxes;
    std::deque<int> answers;  // taken in order; then each box gets platform::unattendedAnswer

    std::vector<std::string> texts() const;
};

}  // namespace testing_support
