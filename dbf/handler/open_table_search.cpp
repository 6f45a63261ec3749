// The open-table handler's sequential search of a text in one field or in every field.
#include "dbf/base/dbf_date.h"
#include "dbf/base/text_helpers.h"
#include "dbf/base/variant.h"
#include "dbf/handler/open_table_handler.h"
#include "dbf/handler/open_table_scopes.h"
#include "dbf/table/field_number.h"
#include "platform/codepage.h"
#include "platform/convert_error.h"

#include <optional>
#include <vector>

namespace {

// The StatusUpdate operation of the search.
constexpr std::int32_t searching = 21;
// Cuts the text for C fields only; numbers, dates and logical values are taken from the uncut
// text.
constexpr std::size_t longestSearchText = 255;

// The search text as SearchRecords prepared it, and how a C field must hold it.
struct SearchPattern {
    std::string text;
    bool caseBlind = false;
    bool wholeField = false;
    bool anywhere = false;
    // True lets further bytes follow the match; false demands that it end at the field's last
    // non-blank byte.
    bool prefix = false;
    std::vector<std::size_t> wildcardPositions;

    // With the wildcards option the marks in the text decide: "*AB*" leaves "AB" with anywhere and
    // prefix set, "A?C" stays whole and notes position 1. Without it a * or ? is an ordinary byte,
    // and the anchored and wholeField options decide.
    SearchPattern(std::string searched, std::uint16_t options) {
        if (searched.size() > longestSearchText) searched.resize(longestSearchText);
        caseBlind = (options & search_options::caseBlind) != 0;
        // Both the text and the fields are in the table's code page, 866.
        if (caseBlind) searched = platform::cp866UpperText(searched);
        wholeField = (options & search_options::wholeField) != 0;
        if ((options & search_options::wildcards) != 0) {
            anywhere = !searched.empty() && searched.front() == '*';
            if (anywhere) searched.erase(0, 1);
            prefix = !searched.empty() && searched.back() == '*';
            if (prefix) searched.pop_back();
            // A ? has a fixed place only when the text starts at the field's first byte, so after
            // a leading * it counts as an ordinary byte.
            if (!anywhere) {
                for (std::size_t at = 0; at < searched.size(); ++at) {
                    if (searched[at] == '?') wildcardPositions.push_back(at);
                }
            }
            if (anywhere || prefix || !wildcardPositions.empty()) wholeField = false;
        } else {
            anywhere = (options & search_options::anchored) == 0;
            prefix = (options & search_options::wholeField) == 0;
        }
        text = std::move(searched);
    }

    // The field's stored bytes against the text.
    bool matches(std::string field) const {
        if (field.size() < text.size()) return false;
        if (caseBlind) field = platform::cp866UpperText(field);
        // The field's bytes there become the text's own ?, so "AB?" turns "AB   " into "AB?  ".
        // This comes before the used length is taken, which is then 3, and so a ? matches a
        // trailing blank too.
        for (const std::size_t at : wildcardPositions) field[at] = '?';
        std::size_t used = field.find_last_not_of(' ');
        used = used == std::string::npos ? 0 : used + 1;
        // A text may end in blanks: "AB " against "AB   " compares three bytes and matches, while
        // "AB" against "ABC  " compares "ABC" and does not.
        if (wholeField) return field.substr(0, std::max(used, text.size())) == text;
        const std::size_t found = field.find(text);
        if (found == std::string::npos || (found > 0 && !anywhere)) return false;
        return prefix || found + text.size() == used;
    }
};

}  // namespace

// Both reference arguments are read and, on a hit, written: field 0 stands for all fields, record
// 0 for a start at the first record, any other number for a start behind that record. Passing the
// results back goes on from the hit, but in the found field alone unless the caller sets 0 again.
// Returns 1 with the table on the record found, or 0 with the earlier record, if there was one,
// read again.
std::uint16_t DZO_dBHandler::SearchRecords(const std::string& text, std::uint16_t& fieldNumber,
                                           std::int32_t& recordNumber, std::int32_t last) {
    if (fieldNumber > FieldCount || text.empty()) return 0;
    const SearchPattern pattern(text, SearchOptions);
    const std::optional<double> number = field_number::parse(text);
    // The first byte alone decides, and one that is not in TrueChars searches for false.
    const bool logical = TrueChars.find(text.front()) != std::string::npos;
    std::optional<std::int32_t> date;
    const std::int32_t firstField = fieldNumber == 0 ? 1 : fieldNumber;
    const std::int32_t lastField = fieldNumber == 0 ? FieldCount : fieldNumber;

    const auto fieldMatches = [&](std::int32_t field) {
        switch (FieldType(field)) {
            case 'C': {
                const FieldDescriptor& descriptor = FieldTable[static_cast<std::size_t>(field - 1)];
                return pattern.matches(std::string(reinterpret_cast<const char*>(RecordBuffer) + descriptor.offset(),
                                                   static_cast<std::size_t>(descriptor.length())));
            }
            case 'N':
            case 'F': return number.has_value() && NumberGet(field) == *number;
            case 'D':
                // A text that is no date gives a day no field holds.
                if (!date) {
                    try {
                        date = GlobalDBFDate.StringToJulian(text);
                    } catch (const platform::ConvertError&) {
                        date = 0;
                    }
                }
                return *date > 0 && DateGet(field) == *date;
            // Every text yields true or false here, so logical fields are left out when all fields
            // are searched; they would match texts meant for other fields.
            case 'L': return fieldNumber != 0 && LogicGet(field) == logical;
            default: return false;
        }
    };

    StatusUpdate(status_report::start, searching, RecordCount);
    const std::int32_t kept = CurrentRecNo;
    bool found = false;
    std::int32_t count = 0;
    try {
        const bool plain = (SearchOptions & search_options::usualVisit) == 0 && DeletedVisible;
        std::optional<HeldTableMode> plainReads;
        if (plain) plainReads.emplace(*this, table_mode::plainReads);
        const bool keepOrder = (SearchOptions & search_options::keepOrder) != 0;
        KeepValue<DZobjIndexTag*> asideTag(MasterTag, keepOrder ? MasterTag : nullptr);
        // Judged after the tag is set aside: a walk in record order reads ahead, one along a tag
        // keeps the earlier setting.
        const ReadAheadScope readAhead(*this, MasterTag == nullptr || ReadAheadOn);
        if (recordNumber == 0) {
            ReadRecord(positioning::first);
        } else {
            ReadRecord(recordNumber);
            Skip(1);
        }
        while (!AtEOF && (last == 0 || CurrentRecNo <= last) && !found) {
            for (std::int32_t field = firstField; field <= lastField && !found; ++field) {
                if (fieldMatches(field)) {
                    found = true;
                    fieldNumber = static_cast<std::uint16_t>(field);
                }
            }
            if (found) break;
            ++count;
            StatusUpdate(searching, count, 0);
            ReadRecord(positioning::next);
        }
        if (found) recordNumber = CurrentRecNo;
    } catch (...) {
        // The scopes gave back mode, read-ahead and tag; the position comes back too.
        if (kept > 0) ReadRecord(kept);
        throw;
    }
    if (found) {
        // Read again because the scopes have ended: the record is now loaded in normal mode with
        // the master tag back in place.
        ReadRecord(recordNumber);
    } else if (kept > 0) {
        ReadRecord(kept);
    }
    StatusUpdate(status_report::end, count, 0);
    return found ? 1 : 0;
}
