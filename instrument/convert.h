#pragma once
// Text wrapping and the date text of the examination records.

#include <chrono>
#include <string>
#include <vector>

// Splits text into lines of at most width characters (not bytes) at blanks, keeping words whole;
// a line keeps the blank that ended its last word, and a longer word forms a line of its own.
void WrapText(const std::string& text, int width, std::vector<std::string>& lines);

// "yyyy.mm.dd", the year unpadded: 7 March 2001 gives "2001.03.07".
std::string DateToText(std::chrono::year_month_day date);
