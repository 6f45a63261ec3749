#pragma once
// The common part of the index fuzz targets: the input becomes one index file over a small table,
// which is opened in that format and searched, walked and changed tag by tag. Every bad file must
// end in an engine error: no crash, no hang, no write far beyond the end of the file.

#include "dbf/base/engine_errors.h"
#include "dbf/index/index_file.h"
#include "dbf/table/field_layer.h"
#include "dbf/table/table_builder.h"
#include "dbf/table/table_file.h"
#include "fuzz/fuzz_files.h"
#include "platform/convert_error.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace index_fuzz {

constexpr int maxMoves = 400;
constexpr std::int32_t maxTags = 8;
constexpr std::uintmax_t growthLimit = 1 << 20;

// NAME C 10, AGE N 8.2 and BORN D over twenty records, made once in the target's folder.
inline DZO_dBaseFld& table(const std::string& folder) {
    static DZO_dBaseFld* opened = [&folder] {
        const std::string path = folder + "/T.DBF";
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

inline void exercise(DZO_dBaseFld& owner, DZobjIndexTag& tag) {
    tag.Reload(reload_mode::firstKey);
    for (int i = 0; i < maxMoves && tag.Position(positioning::next) != 0; ++i) {
    }
    tag.Position(positioning::last);
    for (int i = 0; i < maxMoves && tag.Position(positioning::prior) != 0; ++i) {
    }
    DZobjIndexKeyData key(256);
    for (const char* text : {"M", "A0", "-5", "20200315", "ZZZZ"}) {
        key.SetString(text);
        key.EntryLink = DZobjIndexKey::anyRecord;
        tag.Find(key);
        key.EntryLink = 7;
        tag.Find(key);
    }
    owner.ReadRecord(3);
    tag.SyncToRecord(3);
    for (std::int32_t record = 1; record <= 6; ++record) {
        key.SetString("K" + std::to_string(record));
        key.EntryLink = key.AuxRecNo = 20 + record;
        tag.InsertKey(key);
    }
    tag.SetRange(nullptr, false, nullptr, false, false);
    tag.Release();
}

// Runs the action; an engine error ends it, as it ends the caller's operation.
template <class Action>
void untilEngineError(Action action) {
    try {
        action();
    } catch (const EDozidorError&) {
    } catch (const EDozidorExpression&) {
    } catch (const platform::ConvertError&) {
    }
}

// Opens the input as an IndexFile named fileName and exercises its tags (at most maxTags), each
// until its first error; with addTag a tag is then added to the damaged file, as a multiple-tag
// file allows.
template <class IndexFile>
int run(const char* target, const char* fileName, bool addTag, const std::uint8_t* data, std::size_t size) {
    const std::string& folder = fuzzFolder(target);
    DZO_dBaseFld& owner = table(folder);
    const std::string path = folder + "/" + fileName;
    writeFuzzFile(path, data, size);
    untilEngineError([&] {
        IndexFile file(&owner, path, true, false, false, false);
        if (!file.Opened) return;
        for (std::int32_t i = 0; i < file.TagCount() && i < maxTags; ++i) {
            untilEngineError([&] { exercise(owner, *file.TagAt(i)); });
        }
        if (addTag) untilEngineError([&] { file.AddTag("ADDED", "NAME", "", true, false); });
    });
    if (std::filesystem::file_size(path) > size + growthLimit) std::abort();
    return 0;
}

}  // namespace index_fuzz
