// Moves the data set and the open-table handler over damaged tables and memo files (the input of
// table_input.h): every field of every row read, memos through the memo stream, bookmarks, an
// edit, an append, a filter and the handler's positioning.
#include "dbf/dataset/dozidor_data_set.h"
#include "dbf/handler/open_table_handler.h"
#include "fuzz/refusals.h"
#include "fuzz/table_input.h"
#include "platform/data/data_field.h"
#include "platform/data/stream.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Bounds the walks, so that a damaged table whose end is not reached soon still lets the run
// finish.
constexpr int maxMoves = 64;
// At most 65536 bytes of a memo are read, whatever length its damaged header claims.
constexpr std::int32_t maxMemo = 1 << 16;

void readRow(TDozidorDataSet& set) {
    for (int i = 0; i < set.FieldCount(); ++i) {
        TField& field = set.Fields(i);
        // Each field has its own guard, so a refused one does not keep the rest of the row from
        // being read.
        untilRefused([&] { field.AsString(); });
        if (field.DataType() == ftMemo || field.DataType() == ftBlob) {
            untilRefused([&] {
                std::unique_ptr<TStream> memo = set.CreateBlobStream(field, bmRead);
                std::vector<char> buffer(maxMemo);
                memo->Read(buffer.data(), maxMemo);
                // Going back to the start after the long read checks that the stream can be read
                // again from a moved position.
                memo->Seek(0, soBeginning);
                memo->Read(buffer.data(), 10);
            });
        }
    }
}

void moveDataSet(TDozidorDataSet& set) {
    int moves = 0;
    for (set.First(); !set.Eof() && moves < maxMoves; set.Next(), ++moves) readRow(set);
    // The count runs on from the forward walk: after 10 rows forward, up to 118 may be read
    // backward.
    for (set.Last(); !set.Bof() && moves < 2 * maxMoves; set.Prior(), ++moves) readRow(set);
    set.First();
    // Without a row there is nothing to bookmark or edit, so an empty table skips the append as
    // well.
    if (set.Eof()) return;
    const TBookmark mark = set.GetBookmark();
    set.Next();
    // Returns to the marked row after moving off it, so the edit below starts from a restored
    // position.
    set.GotoBookmark(mark);
    set.Edit();
    for (int i = 0; i < set.FieldCount(); ++i) {
        TField& field = set.Fields(i);
        if (field.DataType() == ftMemo || field.DataType() == ftBlob) {
            untilRefused([&] {
                std::unique_ptr<TStream> memo = set.CreateBlobStream(field, bmWrite);
                const std::string text(700, 'w');
                memo->Write(text.data(), static_cast<std::int32_t>(text.size()));
            });
        } else {
            // Each field gets its own text back, which takes damaged values through the conversion
            // in both directions.
            untilRefused([&] { field.SetAsString(field.AsString()); });
        }
    }
    // Posting has no guard of its own: a refusal here leaves the function and skips the append.
    set.Post();
    set.Append();
    set.Post();
}

void moveHandler(DZO_dBHandler& table) {
    // The filter leaves out record 1, so the moves to the first and prior records have to pass
    // over it.
    table.SetFilter("RECNO() > 1", false, false);
    table.SwitchFilter(true);
    for (const std::int32_t code : {positioning::first, positioning::next, positioning::last, positioning::prior}) {
        table.ReadRecord(code);
    }
    table.Skip(3);
    table.Skip(-2);
    table.SwitchFilter(false);
    // With the filter off again, the last moves have deleted records to pass over instead.
    table.DeletedVisible = false;
    table.ReadRecord(positioning::first);
    table.Skip(maxMoves);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TableInput input;
    if (!TableInput::Write(fuzzFolder("data_set"), data, size, input)) return 0;
    untilRefused([&] {
        TDozidorDataSet set;
        set.SetDatabaseName(input.folder);
        set.SetTableName("T.DBF");
        set.Open();
        // The inner guard catches a refusal while the data set is still open, so its destructor
        // runs on a normal exit and not during unwinding.
        untilRefused([&] { moveDataSet(set); });
    });
    // By now the data set is destroyed, and the handler opens the files as its edit and append
    // left them.
    untilRefused([&] {
        DZO_dBHandler table(input.table, "", true, false);
        moveHandler(table);
    });
    // Checked outside the guards, after both users of the files are gone, so growth counts as a
    // finding even when every step was refused.
    if (input.GrewTooFar()) std::abort();
    return 0;
}
