// Crash and disk-full sweeps of the operations that change a table, its memos and its indexes: the
// file layer's fault point stops each operation before every one of its writes in turn, by ending
// the process (a forked child) or by failing that write with ENOSPC; a password change is also ended
// before each rename or removal of a file. The files are then reopened and checked: no live record
// twice, every committed record there with its memo, every index whole or refused on opening.
#include "dbf/base/engine_errors.h"
#include "dbf/handler/open_table_handler.h"
#include "dbf/table/password_change.h"
#include "platform/write_fault.h"
#include "tests/dbf/index/index_test_support.h"
#include "tests/dbf/table/table_test_support.h"
#include "tests/support/forked_process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace index_test;
using namespace table_test;
using testing_support::ForkedProcess;

namespace {

namespace fs = std::filesystem;

// A live record as the checks see it, by its ID.
struct Row {
    std::string name;
    std::string date;
    std::string note;
    bool operator==(const Row&) const = default;
};
using Rows = std::map<int, Row>;

// The key of a row in an index: NAME in IND, MDATE in IND1.
const std::string& keyOf(const Row& row, const std::string& index) { return index == "IND" ? row.name : row.date; }
const char* keyField(const std::string& index) { return index == "IND" ? "NAME" : "MDATE"; }

constexpr int startRecords = 60;
// The tags, each a file of its own or both in the table's compound file.
const std::vector<std::string> indexNames = {"IND", "IND1"};

// An index format the sweeps run over.
struct IndexFormat {
    const char* extension;
    bool compound;
    // Keys a leaf of a bulk build still takes: the append's preparation adds as many beside the
    // appended key, so that the append splits a leaf.
    int spareKeys;
};
void PrintTo(const IndexFormat& format, std::ostream* out) { *out << format.extension; }

// The file of the tag, by the name OpenIndexFile takes.
std::string indexFileOf(const IndexFormat& format, const std::string& tag) {
    return (format.compound ? std::string("T") : tag) + format.extension;
}
// The index files of the format.
std::set<std::string> indexFiles(const IndexFormat& format) {
    std::set<std::string> files;
    for (const std::string& name : indexNames) files.insert(indexFileOf(format, name));
    return files;
}

// Scattered over the NAME tree, whose leaves hold 8 keys: the bulk build leaves them full, so any
// insert splits one. Long enough that compressed leaves hold few keys too.
std::string nameOf(int id) {
    return "NAME" + std::to_string(100 + (id * 37) % 100) + std::string(20, static_cast<char>('A' + id % 26));
}
// The name of the appended record: long, so that it fills a compressed leaf too.
const std::string appendedName = "NAME150" + std::string(43, '0');
std::string dateOf(int id) {
    char text[16];
    std::snprintf(text, sizeof text, "2026.%02d.%02d", id % 12 + 1, id % 28 + 1);
    return text;
}
// Every third memo spans several blocks.
std::string noteOf(int id) { return "note " + std::to_string(id) + std::string(id % 3 == 0 ? 900 : 30, 'a' + id % 26); }

void putMemo(DZO_dBHandler& table, const std::string& note) {
    auto size = static_cast<std::int32_t>(note.size());
    table.MemoWriteByName("NOTE", reinterpret_cast<const std::uint8_t*>(note.data()), size);
}

void appendRow(DZO_dBHandler& table, int id, const std::string& name) {
    table.BlankRecord();
    table.NumberPutByName("ID", id);
    table.PutTextByName("NAME", name);
    table.PutTextByName("MDATE", dateOf(id));
    putMemo(table, noteOf(id));
    table.AppendRecord();
}

void rewriteRecord(DZO_dBHandler& table, std::int32_t record, const std::function<void()>& change) {
    table.ReadRecord(record);
    change();
    table.WriteRecord(record);
}

std::string tablePath(const std::string& folder) { return folder + "/T.DBF"; }

std::unique_ptr<DZO_dBHandler> openTable(const std::string& folder, const std::string& password = "",
                                         bool shared = false) {
    return std::make_unique<DZO_dBHandler>(tablePath(folder), password, true, shared);
}

void openIndexes(DZO_dBHandler& table, const IndexFormat& format) {
    for (const std::string& name : indexFiles(format)) table.OpenIndexFile(name);
}

// A dBASE IV table with a memo and the two indexes of the examination programs.
void buildTemplate(const std::string& folder, const IndexFormat& format) {
    buildTable(BuilderKind::DBaseIV, tablePath(folder), {"ID;N;4;0", "NAME;C;50;0", "MDATE;C;10;0", "NOTE;M;10;0"});
    auto table = openTable(folder);
    for (int id = 1; id <= startRecords; ++id) appendRow(*table, id, nameOf(id));
    for (const std::string& name : indexNames) {
        table->CreateIndex(indexFileOf(format, name), format.compound ? name : "", keyField(name), "", 1, 0);
    }
}

void copyFolder(const std::string& from, const std::string& to) {
    for (const auto& entry : fs::directory_iterator(from)) {
        fs::copy_file(entry.path(), fs::path(to) / entry.path().filename(), fs::copy_options::overwrite_existing);
    }
}

std::string memoText(DZO_dBHandler& table) {
    std::int32_t size = table.MemoLengthByName("NOTE");
    std::string text(static_cast<std::size_t>(std::max(size, 0)), '\0');
    table.MemoReadByName("NOTE", reinterpret_cast<std::uint8_t*>(text.data()), size);
    text.resize(static_cast<std::size_t>(std::max(size, 0)));
    return text;
}

// What the reopened files hold: the live rows, and per index either its walk or its refusal.
struct Seen {
    Rows rows;
    std::vector<std::string> problems;
    // By record number, deleted records too: the ID and the row.
    std::map<std::int32_t, std::pair<int, Row>> records;
    std::map<std::string, std::optional<std::vector<Entry>>> indexes;
};

Seen look(const std::string& folder, const IndexFormat& format, const std::string& password = "") {
    Seen seen;
    auto table = openTable(folder, password);
    for (std::int32_t record = 1; record <= table->RecordCount; ++record) {
        table->ReadRecord(record);
        const int id = static_cast<int>(table->NumberGetByName("ID"));
        std::string note;
        try {
            note = memoText(*table);
        } catch (const EDozidorError& e) {
            seen.problems.push_back("record " + std::to_string(id) + ": " + e.what());
        }
        std::string name = table->StringGetByName("NAME");
        name.erase(name.find_last_not_of(' ') + 1);
        const Row row{name, table->StringGetByName("MDATE"), note};
        seen.records[record] = {id, row};
        if (table->IsDeleted()) continue;
        if (!seen.rows.emplace(id, row).second) seen.problems.push_back("record " + std::to_string(id) + " twice");
    }
    for (const std::string& name : indexNames) {
        const std::string file = indexFileOf(format, name);
        try {
            table->OpenIndexFile(file);
        } catch (const EDozidorError& e) {
            if (std::string(e.what()).find("2112") == std::string::npos) seen.problems.push_back(e.what());
            seen.indexes[name] = std::nullopt;
            continue;
        }
        const std::int32_t place = table->FindIndexFile(table->IndexFileName(file));
        const DZobjIndexFile& opened = *table->IndexFiles[static_cast<std::size_t>(place - 1)];
        DZobjIndexTag* tag = format.compound ? opened.FindTag(name) : opened.TagAt(0);
        if (tag == nullptr) {
            seen.problems.push_back(file + " has no tag " + name);
            continue;
        }
        try {
            seen.indexes[name] = walk(*tag);
        } catch (const EDozidorError& e) {
            // Damage the opening let through.
            seen.problems.push_back(name + " walks into " + e.what());
        }
    }
    return seen;
}

// The table as before or as after the operation; each index walks in key order through every record
// once under its key, but a record whose keys the operation in flight changes, which may be missing
// or stand under its key of before.
std::vector<std::string> judge(const Seen& seen, const Rows& before, const Rows& after, bool strict) {
    std::vector<std::string> problems = seen.problems;
    if (seen.rows != before && seen.rows != after) problems.push_back("the table is neither as before nor as after");
    std::set<int> inFlight;
    for (const auto& [id, row] : after) {
        const auto earlier = before.find(id);
        if (earlier == before.end() || earlier->second.name != row.name || earlier->second.date != row.date) {
            inFlight.insert(id);
        }
    }
    for (const auto& [name, walked] : seen.indexes) {
        if (!walked) continue;
        std::map<std::int32_t, int> entriesOf;
        for (std::size_t i = 0; i < walked->size(); ++i) {
            const Entry& entry = (*walked)[i];
            if (i > 0 && entry.key < (*walked)[i - 1].key) problems.push_back(name + " out of order at " + entry.key);
            ++entriesOf[entry.record];
            const auto record = seen.records.find(entry.record);
            if (record == seen.records.end()) {
                problems.push_back(name + " holds record " + std::to_string(entry.record) + " beyond the table");
                continue;
            }
            const auto& [id, row] = record->second;
            const bool current = entry.key == keyOf(row, name);
            const bool earlier =
                !strict && inFlight.contains(id) && before.contains(id) && entry.key == keyOf(before.at(id), name);
            if (!current && !earlier) problems.push_back(name + " has " + entry.key + " for " + std::to_string(id));
        }
        for (const auto& [record, stored] : seen.records) {
            const int count = entriesOf.contains(record) ? entriesOf.at(record) : 0;
            const bool mayMiss = !strict && inFlight.contains(stored.first);
            if (count > 1 || (count == 0 && !mayMiss)) {
                problems.push_back(name + " holds " + std::to_string(stored.first) + " " + std::to_string(count) +
                                   " times");
            }
        }
    }
    return problems;
}

struct Operation {
    const char* name;
    // Done on the template, before the sweep.
    std::function<void(DZO_dBHandler&, const IndexFormat&)> prepare;
    std::function<void(DZO_dBHandler&)> run;
    // A failed run leaves no record of the operation behind in the table or the indexes.
    bool undoneOnFailure = false;
    // Splits a leaf of every index file.
    bool splits = false;
    // Refused while the table is shared.
    bool exclusive = false;
};

const std::vector<Operation>& operations() {
    static const std::vector<Operation> all = {
        {"pack",
         [](DZO_dBHandler& table, const IndexFormat&) {
             for (const std::int32_t record : {2, 5, 9, 14, 20}) {
                 table.ReadRecord(record);
                 table.DeleteRecord();
             }
         },
         [](DZO_dBHandler& table) { table.Pack(); }, false, false, true},
        {"pack that removes every record",
         [](DZO_dBHandler& table, const IndexFormat&) {
             for (std::int32_t record = 1; record <= startRecords; ++record) {
                 table.ReadRecord(record);
                 table.DeleteRecord();
             }
         },
         [](DZO_dBHandler& table) { table.Pack(); }, false, false, true},
        {"reindex", nullptr, [](DZO_dBHandler& table) { table.Reindex(); }},
        {"append that splits a page",
         [](DZO_dBHandler& table, const IndexFormat& format) {
             for (int i = 0; i < format.spareKeys; ++i) {
                 appendRow(table, startRecords + 2 + i,
                           appendedName.substr(0, 7) + std::string(43, static_cast<char>('A' + i)));
             }
         },
         [](DZO_dBHandler& table) { appendRow(table, startRecords + 1, appendedName); }, true, true},
        {"update that moves a key", nullptr,
         [](DZO_dBHandler& table) {
             rewriteRecord(table, 3, [&] {
                 table.PutTextByName("NAME", "NAME130A");
                 table.PutTextByName("MDATE", "2027.01.01");
             });
         }},
        {"memo rewrite", nullptr,
         [](DZO_dBHandler& table) { rewriteRecord(table, 6, [&] { putMemo(table, std::string(1500, 'z')); }); }},
        {"tag built anew", nullptr,
         [](DZO_dBHandler& table) {
             const auto& files = table.IndexFiles;
             const bool compound = files[0]->TagCount() > 1;
             const std::string file = compound ? files[0]->IndexName : "IND1" + files[0]->IndexName.substr(3);
             table.CreateIndex(file, compound ? "IND1" : "", keyField("IND1"), "", 1, 0);
         },
         false, false, true},
    };
    return all;
}

// The template of an operation, prepared, and the rows before and after it.
struct Prepared {
    IndexFormat format;
    TemporaryFolder folder;
    Rows before;
    Rows after;
};

// The template as built; its rows stand for before and after until an operation says otherwise.
std::unique_ptr<Prepared> builtTemplate(const IndexFormat& format) {
    auto prepared = std::make_unique<Prepared>();
    prepared->format = format;
    const std::string folder = prepared->folder.file("template");
    fs::create_directory(folder);
    buildTemplate(folder, format);
    prepared->before = prepared->after = look(folder, format).rows;
    return prepared;
}

std::unique_ptr<Prepared> prepare(const Operation& operation, const IndexFormat& format) {
    auto prepared = builtTemplate(format);
    const std::string folder = prepared->folder.file("template");
    if (operation.prepare) {
        auto table = openTable(folder);
        openIndexes(*table, format);
        operation.prepare(*table, format);
    }
    prepared->before = look(folder, format).rows;
    const std::string done = prepared->folder.file("done");
    fs::create_directory(done);
    copyFolder(folder, done);
    {
        auto table = openTable(done);
        openIndexes(*table, format);
        operation.run(*table);
    }
    const Seen after = look(done, format);
    for (const std::string& file : indexFiles(format)) {
        // A split takes a new page.
        if (operation.splits) {
            EXPECT_GT(fs::file_size(done + "/" + file), fs::file_size(folder + "/" + file)) << file;
        }
    }
    prepared->after = after.rows;
    EXPECT_EQ(judge(after, prepared->after, prepared->after, true), std::vector<std::string>()) << operation.name;
    // Files finished under the fault point's watch stay what other readers read.
    for (const auto& [name, walked] : after.indexes) {
        EXPECT_EQ(perlEntries(done + "/" + indexFileOf(format, name), "char", name),
                  walked.value_or(std::vector<Entry>()))
            << name;
    }
    return prepared;
}

std::string fresh(const Prepared& prepared, std::int64_t point) {
    const std::string folder = prepared.folder.file("point" + std::to_string(point));
    fs::create_directory(folder);
    copyFolder(prepared.folder.file("template"), folder);
    return folder;
}

constexpr int completed = 3;
constexpr int raised = 4;

// Where a child is stopped: before its n-th write of an engine file, or before its n-th rename or
// removal of a file; killed, or by a power cut that keeps part of what was not flushed.
using StopAt = std::function<void(std::int64_t)>;
void killBeforeWrite(std::int64_t point) { armWriteFault(point, WriteFaultAction::killProcess); }
void killBeforeFolderChange(std::int64_t point) { armFolderChangeFault(point, WriteFaultAction::killProcess); }
StopAt cutBeforeWrite(PowerCut keep) {
    return [keep](std::int64_t point) { armPowerCut(point, keep); };
}
// Before no write: the cut comes when the test calls for it.
constexpr std::int64_t noWrite = std::numeric_limits<std::int64_t>::max();
StopAt cutBeforeFolderChange(PowerCut keep) {
    return [keep](std::int64_t point) { armFolderChangeFault(point, WriteFaultAction::powerCut, keep); };
}

// Ends the child at point n (by default before its n-th write); whether the operation ran to its end
// first.
bool killedBefore(const Operation& operation, const IndexFormat& format, const std::string& folder, std::int64_t point,
                  const std::string& password = "", const StopAt& stopAt = killBeforeWrite, bool shared = false) {
    const pid_t child = ::fork();
    if (child == 0) {
        try {
            auto table = openTable(folder, password, shared);
            openIndexes(*table, format);
            stopAt(point);
            operation.run(*table);
            table.reset();
        } catch (...) {
            ::_exit(raised);
        }
        ::_exit(completed);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == raised) << operation.name << " raised at " << point;
    return WIFEXITED(status) && WEXITSTATUS(status) == completed;
}

// Stops the run at its first write, then at its second, and so on, each time on a fresh copy of the
// template, until the run ends before the write it is to stop at.
void sweepWrites(const Prepared& prepared, const std::function<bool(const std::string&, std::int64_t)>& stopAt) {
    std::int64_t point = 1;
    for (; point < 500; ++point) {
        const std::string folder = fresh(prepared, point);
        const bool ended = stopAt(folder, point);
        fs::remove_all(folder);
        if (ended) break;
    }
    EXPECT_GT(point, 2);
}

// The writes the operation makes, on a copy of the template: the power-cut sweep cuts before each,
// and once after the last.
std::int64_t writesOf(const Operation& operation, const Prepared& prepared, bool shared) {
    const std::string folder = fresh(prepared, 0);
    auto table = openTable(folder, "", shared);
    openIndexes(*table, prepared.format);
    armWriteFault(std::numeric_limits<std::int64_t>::max(), WriteFaultAction::failWrite);
    operation.run(*table);
    const std::int64_t writes = writesSinceArmed();
    disarmWriteFault();
    table.reset();
    fs::remove_all(folder);
    return writes;
}

// The operation, writing through to the disk, in a child whose power fails before its n-th write,
// or with point 0 once the operation has returned.
void cutPowerIn(const Operation& operation, const IndexFormat& format, const std::string& folder, std::int64_t point,
                const PowerCut& keep, bool shared) {
    const pid_t child = ::fork();
    if (child == 0) {
        try {
            auto table = openTable(folder, "", shared);
            table->WriteThrough = true;
            openIndexes(*table, format);
            armPowerCut(point == 0 ? std::numeric_limits<std::int64_t>::max() : point, keep);
            operation.run(*table);
            cutPowerNow(keep);
        } catch (...) {
            ::_exit(raised);
        }
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status)) << operation.name << " ended before the cut at " << point;
}

