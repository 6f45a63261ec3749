// The whole-table work of the open-table handler over damaged tables and memo files (the input of
// table_input.h): Pack with an index open, Reindex, CopyRecordTo into a table of the same layout,
// and ChangeKey to a password and back.
#include "dbf/handler/open_table_handler.h"
#include "fuzz/refusals.h"
#include "fuzz/table_input.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

constexpr std::int32_t maxCopies = 16;

void exercise(DZO_dBHandler& table, const TableInput& input) {
    untilRefused([&] {
        if (table.FieldCount >= 1 && table.CreateIndex("IND", "IND", table.FieldName(1), "", 1, 0) == 0) {
            table.OpenIndexList("IND", "IND");
        }
    });
    untilRefused([&] {
        table.ReadRecord(1);
        table.DeleteRecord();
    });
    untilRefused([&] { table.Pack(); });
    untilRefused([&] { table.Reindex(); });
    untilRefused([&] {
        const std::string copy = input.folder + "/COPY.DBF";
        table.CopyStructure(copy);
        DZO_dBaseFld target(copy, "", true, false);
        for (std::int32_t record = 1; record <= std::min(table.RecordCount, maxCopies); ++record) {
            table.ReadRecord(record);
            table.CopyRecordTo(target);
        }
    });
    untilRefused([&] {
        table.ChangeKey("Key");
        table.ChangeKey("");
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TableInput input;
    if (!TableInput::Write(fuzzFolder("maintenance"), data, size, input)) return 0;
    untilRefused([&] {
        DZO_dBHandler table(input.table, "", true, false);
        exercise(table, input);
    });
    if (input.GrewTooFar()) std::abort();
    return 0;
}
