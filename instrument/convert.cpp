// Implements convert.h. The wrapping works on the text decoded to UTF-32, so that a width counts
// characters of a Cyrillic text, not its bytes.

#include "instrument/convert.h"

#include "instrument/messages.h"
#include "platform/codepage.h"

// Breaks a text into display lines and formats dates. WrapText moves one word with its blank at a
// time from text to current and emits current when the next word no longer fits.
void WrapText(const std::string& utf8, int width, std::vector<std::string>& lines) {
    lines.clear();
    std::u32string text = platform::utf8ToUtf32(utf8);
    const auto fits = [width](size_t length) {
        // Signed comparison makes a negative width fit nothing; as unsigned it would count as
        // huge.
        return static_cast<long long>(width) >= static_cast<long long>(length);
    };
    if (fits(text.size()) || text.find(U' ') == std::u32string::npos) {
        lines.push_back(utf8);
        return;
    }
    std::u32string current;
    for (size_t blank; (blank = text.find(U' ')) != std::u32string::npos;) {
        const size_t wordWithBlank = blank + 1;
        // Width 5 splits "aa bb cc" into "aa " and "bb cc". An overlong word is taken once current
        // is empty, so every pass shrinks text or empties current and the loop ends.
        if (!fits(wordWithBlank + current.size()) && !current.empty()) {
            lines.push_back(platform::utf32ToUtf8(current));
            current.clear();
        } else {
            current += text.substr(0, wordWithBlank);
            text.erase(0, wordWithBlank);
        }
    }
    if (!fits(current.size() + text.size())) {
        lines.push_back(platform::utf32ToUtf8(current));
        lines.push_back(platform::utf32ToUtf8(text));
    } else {
        lines.push_back(platform::utf32ToUtf8(current + text));
    }
}

std::string DateToText(std::chrono::year_month_day date) {
    return std::to_string(static_cast<int>(date.year())) + "." + TwoDigits(static_cast<unsigned>(date.month())) + "." +
           TwoDigits(static_cast<unsigned>(date.day()));
}