// The sweeps, once per index format.
class CrashSweep : public ::testing::TestWithParam<IndexFormat> {};

const auto indexFormats = ::testing::Values(IndexFormat{".NDX", false, 0}, IndexFormat{".NTX", false, 0},
                                            IndexFormat{".MDX", true, 0}, IndexFormat{".CDX", true, 2});
std::string formatName(const ::testing::TestParamInfo<IndexFormat>& info) { return info.param.extension + 1; }

INSTANTIATE_TEST_SUITE_P(Formats, CrashSweep, indexFormats, formatName);

TEST_P(CrashSweep, AKillBeforeAnyWriteLeavesTheOperationUndoneOrDoneAndEveryIndexWholeOrRefused) {
    for (const Operation& operation : operations()) {
        const auto prepared = prepare(operation, GetParam());
        for (const bool shared : {false, true}) {
            if (shared && operation.exclusive) continue;
            SCOPED_TRACE(std::string(operation.name) + (shared ? ", shared" : ", alone"));
            sweepWrites(*prepared, [&](const std::string& folder, std::int64_t point) {
                const bool ended = killedBefore(operation, GetParam(), folder, point, "", killBeforeWrite, shared);
                EXPECT_EQ(judge(look(folder, GetParam()), prepared->before, prepared->after, true),
                          std::vector<std::string>())
                    << "killed before write " << point;
                return ended;
            });
        }
    }
}

