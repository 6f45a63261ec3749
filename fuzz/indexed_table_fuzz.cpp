// A sound index over a damaged table (the input of table_input.h): the open-table handler builds
// an index of one of the four kinds over one of the table's fields, then walks, searches, ranges,
// changes records through it and rebuilds it.
#include "dbf/handler/open_table_handler.h"
#include "fuzz/refusals.h"
#include "fuzz/table_input.h"

#include <cstdlib>
#include <string>

namespace {

constexpr int maxMoves = 64;

struct IndexKind {
    const char* file;
    const char* tag;
};
constexpr IndexKind kinds[] = {{"IND", "IND"}, {"IND.NTX", "IND"}, {"T.MDX", "BYKEY"}, {"T.CDX", "BYKEY"}};

void exercise(DZO_dBHandler& table, const IndexKind& kind, std::int32_t field) {
    if (table.CreateIndex(kind.file, kind.tag, table.FieldName(field), "", 1, 0) != 0) return;
    if (table.OpenIndexList(kind.file, kind.tag) != 0) return;
    int moves = 0;
    for (table.ReadRecord(positioning::first); !table.AtEOF && moves < maxMoves; ++moves) {
        table.ReadRecord(positioning::next);
    }
    for (table.ReadRecord(positioning::last); !table.AtBOF && moves < 2 * maxMoves; ++moves) {
        table.ReadRecord(positioning::prior);
    }
    untilRefused([&] { table.Seek("M"); });
    untilRefused([&] { table.Seek("20200315"); });
    untilRefused([&] { table.Seek("-5"); });
    untilRefused([&] {
        table.SetRange("A", "N", true, false, true);
        table.Skip(5);
        table.ClearRange();
    });
    untilRefused([&] {
        table.ReadRecord(1);
        table.WriteRecord(1);
        table.BlankRecord();
        table.AppendRecord();
    });
    table.Reindex();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TableInput input;
    if (!TableInput::Write(fuzzFolder("indexed_table"), data, size, input)) return 0;
    untilRefused([&] {
        DZO_dBHandler table(input.table, "", true, false);
        if (table.FieldCount < 1) return;
        const IndexKind& kind = kinds[size % 4];
        exercise(table, kind, static_cast<std::int32_t>(size / 4 % static_cast<std::size_t>(table.FieldCount)) + 1);
    });
    if (input.GrewTooFar()) std::abort();
    return 0;
}
