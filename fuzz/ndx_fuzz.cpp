// Opens damaged NDX files over a small table and searches, walks and changes them. The input is the
// index file. Every bad file must end in an engine error: no crash, no hang, no write far beyond the
// end of the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "dbf/engine_errors.h"
#include "dbf/field_layer.h"
#include "dbf/ndx_file.h"
#include "dbf/table_builder.h"
#include "dbf/table_file.h"
#include "fuzz/fuzz_files.h"
#include "platform/convert_error.h"

namespace {

constexpr int maxMoves = 400;
constexpr std::uintmax_t growthLimit = 1 << 20;

const std::string& folder() { return fuzzFolder("ndx"); }

// NAME C 10, AGE N 8.2 and BORN D over twenty records, made once.
DZO_dBaseFld& table() {
    static DZO_dBaseFld* opened = [] {
        const std::string path = folder() + "/T.DBF";
        {
            DZO_DBFBuild builder(path);
            builder.AddField("NAME", 'C', 10, 0);
            builder.AddField("AGE", 'N', 8, 2);
            builder.AddField("BORN", 'D', 8, 0);
            builder.CreateTable();
        }
        auto* t = new DZO_dBaseFld(path, "", true, false);
        for (int i = 0; i < 20; ++i) {
            t->BlankRecord();
            t->PutTextByName("NAME", std::string(1, static_cast<char>('A' + (i * 7) % 26)) + std::to_string(i));
            t->PutTextByName("AGE", std::to_string(i * 3 - 20));
            t->PutTextByName("BORN", std::string("2020") + (i % 12 < 9 ? "0" : "") + std::to_string(i % 12 + 1) + "15");
            t->AppendRecord();
        }
        return t;
    }();
    return *opened;
}

void exercise(DZobjNDXFile& file) {
    DZobjIndexTag& tag = *file.Tag();
    tag.Reload(0);
    for (int i = 0; i < maxMoves && tag.Position(positioning::next) != 0; ++i) {
    }
    tag.Position(positioning::last);
    for (int i = 0; i < maxMoves && tag.Position(positioning::prior) != 0; ++i) {
    }
    DZobjIndexKeyData key(256);
    for (const char* text : {"M", "A0", "-5", "20200315", "ZZZZ"}) {
        key.SetString(text);
        key.EntryLink = -1;
        tag.Find(key);
        key.EntryLink = 7;
        tag.Find(key);
    }
    table().ReadRecord(3);
    tag.SyncToRecord(3);
    for (std::int32_t record = 1; record <= 6; ++record) {
        key.SetString("K" + std::to_string(record));
        key.EntryLink = key.AuxRecNo = 20 + record;
        tag.InsertKey(key);
    }
    tag.SetRange(nullptr, false, nullptr, false, false);
    tag.Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    DZO_dBaseFld& owner = table();
    const std::string path = folder() + "/IND.NDX";
    writeFuzzFile(path, data, size);
    try {
        DZobjNDXFile file(&owner, path, true, false, false, false);
        if (file.Opened) exercise(file);
    } catch (const EDozidorError&) {
    } catch (const EDozidorExpression&) {
    } catch (const platform::ConvertError&) {
    }
    if (std::filesystem::file_size(path) > size + growthLimit) std::abort();
    return 0;
}