// Runs to the end, or fails at the write with ENOSPC; whether it ended before that write, and whether
// it reported a failure.
struct DiskFullRun {
    bool ended = false;
    bool failed = false;
};

DiskFullRun diskFullAt(const std::string& folder, const IndexFormat& format, std::int64_t point,
                       const std::function<void(DZO_dBHandler&)>& run) {
    DiskFullRun result;
    auto table = openTable(folder);
    openIndexes(*table, format);
    armWriteFault(point, WriteFaultAction::failWrite, ENOSPC);
    const std::string error = errorOf([&] { run(*table); });
    result.ended = writesSinceArmed() < point;
    disarmWriteFault();
    result.failed = error != "(none)";
    if (result.failed) {
        EXPECT_NE(error.find("Dozidor Error 112"), std::string::npos) << error;
    }
    EXPECT_EQ(result.failed, !result.ended) << "disk full at write " << point;
    return result;
}

// A power cut at any write of an operation that writes through keeps the table as before or as
// after it, every memo readable, and every index whole or refused; one after the operation returned,
// with nothing of the unflushed work kept, finds the operation done.
TEST_P(CrashSweep, APowerCutAtAnyMomentLosesAtMostTheOperationInFlight) {
    // Keeping all is a kill, which the kill sweep tries.
    std::vector<PowerCut> states = powerCutStates(1);
    std::erase_if(states, [](const PowerCut& cut) { return cut.keep == PowerCut::Keep::all; });
    for (const Operation& operation : operations()) {
        const auto prepared = prepare(operation, GetParam());
        for (const bool shared : {false, true}) {
            if (shared && operation.exclusive) continue;
            SCOPED_TRACE(std::string(operation.name) + (shared ? ", shared" : ", alone"));
            const std::int64_t writes = writesOf(operation, *prepared, shared);
            EXPECT_GT(writes, 0);
            for (std::int64_t point = 0; point <= writes; ++point) {
                for (const PowerCut& keep : states) {
                    const std::string folder = fresh(*prepared, point);
                    cutPowerIn(operation, GetParam(), folder, point, keep, shared);
                    const Seen seen = look(folder, GetParam());
                    const std::string where =
                        (point == 0 ? std::string("after the return") : "at write " + std::to_string(point)) +
                        ", keeping " + describe(keep);
                    EXPECT_EQ(judge(seen, prepared->before, prepared->after, true), std::vector<std::string>())
                        << where;
                    if (point == 0) {
                        EXPECT_EQ(seen.rows, prepared->after) << where;
                    }
                    fs::remove_all(folder);
                }
            }
        }
    }
}

