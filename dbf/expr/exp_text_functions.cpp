// The standard functions that cut, search, fill and convert texts.
#include "dbf/base/text_helpers.h"
#include "dbf/expr/exp_errors.h"
#include "dbf/expr/exp_function_args.h"
#include "dbf/expr/exp_standard_functions.h"
#include "platform/codepage.h"

#include <algorithm>
#include <cmath>

namespace {

// Each Execute reads its arguments, works on the text that textArgument returns for result, and
// ends in finishText or finishNumber, which set the type code and return true. Because that text
// sits in the caller's buffer, further arguments are read through call.scratch or the scratch
// helpers, so that they do not overwrite it. Positions, lengths and widths count bytes, and case
// conversion goes byte by byte, so it never changes a length.
bool finishText(std::uint8_t& type) {
    type = exp_type::text;
    return true;
}

bool finishNumber(TdzExpValue& result, double value, std::uint8_t& type) {
    result.setNumber(value);
    type = exp_type::number;
    return true;
}

// For an empty text or one of blanks only, the search finds nothing and min turns npos into the
// size, so the whole text goes. Tabs and other white space stay.
void trimLeadingBlanks(std::string& text) { text.erase(0, std::min(text.find_first_not_of(' '), text.size())); }

// 1-based position of the n-th occurrence of the needle; occurrences may overlap. With fewer than n
// occurrences the last one found; 0 when there is none or n is below 1.
double occurrence(const std::string& needle, const std::string& haystack, std::optional<double> nth) {
    // A haystack cannot hold size + 1 occurrences of a non-empty needle, so the upper bound
    // changes no answer and only keeps a huge n within the integer range.
    const std::int64_t n = nth ? clampedWhole(*nth, 0, static_cast<std::int64_t>(haystack.size()) + 1) : 1;
    // std::string::find matches an empty needle at every position, so it has to be turned away
    // before the search.
    if (needle.empty() || n < 1) {
        return 0;
    }
    std::size_t last = 0;
    std::size_t at = haystack.find(needle);
    for (std::int64_t found = 0; at != std::string::npos && found < n; ++found) {
        last = at + 1;
        // Searching on from at + 1, not from behind the match, is what lets occurrences overlap:
        // "aa" in "aaaa" is found at 1, 2 and 3, so n = 2 gives 2 and n = 9 gives 3.
        at = haystack.find(needle, at + 1);
    }
    return static_cast<double>(last);
}

bool isProperSeparator(unsigned char c) {
    if (c == ' ' || c == 0 || c == 127) {
        return true;
    }
    // Both characters lie inside the ranges tested below, so they must be let through first; this
    // keeps "don't" one word.
    if (c == '\'' || c == '`') {
        return false;
    }
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}

// Expects an upper-case letter. The 0 returned for vowels, H, W, Y and everything else is the
// number, not the character '0', and means that the character adds nothing to the code.
char soundexDigit(unsigned char c) {
    switch (c) {
        // clang-format off
        case 'B': case 'F': case 'P': case 'V': return '1';
        case 'C': case 'G': case 'J': case 'K': case 'Q': case 'S': case 'X': case 'Z': return '2';
        case 'D': case 'T': return '3';
        case 'L': return '4';
        case 'M': case 'N': return '5';
        case 'R': return '6';
        // clang-format on
        default: return 0;
    }
}

}  // namespace

bool TdzUDFAllTrim::Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) {
    std::string& text = textArgument(call, 0, result);
    TrimPChar(text);
    trimLeadingBlanks(text);
    return finishText(type);
}

bool TdzUDFAsc::Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) {
    const std::string& text = textArgument(call, 0, result);
    // The cast keeps codes above 127 positive: byte 0xC0 gives 192, not -64.
    return finishNumber(result, text.empty() ? 0 : static_cast<unsigned char>(text.front()), type);
}

bool TdzUDFAt::Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) {
    const std::string& needle = textArgument(call, 0, result);
    const std::string& haystack = textArgument(call, 1, call.scratch[0]);
    return finishNumber(result, occurrence(needle, haystack, optionalNumber(call, 2, 1)), type);
}

bool TdzUDFAtC::Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) {
    std::string& needle = textArgument(call, 0, result);
    std::string& haystack = textArgument(call, 1, call.scratch[0]);
    // Both texts are converted in place without a change of size, so the position found is also
    // the position in the original haystack.
    UpperPChar(needle.data(), needle.size());
    UpperPChar(haystack.data(), haystack.size());
    return finishNumber(result, occurrence(needle, haystack, optionalNumber(call, 2, 1)), type);
}

bool TdzUDFChr::Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) {
    const double code = std::trunc(numberArgument(call, 0, result));
    // Written as a negation so that NaN, for which both comparisons are false, is refused too. The
    // fraction is already cut off, so 255.9 passes as 255.
    if (!(code >= 0 && code <= 255)) {
        raiseValueInvalid("Byte");
    }
    result.text.clear();
    // Code 0 gives the empty text, not a text holding a NUL; Asc in turn gives 0 for an empty
    // text.
    if (code > 0) {
        result.text += static_cast<char>(static_cast<unsigned char>(code));
    }
    return finishText(type);
}

