// Splitting of ";"-separated name lists and of quoted file-name lists (name_list.h).
#include "dbf/base/name_list.h"

#include <algorithm>

// Cuts lists of names in two ways: one item per call, with the caller keeping the position between
// calls, or a whole list at once with quotes respected. The first yields empty items between
// separators, the second drops them.
void NextListItem(std::string_view list, std::int32_t& position, std::string& item) {
    const std::size_t start = position < 1 ? 0 : static_cast<std::size_t>(position - 1);
    std::size_t end = start < list.size() ? list.find(';', start) : std::string_view::npos;
    const bool separated = end != std::string_view::npos;
    if (!separated) end = std::max(start, list.size());
    std::string_view stretch = start < list.size() ? list.substr(start, end - start) : std::string_view{};
    const std::size_t first = stretch.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        item.clear();
    } else {
        stretch.remove_prefix(first);
        stretch.remove_suffix(stretch.size() - 1 - stretch.find_last_not_of(' '));
        item.assign(stretch);
    }
    // end counts from 0 and position from 1: for "AB;C" position goes 1, 4, 5, and 5 exceeds the
    // length and ends the caller's loop.
    position = static_cast<std::int32_t>(end) + (separated ? 2 : 1);
}

std::vector<std::string> QuotedNameList(std::string_view list) {
    std::vector<std::string> names;
    std::string name;
    bool quoted = false;
    for (const char c : list) {
        if (c == '"') {
            // A quote only switches the mode and does not end a name, so a"b c"d gives the one
            // name ab cd.
            quoted = !quoted;
        } else if (!quoted && (c == ' ' || c == ',' || c == ';')) {
            if (!name.empty()) names.push_back(name);
            name.clear();
        } else {
            name += c;
        }
    }
    if (!name.empty()) names.push_back(name);
    return names;
}