TEST_P(CrashSweep, ADiskFullAtAnyWriteIsReportedAndLeavesTheOperationUndoneOrDone) {
    for (const Operation& operation : operations()) {
        SCOPED_TRACE(operation.name);
        const auto prepared = prepare(operation, GetParam());
        sweepWrites(*prepared, [&](const std::string& folder, std::int64_t point) {
            const DiskFullRun run = diskFullAt(folder, GetParam(), point, operation.run);
            EXPECT_EQ(judge(look(folder, GetParam()), prepared->before, prepared->after,
                            run.failed && operation.undoneOnFailure),
                      std::vector<std::string>())
                << "disk full at write " << point;
            // A failure that is reported leaves no work file behind.
            for (const auto& entry : fs::directory_iterator(folder)) {
                EXPECT_NE(entry.path().extension(), ".PK$") << "disk full at write " << point;
            }
            return run.ended;
        });
    }
}

TEST_P(CrashSweep, APasswordChangeThatFailsAtAnyWriteLeavesEveryFileUnderTheOldPassword) {
    const auto prepared = builtTemplate(GetParam());
    sweepWrites(*prepared, [&](const std::string& folder, std::int64_t point) {
        const DiskFullRun run =
            diskFullAt(folder, GetParam(), point, [](DZO_dBHandler& table) { table.ChangeKey("SECRET"); });
        const Seen seen = look(folder, GetParam(), run.ended ? "SECRET" : "");
        EXPECT_EQ(judge(seen, prepared->before, prepared->after, true), std::vector<std::string>())
            << "disk full at write " << point;
        for (const auto& [name, walked] : seen.indexes) EXPECT_TRUE(walked) << name << " at write " << point;
        // The table, its memo and the index files.
        const auto files = static_cast<std::ptrdiff_t>(2 + indexFiles(GetParam()).size());
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), files) << "copies left at write " << point;
        return run.ended;
    });
}