bool TdzUDFLeft::Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) {
    std::string& text = textArgument(call, 0, result);
    const double n = scratchNumber(call, 1, 0);
    // The text's own size is the upper bound because resize would otherwise lengthen the text with
    // NUL characters.
    text.resize(n <= 0.01 ? 0 : clampedWhole(n, 0, static_cast<std::int64_t>(text.size())));
    return finishText(type);
}

bool TdzUDFLen::Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) {
    return finishNumber(result, static_cast<double>(textArgument(call, 0, result).size()), type);
}

bool TdzUDFLower::Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) {
    for (char& c : textArgument(call, 0, result)) {
        c = static_cast<char>(platform::cp1251Lower(static_cast<unsigned char>(c)));
    }
    return finishText(type);
}

bool TdzUDFLTrim::Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) {
    trimLeadingBlanks(textArgument(call, 0, result));
    return finishText(type);
}

bool TdzUDFPadMain::Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) {
    // The fill character first: missing gives the blank, a text of one character that character.
    std::uint8_t fillType = exp_type::none;
    // This argument is fetched through result as well, so its character must be copied into fill
    // before the text to be padded is read into the same buffer.
    const std::string& fillText = FetchArgument(call, 2, result, fillType, exp_type::any).text;
    char fill = ' ';
    if (fillType != exp_type::noValue) {
        if (fillType != exp_type::text || fillText.size() != 1) {
            raiseValueInvalid("Char");
        }
        fill = fillText.front();
    }
    std::string& text = textArgument(call, 0, result);
    const std::size_t width = textWidth(scratchNumber(call, 1, 0));
    // A text that is too long loses its right end, whatever side the filling goes to.
    if (text.size() >= width) {
        text.resize(width);
    } else {
        // FillBefore decides how the filling is split. It must not return more than width -
        // text.size(), or the unsigned subtraction for after would wrap. With 3 characters, a
        // width of 8 and 2 in front, 3 go behind.
        const std::size_t before = FillBefore(text.size(), width);
        const std::size_t after = width - text.size() - before;
        text.insert(0, before, fill);
        text.append(after, fill);
    }
    return finishText(type);
}

bool TdzUDFProper::Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) {
    std::string& text = textArgument(call, 0, result);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Only the character before decides, so "o'neil-SMITH" becomes "O'neil-Smith".
        const bool wordStart = i == 0 || isProperSeparator(static_cast<unsigned char>(text[i - 1]));
        text[i] = static_cast<char>(wordStart ? platform::cp1251Upper(c) : platform::cp1251Lower(c));
    }
    return finishText(type);
}

bool TdzUDFRight::Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) {
    std::string& text = textArgument(call, 0, result);
    const auto n =
        static_cast<std::size_t>(clampedWhole(scratchNumber(call, 1, 0), 0, static_cast<std::int64_t>(text.size())));
    // n is at most the size, so the subtraction cannot wrap; n = 0 erases everything.
    text.erase(0, text.size() - n);
    return finishText(type);
}

bool TdzUDFTrim::Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) {
    TrimPChar(textArgument(call, 0, result));
    return finishText(type);
}

bool TdzUDFSoundex::Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) {
    std::string& text = textArgument(call, 0, result);
    UpperPChar(text.data(), text.size());
    // The code is built inside the text itself: kept is the next place to write and never passes
    // i, so no character is overwritten before it is read. The first character stays as it is, and
    // "Robert" becomes "R163".
    std::size_t kept = text.empty() ? 0 : 1;
    for (std::size_t i = 1; i < text.size() && kept < 4; ++i) {
        // Equal digits merge, also across dropped letters and with the first character.
        const char digit = soundexDigit(static_cast<unsigned char>(text[i]));
        if (digit != 0 && digit != text[kept - 1]) {
            text[kept++] = digit;
        }
    }
    text.resize(kept);
    // At most 4 characters were kept, so the count cannot go below zero. "Lee" gives "L000" and an
    // empty text "0000".
    text.append(4 - kept, '0');
    return finishText(type);
}

bool TdzUDFSpace::Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) {
    // The number may be read through result itself, as no text is held there yet.
    const std::size_t width = textWidth(numberArgument(call, 0, result));
    result.text.assign(width, ' ');
    return finishText(type);
}

bool TdzUDFSubStr::Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) {
    std::string& text = textArgument(call, 0, result);
    const auto length = static_cast<std::int64_t>(text.size());
    // Starts of 0 and below, and counts below 0, give the empty text.
    const std::int64_t start = clampedWhole(scratchNumber(call, 1, 0), 0, length + 1);
    const std::optional<double> count = optionalNumber(call, 2, 1);
    if (start < 1 || start > length) {
        text.clear();
    } else {
        const std::int64_t rest = length - start + 1;
        // With "ABCDEF" and start 3, rest is 4: a count of 2 gives "CD", while a count of 9 or
        // none gives "CDEF".
        const std::int64_t n = count ? clampedWhole(*count, 0, rest) : rest;
        text.erase(0, static_cast<std::size_t>(start - 1));
        text.resize(static_cast<std::size_t>(n));
    }
    return finishText(type);
}

bool TdzUDFUpper::Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) {
    std::string& text = textArgument(call, 0, result);
    UpperPChar(text.data(), text.size());
    return finishText(type);
}
