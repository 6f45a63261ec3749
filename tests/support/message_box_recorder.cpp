// Implements message_box_recorder.h.
#include "tests/support/message_box_recorder.h"

namespace testing_support {

// The hook captures this object by address, so the recorder must stay in place while installed.
// Each box is recorded before its answer is chosen.
MessageBoxRecorder::MessageBoxRecorder() {
    platform::setMessageBoxHook(
        [this](platform::MessageKind kind, const std::string& text, platform::MessageButtons buttons) {
            boxes.push_back({kind, text, buttons});
            if (!answers.empty()) {
                const int answer = answers.front();
                answers.pop_front();
                return answer;
            }
            return platform::unattendedAnswer(buttons);
        });
}

// Takes the hook out before the lists it writes to are destroyed.
MessageBoxRecorder::~MessageBoxRecorder() { platform::setMessageBoxHook(nullptr); }

std::vector<std::string> MessageBoxRecorder::texts() const {
    std::vector<std::string> result;
    for (const auto& box : boxes) result.push_back(box.text);
    return result;
}

}  // namespace testing_support