TEST_P(CrashSweep, AnAppendThatFailsAtAnyWriteIsTakenBackSoThatARetryStoresTheRecordOnce) {
    const auto prepared = builtTemplate(GetParam());
    const int id = startRecords + 1;
    prepared->after[id] = Row{appendedName, dateOf(id), noteOf(id)};
    sweepWrites(*prepared, [&](const std::string& folder, std::int64_t point) {
        bool ended = false;
        {
            auto table = openTable(folder);
            openIndexes(*table, GetParam());
            table->BlankRecord();
            table->NumberPutByName("ID", id);
            table->PutTextByName("NAME", appendedName);
            table->PutTextByName("MDATE", dateOf(id));
            putMemo(*table, noteOf(id));
            armWriteFault(point, WriteFaultAction::failWrite, ENOSPC);
            const std::string error = errorOf([&] { table->AppendRecord(); });
            ended = writesSinceArmed() < point;
            disarmWriteFault();
            EXPECT_EQ(table->RecordCount, ended ? id : id - 1) << error;
            if (!ended) table->AppendRecord();
        }
        EXPECT_EQ(judge(look(folder, GetParam()), prepared->after, prepared->after, true), std::vector<std::string>())
            << "retried after disk full at write " << point;
        return ended;
    });
}

// Another process splits a page of a shared index: holding the writers' lock (the default protocol's
// byte), the header (its root at that byte) names no root from the mark until the split is whole,
// which here takes 300 ms. It tells when it is about to put the root back.
class SplitInAnotherProcess {
public:
    SplitInAnotherProcess(const std::string& indexPath, off_t rootAt) {
        int marked[2], restoring[2];
        EXPECT_EQ(::pipe(marked), 0);
        EXPECT_EQ(::pipe(restoring), 0);
        child_ = ::fork();
        if (child_ == 0) {
            const int fd = ::open(indexPath.c_str(), O_RDWR);
            struct flock writersLock {};
            writersLock.l_type = F_WRLCK;
            writersLock.l_whence = SEEK_SET;
            writersLock.l_start = 0x7FFFFFFD;
            writersLock.l_len = 1;
            std::uint8_t root[4];
            const std::uint8_t none[4] = {};
            const bool ok = ::fcntl(fd, F_OFD_SETLK, &writersLock) == 0 && ::pread(fd, root, 4, rootAt) == 4 &&
                            ::pwrite(fd, none, 4, rootAt) == 4;
            (void)!::write(marked[1], ok ? "y" : "n", 1);
            ::usleep(300000);
            (void)!::write(restoring[1], "r", 1);
            ::_exit(::pwrite(fd, root, 4, rootAt) == 4 ? 0 : 1);
        }
        ::close(marked[1]);
        ::close(restoring[1]);
        restoring_ = restoring[0];
        char ok = 'n';
        EXPECT_EQ(::read(marked[0], &ok, 1), 1);
        EXPECT_EQ(ok, 'y');
        ::close(marked[0]);
    }
    ~SplitInAnotherProcess() {
        int status = 0;
        ::waitpid(child_, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        ::close(restoring_);
    }
    SplitInAnotherProcess(const SplitInAnotherProcess&) = delete;
    SplitInAnotherProcess& operator=(const SplitInAnotherProcess&) = delete;

    // Whether the root is being put back, or is back already.
    bool rootComingBack() const {
        pollfd ready{restoring_, POLLIN, 0};
        return ::poll(&ready, 1, 0) == 1;
    }

private:
    pid_t child_ = -1;
    int restoring_ = -1;
};

// Runs lookUp while another process splits the index, and checks that it began while the root was
// gone and ended only once the root was coming back. Where this process came to the split too late
// (it was not run in time), another split is made.
void lookUpDuringASplit(const std::string& index, off_t rootAt, const std::function<void()>& lookUp) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        const SplitInAnotherProcess split(index, rootAt);
        if (split.rootComingBack()) continue;
        lookUp();
        EXPECT_TRUE(split.rootComingBack()) << "the look-up ended before the split did";
        return;
    }
    ADD_FAILURE() << "no look-up began during a split";
}

