// Rebuilds of index files in a shared folder, shown with real second processes: a Reindex, a tag
// added to or deleted from a compound file, or a single-tag index created over one, is refused while
// another program has the index open, and runs whole once nobody does; a program that opens the
// index meanwhile is refused and never reads a half-built file.
#include "dbf/base/engine_errors.h"
#include "dbf/handler/open_table_handler.h"
#include "tests/dbf/index/index_test_support.h"
#include "tests/dbf/table/table_test_support.h"
#include "tests/support/forked_process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace index_test;
using namespace table_test;
using ::testing::HasSubstr;
using testing_support::ForkedProcess;

namespace {

constexpr std::int32_t firstRecords = 3000;
constexpr std::int32_t appendedRecords = 50;

// Unique keys in an order unlike the records': 7919 and 99991 have no common factor.
std::string nameOf(std::int32_t record) {
    char text[8];
    std::snprintf(text, sizeof text, "N%05d", static_cast<int>((record * 7919) % 99991));
    return text;
}

// The second tag's key of a record: SUBSTR(NAME,4,3)+NAME.
std::string secondKeyOf(std::int32_t record) {
    const std::string name = nameOf(record);
    return name.substr(3, 3) + name;
}

std::vector<std::vector<std::string>> rowsOf(std::int32_t first, std::int32_t last) {
    std::vector<std::vector<std::string>> rows;
    for (std::int32_t record = first; record <= last; ++record) rows.push_back({nameOf(record)});
    return rows;
}

struct Format {
    const char* name;
    // The index list that opens both tags, and the tag names.
    const char* list;
    const char* firstTag;
    const char* secondTag;
    // Where CreateIndex puts each tag; a compound file takes both.
    const char* firstFile;
    const char* secondFile;
    bool compound;
};

void PrintTo(const Format& format, std::ostream* out) { *out << format.name; }

const Format formats[] = {
    {"NDX", "A.NDX B.NDX", "A", "B", "A.NDX", "B.NDX", false},
    {"NTX", "A.NTX B.NTX", "A", "B", "A.NTX", "B.NTX", false},
    {"CDX", "I.CDX", "A", "B", "I.CDX", "I.CDX", true},
    {"MDX", "I.MDX", "A", "B", "I.MDX", "I.MDX", true},
};

// Reports the first status report of a rebuild to a watcher.
class WatchedHandler : public DZO_dBHandler {
public:
    using DZO_dBHandler::DZO_dBHandler;
    void StatusUpdate(std::int32_t a, std::int32_t b, std::int32_t c) override {
        DZO_dBHandler::StatusUpdate(a, b, c);
        if (onReport) {
            const std::function<void()> report = std::move(onReport);
            onReport = nullptr;
            report();
        }
    }
    std::function<void()> onReport;
};

std::unique_ptr<WatchedHandler> openShared(const std::string& path, const Format& format) {
    auto table = std::make_unique<WatchedHandler>(path, "", true, true);
    if (table->OpenIndexList(format.list, "") != 0) throw std::runtime_error("index list not opened");
    return table;
}

// Every record of 1 .. last under both its keys, in a second process as in this one: the first
// record that a tag answers wrongly, or 0.
std::int32_t firstWrongRecord(DZO_dBHandler& table, const Format& format, std::int32_t last) {
    for (std::int32_t record = 1; record <= last; ++record) {
        if (table.FindInTag(format.firstTag, nameOf(record)) != record) return record;
        if (table.FindInTag(format.secondTag, secondKeyOf(record)) != record) return record;
    }
    return 0;
}

void requireAllFound(DZO_dBHandler& table, const Format& format, std::int32_t last) {
    if (const std::int32_t wrong = firstWrongRecord(table, format, last); wrong != 0) {
        throw std::runtime_error("record " + std::to_string(wrong) + " answered wrongly");
    }
}

std::string refusalOf(const std::function<void()>& rebuild) {
    try {
        rebuild();
    } catch (const EDozidorError& error) {
        return error.what();
    }
    return "ran";
}

class SharedRebuild : public ::testing::TestWithParam<Format> {};

}  // namespace

