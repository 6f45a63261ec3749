#pragma once
// Splitting ";"-separated name lists, as field lists and search keys give them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// From position (counted from 1) the item runs to the next ";" or the end, blanks trimmed; position
// moves behind the ";" (or one past the end). Callers loop while position <= the text's length.
void NextListItem(std::string_view list, std::int32_t& position, std::string& item);

// The names of a list of file names: blanks, commas and semicolons separate them, double quotes
// group a name with its blanks (the quotes are dropped); empty names are left out.
std::vector<std::string> QuotedNameList(std::string_view list);