// The byte where the header of the IND tag names its root.
off_t rootPositionOfInd(const IndexFormat& format, const std::string& folder) {
    auto table = openTable(folder);
    table->OpenIndexFile(indexFileOf(format, "IND"));
    const std::string kind = format.extension;
    // NDX and MDX count 512-byte blocks, NTX and CDX bytes; NTX names the root after its signature
    // and change counter.
    const off_t unit = kind == ".NDX" || kind == ".MDX" ? 512 : 1;
    return table->IndexFiles[0]->FindTag("IND")->HeaderPage * unit + (kind == ".NTX" ? 4 : 0);
}

class SharedIndexSplit : public ::testing::TestWithParam<IndexFormat> {};

INSTANTIATE_TEST_SUITE_P(Formats, SharedIndexSplit, indexFormats, formatName);

TEST_P(SharedIndexSplit, AReaderOfAnotherProcessWaitsForTheSplitInsteadOfRefusingOrMissingKeys) {
    TemporaryFolder folder;
    buildTemplate(folder.path(), GetParam());
    const std::string index = folder.file(indexFileOf(GetParam(), "IND"));
    const off_t rootAt = rootPositionOfInd(GetParam(), folder.path());
    auto table = std::make_unique<DZO_dBHandler>(tablePath(folder.path()), "", true, true);
    const auto tag = [&] { return table->IndexFiles[0]->FindTag("IND"); };
    lookUpDuringASplit(index, rootAt, [&] {
        table->OpenIndexFile(indexFileOf(GetParam(), "IND"));
        EXPECT_EQ(walk(*tag()).size(), static_cast<std::size_t>(startRecords));
    });
    lookUpDuringASplit(index, rootAt, [&] { EXPECT_EQ(walk(*tag()).size(), static_cast<std::size_t>(startRecords)); });
}

// A writer of another process killed at each write of an append that splits a page, while this
// process holds the table and its indexes open. Where the kill leaves a split mark (a new opener
// refuses the file), the holder's look-ups of the marked tag and its appends are refused with 2112
// too, without waiting for the dead writer, and nothing of the holder reaches the index files;
// elsewhere the holder reads on.
TEST_P(SharedIndexSplit, AWriterKilledInsideASplitLeavesAMarkThatEveryHolderRefuses) {
    const auto& all = operations();
    const Operation& append = *std::find_if(all.begin(), all.end(), [](const Operation& o) { return o.splits; });
    const auto prepared = prepare(append, GetParam());
    int marked = 0;
    sweepWrites(*prepared, [&](const std::string& folder, std::int64_t point) {
        // Both children come before this process opens anything: a child would share its handles,
        // and with them its locks.
        ForkedProcess writer([&](ForkedProcess& self) {
            self.receive();
            DZO_dBHandler table(tablePath(folder), "", true, true);
            openIndexes(table, GetParam());
            armWriteFault(point, WriteFaultAction::killProcess);
            append.run(table);
        });
        ForkedProcess opener([&](ForkedProcess& self) {
            self.receive();
            DZO_dBHandler table(tablePath(folder), "", true, true);
            // One answer per index file, refused or opened.
            for (const std::string& file : indexFiles(GetParam())) {
                const std::string error = errorOf([&] { table.OpenIndexFile(file); });
                self.send(error.find("Error 2112") != std::string::npos ? 'r' : 'o');
            }
        });
        DZO_dBHandler holder(tablePath(folder), "", true, true);
        openIndexes(holder, GetParam());
        // The look-up of record 1 in a tag: "(none)" when found, else the error.
        const auto lookUp = [&](const std::string& tag) {
            return errorOf([&] {
                holder.SetMasterTag(tag, false);
                if (!holder.Seek(tag == "IND" ? nameOf(1) : dateOf(1))) throw std::runtime_error("not found");
            });
        };
        for (const std::string& tag : indexNames) EXPECT_EQ(lookUp(tag), "(none)");
        writer.send();
        const bool ended = writer.wait() == 0;
        opener.send();
        std::set<std::string> refusedFiles;
        for (const std::string& file : indexFiles(GetParam())) {
            if (opener.receive() == 'r') refusedFiles.insert(file);
        }
        std::map<std::string, std::vector<std::uint8_t>> before;
        for (const std::string& file : indexFiles(GetParam())) before[file] = readFile(folder + "/" + file);
        // A look-up answers, or is refused for a file another opener refuses too.
        int refusedLookUps = 0;
        for (const std::string& tag : indexNames) {
            const std::string error = lookUp(tag);
            if (error == "(none)") continue;
            ++refusedLookUps;
            const bool ofARefusedFile =
                std::any_of(refusedFiles.begin(), refusedFiles.end(), [&](const std::string& file) {
                    return error.find("Error 2112") != std::string::npos && error.find(file) != std::string::npos;
                });
            EXPECT_TRUE(ofARefusedFile) << tag << ": " << error << ", killed at write " << point;
        }
        if (refusedFiles.empty()) return ended;
        ++marked;
        EXPECT_GT(refusedLookUps, 0) << "killed at write " << point;
        EXPECT_NE(errorOf([&] { appendRow(holder, startRecords + 100, nameOf(2)); }).find("Error 2112"),
                  std::string::npos)
            << "killed at write " << point;
        for (const std::string& file : indexFiles(GetParam())) {
            EXPECT_EQ(readFile(folder + "/" + file), before[file]) << file << ", killed at write " << point;
        }
        return ended;
    });
    EXPECT_GT(marked, 0);
}