TEST_P(SharedRebuild, IsRefusedWhileAnotherProgramHoldsTheIndexAndRunsWholeOnceNobodyDoes) {
    const Format& format = GetParam();
    TemporaryFolder folder;
    const std::string path = folder.file("T.DBF");
    buildTable(BuilderKind::DBaseIII, path, {"NAME;C;10;0"});
    {
        DZO_dBHandler table(path, "", true, true);
        appendRows(table, {"NAME"}, rowsOf(1, firstRecords));
        ASSERT_EQ(table.CreateIndex(format.firstFile, format.firstTag, "NAME", "", 1, 0), 0);
        ASSERT_EQ(table.CreateIndex(format.secondFile, format.secondTag, "SUBSTR(NAME,4,3)+NAME", "", 1, 0), 0);
    }

    // Holds the table and its indexes open, finds every key, appends while the other is refused.
    ForkedProcess holder([&](ForkedProcess& self) {
        std::unique_ptr<WatchedHandler> table = openShared(path, format);
        requireAllFound(*table, format, firstRecords);
        self.send('r');
        self.receive();
        requireAllFound(*table, format, firstRecords);
        appendRows(*table, {"NAME"}, rowsOf(firstRecords + 1, firstRecords + appendedRecords));
        requireAllFound(*table, format, firstRecords + appendedRecords);
        self.send('a');
        self.receive();
        table.reset();
        self.send('c');
        self.receive();
        table = openShared(path, format);
        requireAllFound(*table, format, firstRecords + appendedRecords);
        self.send('d');
    });
    // Opens the table and its indexes while the rebuild runs: refused, or every key found. Forked
    // before this process opens anything, it shares none of its files.
    ForkedProcess opener([&](ForkedProcess& self) {
        self.receive();
        char answer = 'r';
        try {
            std::unique_ptr<WatchedHandler> other = openShared(path, format);
            answer = firstWrongRecord(*other, format, firstRecords + appendedRecords) == 0 ? 'o' : 'x';
        } catch (const std::exception&) {
        }
        self.send(answer);
    });
    ASSERT_EQ(holder.receive(), 'r');

    std::unique_ptr<WatchedHandler> table = openShared(path, format);
    const auto refusedRebuilds = [&] {
        EXPECT_THAT(refusalOf([&] { table->Reindex(); }), HasSubstr("File access denied"));
        if (format.compound) {
            EXPECT_THAT(refusalOf([&] { table->TagByNumber(1)->IndexFile->DeleteTag(format.secondTag); }),
                        HasSubstr("File access denied"));
            // A tag added to the existing file; CreateIndex leaves the table without indexes.
            EXPECT_THAT(refusalOf([&] { table->CreateIndex(format.firstFile, "C", "NAME", "", 1, 0); }),
                        HasSubstr("File access denied"));
        } else {
            EXPECT_THAT(refusalOf([&] { table->CreateIndex(format.firstFile, "", "NAME", "", 1, 0); }),
                        HasSubstr("File access denied"));
        }
        ASSERT_EQ(table->OpenIndexList(format.list, ""), 0);
    };
    const auto indexBytes = [&] {
        return std::vector<std::vector<std::uint8_t>>{readFile(folder.file(format.firstFile)),
                                                      readFile(folder.file(format.secondFile))};
    };
    const std::vector<std::vector<std::uint8_t>> before = indexBytes();
    refusedRebuilds();
    EXPECT_EQ(indexBytes(), before);
    EXPECT_EQ(firstWrongRecord(*table, format, firstRecords), 0);
    holder.send();
    ASSERT_EQ(holder.receive(), 'a');
    EXPECT_EQ(firstWrongRecord(*table, format, firstRecords + appendedRecords), 0);
    refusedRebuilds();
    holder.send();
    ASSERT_EQ(holder.receive(), 'c');

    char openerSaw = 0;
    table->onReport = [&] {
        opener.send();
        openerSaw = opener.receive();
    };
    table->Reindex();
    EXPECT_EQ(openerSaw, 'r');
    EXPECT_EQ(opener.wait(), 0);
    EXPECT_EQ(firstWrongRecord(*table, format, firstRecords + appendedRecords), 0);
    if (format.compound) {
        table->TagByNumber(1)->IndexFile->DeleteTag(format.secondTag);
        EXPECT_EQ(table->FindInTag(format.secondTag, secondKeyOf(1)), -1);
        table.reset();
        table = std::make_unique<WatchedHandler>(path, "", true, true);
        ASSERT_EQ(table->CreateIndex(format.secondFile, format.secondTag, "SUBSTR(NAME,4,3)+NAME", "", 1, 0), 0);
    } else {
        table.reset();
        table = std::make_unique<WatchedHandler>(path, "", true, true);
        // The browse dialog's order change: an index nobody else holds is made anew.
        ASSERT_EQ(table->CreateIndex(format.firstFile, "", "NAME", "", 1, 0), 0);
    }
    table.reset();
    for (const char* name : {format.firstTag, format.secondTag}) {
        const std::string file = format.compound ? format.firstFile : std::string(name) + "." + (format.name);
        EXPECT_EQ(perlEntries(folder.file(file), "char", name).size(),
                  static_cast<std::size_t>(firstRecords + appendedRecords))
            << name;
    }

    holder.send();
    EXPECT_EQ(holder.receive(), 'd');
    EXPECT_EQ(holder.wait(), 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, SharedRebuild, ::testing::ValuesIn(formats),
                         [](const ::testing::TestParamInfo<Format>& info) { return std::string(info.param.name); });
