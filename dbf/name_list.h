#pragma once
// Splitting ";"-separated name lists, as field lists and search keys give them.

#include <cstdint>
#include <string>
#include <string_view>

// From position (counted from 1) the item runs to the next ";" or the end, blanks trimmed; position
// moves behind the ";" (or one past the end). Callers loop while position <= the text's length.
void NextListItem(std::string_view list, std::int32_t& position, std::string& item);