// A password change in each direction.
struct PasswordChange {
    const char* name;
    std::string from;
    std::string to;
};
const PasswordChange passwordChanges[] = {{"set", "", "SECRET"}, {"removed", "SECRET", ""}};

// The password the table opens under, the other one being refused. The first opening finishes or
// undoes a change cut short.
std::string passwordThatOpens(const std::string& folder, const PasswordChange& change) {
    std::vector<std::string> opening;
    for (const std::string& password : {change.from, change.to}) {
        if (errorOf([&] { openTable(folder, password); }) == "(none)") opening.push_back(password);
    }
    EXPECT_EQ(opening.size(), 1u) << "opened under " << opening.size() << " passwords";
    return opening.empty() ? change.from : opening.front();
}

// Whether the opening of the table in a child, ended before its n-th rename or removal of a file,
// ran to its end; refused or not.
bool openingKilledBefore(const std::string& folder, const std::string& password, std::int64_t point) {
    const pid_t child = ::fork();
    if (child == 0) {
        killBeforeFolderChange(point);
        (void)errorOf([&] { openTable(folder, password); });
        ::_exit(completed);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == completed;
}

// The files after an opening: under exactly one of the two passwords, every record and memo as
// before, every index whole, and no copy or marker left. The password they are under.
std::string checkedAfterOpening(const std::string& folder, const IndexFormat& format, const PasswordChange& change,
                                const Rows& rows) {
    const std::string password = passwordThatOpens(folder, change);
    const Seen seen = look(folder, format, password);
    EXPECT_EQ(judge(seen, rows, rows, true), std::vector<std::string>());
    for (const auto& [name, walked] : seen.indexes) EXPECT_TRUE(walked) << name;
    std::set<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) files.insert(entry.path().filename());
    std::set<std::string> expected = indexFiles(format);
    expected.insert({"T.DBF", "T.DBT"});
    EXPECT_EQ(files, expected);
    return password;
}

// The template under the password the change starts from.
std::unique_ptr<Prepared> preparedForChange(const PasswordChange& change, const IndexFormat& format) {
    auto prepared = builtTemplate(format);
    if (!change.from.empty()) {
        auto table = openTable(prepared->folder.file("template"));
        openIndexes(*table, format);
        table->ChangeKey(change.from);
    }
    return prepared;
}

Operation changeTo(const std::string& password) {
    return {"password change", nullptr, [password](DZO_dBHandler& table) { table.ChangeKey(password); }};
}

// Stops the change at each point in turn and checks what the next opening finds; the passwords the
// files were found under.
std::set<std::string> sweepChange(
    const Prepared& prepared, const PasswordChange& change, const char* kind, const StopAt& stopAt,
    const std::function<void(const std::string&, std::int64_t)>& beforeOpening = nullptr) {
    std::set<std::string> outcomes;
    sweepWrites(prepared, [&](const std::string& folder, std::int64_t point) {
        SCOPED_TRACE(std::string("stopped before ") + kind + " " + std::to_string(point));
        const bool ended = killedBefore(changeTo(change.to), prepared.format, folder, point, change.from, stopAt);
        if (beforeOpening) beforeOpening(folder, point);
        const std::string password = checkedAfterOpening(folder, prepared.format, change, prepared.before);
        outcomes.insert(password);
        EXPECT_TRUE(!ended || password == change.to);
        return ended;
    });
    return outcomes;
}

TEST_P(CrashSweep, APasswordChangeKilledAtAnyPointIsFinishedOrUndoneAtTheNextOpening) {
    for (const PasswordChange& change : passwordChanges) {
        SCOPED_TRACE(change.name);
        const auto prepared = preparedForChange(change, GetParam());
        std::set<std::string> outcomes;
        // An opening killed in its own recovery leaves it to the next one.
        const auto killTheRecovery = [&](const std::string& folder, std::int64_t) {
            const std::string interrupted = folder + "-interrupted";
            for (std::int64_t point = 1; point < 20; ++point) {
                SCOPED_TRACE("opening killed before rename or removal " + std::to_string(point));
                fs::create_directory(interrupted);
                copyFolder(folder, interrupted);
                const bool opened = openingKilledBefore(interrupted, change.from, point);
                outcomes.insert(checkedAfterOpening(interrupted, GetParam(), change, prepared->before));
                fs::remove_all(interrupted);
                if (opened) break;
            }
        };
        // Every recovery that finishes a change, and a few that undo one with copies made.
        outcomes.merge(sweepChange(*prepared, change, "write", killBeforeWrite, [&](auto& folder, std::int64_t point) {
            if (point % 50 == 0) killTheRecovery(folder, point);
        }));
        outcomes.merge(sweepChange(*prepared, change, "rename or removal", killBeforeFolderChange, killTheRecovery));
        // Both sides of the commit were hit.
        EXPECT_EQ(outcomes.size(), 2u);
    }
}

