#pragma once
// The three message boxes every window uses, and the two-digit number text.

#include <cstdint>
#include <string>

std::string TwoDigits(std::uint16_t number);  // 7 gives "07", 123 gives "123"

void ShowError(const std::string& text);
void ShowInfo(const std::string& text);
int AskYesNo(const std::string& question);  // platform::mrYes or platform::mrNo