TEST_P(CrashSweep, APasswordChangeCutByAPowerFailureIsFinishedOrUndoneAndLastsOnceItReturned) {
    for (const PasswordChange& change : passwordChanges) {
        SCOPED_TRACE(change.name);
        const auto prepared = preparedForChange(change, GetParam());
        std::set<std::string> outcomes;
        // A cut that keeps everything is a kill.
        for (const PowerCut& keep : {PowerCut::none(), PowerCut::sample(1)}) {
            SCOPED_TRACE("keeping " + describe(keep));
            outcomes.merge(sweepChange(*prepared, change, "write", cutBeforeWrite(keep)));
            outcomes.merge(sweepChange(*prepared, change, "rename or removal", cutBeforeFolderChange(keep)));
        }
        EXPECT_EQ(outcomes.size(), 2u);
        // Returned: nothing of it is left unflushed.
        const std::string folder = fresh(*prepared, 0);
        const Operation changeAndCut{"password change and power cut", nullptr, [&](DZO_dBHandler& table) {
                                         table.ChangeKey(change.to);
                                         cutPowerNow(PowerCut::none());
                                     }};
        killedBefore(changeAndCut, GetParam(), folder, noWrite, change.from, cutBeforeWrite(PowerCut::none()));
        EXPECT_EQ(checkedAfterOpening(folder, GetParam(), change, prepared->before), change.to);
    }
}

const IndexFormat ndx{".NDX", false, 0};

TEST(PasswordChangeRecovery, AChangeCutShortAfterItsCommitIsFinishedByAReadOnlyOpeningAndWithoutTheFilesItReplaces) {
    const PasswordChange change{"set", "", "SECRET"};
    const auto prepared = builtTemplate(ndx);
    struct Case {
        const char* name;
        bool readWrite;
        const char* missing;
    };
    std::int64_t place = 0;
    for (const Case& each : {Case{"read-only opening", false, nullptr}, Case{"memo file missing", true, "T.DBT"},
                             Case{"index file missing", true, "IND.NDX"}}) {
        SCOPED_TRACE(each.name);
        const std::string folder = fresh(*prepared, ++place);
        // Committed, none of its copies moved yet.
        ASSERT_FALSE(killedBefore(changeTo(change.to), ndx, folder, 1, change.from, killBeforeFolderChange));
        if (each.missing != nullptr) fs::remove(folder + "/" + each.missing);
        EXPECT_EQ(errorOf([&] { DZO_dBHandler table(tablePath(folder), change.to, each.readWrite, false); }), "(none)");
        EXPECT_EQ(checkedAfterOpening(folder, ndx, change, prepared->before), change.to);
    }
}

TEST(PasswordChangeRecovery, AnOpeningWhileAnotherProgramIsInTheChangeIsRefusedAndTouchesNothing) {
    const auto prepared = builtTemplate(ndx);
    const std::string folder = fresh(*prepared, 1);
    const std::string copy = folder + "/T$CK.DBF";
    const std::string marker = folder + "/T.CK$";
    // A change in flight that has made a copy.
    ForkedProcess changer([&](ForkedProcess& self) {
        fs::copy_file(tablePath(folder), copy);
        password_change::Marker inFlight(tablePath(folder), {{copy, tablePath(folder)}});
        self.send();
        self.receive();
        fs::remove(copy);
        EXPECT_EQ(inFlight.remove(), 0);
    });
    ASSERT_EQ(changer.receive(), '.');
    for (const bool readWrite : {true, false}) {
        for (const bool shared : {true, false}) {
            EXPECT_EQ(errorOf([&] { DZO_dBHandler table(tablePath(folder), "", readWrite, shared); }),
                      "File access denied - " + tablePath(folder));
        }
    }
    EXPECT_TRUE(fs::exists(copy));
    EXPECT_TRUE(fs::exists(marker));
    changer.send();
    EXPECT_EQ(changer.wait(), 0);
    EXPECT_EQ(errorOf([&] { openTable(folder); }), "(none)");
}

// Neither another program's file of the marker's name, nor one that names files other than a
// change's own copies, moves or removes anything.
TEST(PasswordChangeRecovery, AFileOfTheMarkersNameThatIsNoMarkerIsLeftAlone) {
    const auto prepared = builtTemplate(ndx);
    for (const std::string text :
         {"notes\n", "password change\nIND.NDX>T.DBF\nend\n", "password change\nIND1.NDX>IND.NDX\nend\ncommitted\n"}) {
        SCOPED_TRACE(text);
        const std::string folder = fresh(*prepared, 1);
        const std::vector<std::uint8_t> foreign(text.begin(), text.end());
        writeFile(folder + "/T.CK$", foreign);
        EXPECT_EQ(errorOf([&] { openTable(folder); }), "(none)");
        EXPECT_EQ(readFile(folder + "/T.CK$"), foreign);
        EXPECT_EQ(look(folder, ndx).rows, prepared->before);
        for (const std::string& file : indexFiles(ndx)) EXPECT_TRUE(fs::exists(folder + "/" + file)) << file;
        fs::remove_all(folder);
    }
}

}  // namespace
