// The engine against readers and writers that others wrote: Perl XBase, python3-dbfread and
// python3-dbf. Where a reader is known to misread a kind it is left out of that case (see the notes).
#include "dbf/table/field_layer.h"
#include "platform/codepage.h"
#include "tests/dbf/table/table_dump.h"
#include "tests/dbf/table/table_test_support.h"
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <stdexcept>

using namespace table_test;

namespace {

// The tables hold text in the OEM code page, so literals go from UTF-8 through code page 1251 to
// OEM. Each Cyrillic letter then takes one byte, which the field widths count on.
std::string oem(const std::string& utf8) { return platform::ansiToOem(platform::utf8ToCp1251(utf8)); }

// A memo with the bytes that readers trip over right at its start: a zero, 0x1A alone and doubled,
// and 0x1F. The size must be at least 5, because these bytes are set without a check.
std::vector<std::uint8_t> binaryMemo(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 13);
    bytes[0] = 0x00;
    bytes[1] = 0x1A;
    bytes[2] = 0x1F;
    bytes[3] = 0x1A;
    bytes[4] = 0x1A;
    return bytes;
}

// Stores the memo for the current record only. The record itself reaches the file with the
// AppendRecord or WriteRecord that the caller makes afterwards; until then a new read of the
// record drops the change.
void putMemo(DZO_dBaseFld& table, const std::string& field, const std::vector<std::uint8_t>& data) {
    std::int32_t size = static_cast<std::int32_t>(data.size());
    table.MemoWriteByName(field, data.data(), size);
}

struct WriteCase {
    const char* what;
    BuilderKind kind;
    std::vector<std::string> fields;
    bool binaryMemos;  // dBASE III memos end at their first 0x1A
    std::vector<std::string> readers;
};

TEST(IndependentReaders, ReadWhatTheEngineWrites) {
    const std::vector<WriteCase> cases = {
        // python3-dbf reads no C field longer than 255 and no dBASE IV table; dbfread cuts dBASE IV
        // memos at their first 0x1F and reads eight bytes too many.
        {"dBASE III",
         BuilderKind::DBaseIII,
         {"Name;C;60;0", "Age;N;5;1", "Sex;L;1;0", "Born;D;8;0", "Res;M;10;0"},
         false,
         {"dbfread", "dbf", "xbase"}},
        {"dBASE IV",
         BuilderKind::DBaseIV,
         {"Name;C;60;0", "Age;N;5;1", "Sex;L;1;0", "Born;D;8;0", "Res;M;10;0"},
         true,
         {"xbase"}},
        {"FoxPro",
         BuilderKind::FoxPro,
         {"Name;C;60;0", "Age;N;5;1", "Sex;L;1;0", "Born;D;8;0", "Res;M;10;0"},
         true,
         {"dbfread", "dbf", "xbase"}},
        {"long C",
         BuilderKind::DBaseIII,
         {"Name;C;300;0", "Age;N;5;1", "Sex;L;1;0", "Born;D;8;0"},
         false,
         {"dbfread", "xbase"}},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryFolder folder;
        const std::string path = folder.file("engine.dbf");
        buildTable(c.kind, path, c.fields);
        std::string opened;
        {
            // The inner block closes the table before any other program opens the files. FileName
            // is kept because the name on disk may differ in case from the path that was asked
            // for.
            DZO_dBaseFld table(path, "", true, true);
            opened = table.FileName;
            // The long C case has no memo field, so each memo step is skipped there.
            const bool memo = table.FieldNumber("Res") != 0;
            table.BlankRecord();
            // The Russian name is 21 bytes, so the filler makes it 41 in the field of 60 and 271
            // in the field of 300. The latter needs the second length byte, which is the point of
            // that case.
            table.PutTextByName(
                "Name", oem("Иванов Пётр Сергеевич") + std::string(c.fields[0] == "Name;C;300;0" ? 250 : 20, 'x'));
            table.PutTextByName("Age", "42.5");
            table.PutTextByName("Sex", "T");
            table.PutTextByName("Born", "20200315");
            if (memo) putMemo(table, "Res", c.binaryMemos ? binaryMemo(990) : std::vector<std::uint8_t>(700, 'q'));
            table.AppendRecord();
            table.BlankRecord();
            table.PutTextByName("Name", oem("Ёлкина"));
            table.PutTextByName("Age", "-3");
            if (memo) {
                const std::string text = oem("строка\r\nи ещё одна");
                putMemo(table, "Res", std::vector<std::uint8_t>(text.begin(), text.end()));
            }
            table.AppendRecord();
            if (memo) {
                // Record 2 is still current after its append. Its memo grows from 18 bytes to
                // 1500, so the readers must follow the record to the new text and not to the old.
                putMemo(table, "Res", c.binaryMemos ? binaryMemo(1500) : std::vector<std::uint8_t>(1500, 'r'));
                table.WriteRecord(2);
            }
            table.BlankRecord();
            table.PutTextByName("Name", "gone");
            table.AppendRecord();
            // Acts on the record just appended. It stays in the file with its deletion mark, so
            // the count below is still 3 and the dumps have to agree on it as well.
            table.DeleteRecord();
        }
        const std::string engine = engineDump(opened);
        // Checks the engine's dump by itself first, since the comparisons below would also pass if
        // both sides had missed the same records.
        EXPECT_EQ(engine.substr(0, 8), "count 3\n");
        for (const std::string& reader : c.readers) {
            EXPECT_EQ(toolDump(reader, opened), engine) << reader;
        }
    }
}

// Many appends and memo rewrites of growing and shrinking size, some of them cancelled: every memo
// must read back as last stored, by the engine and by the independent readers.
TEST(IndependentReaders, ReadWhatTheEngineWritesAfterManyMemoRewrites) {
    // The enciphered cases have no readers, so only the engine's own reading checks them.
    struct ChurnCase {
        const char* what;
        BuilderKind kind;
        std::string password;
        std::vector<std::string> readers;
    };
    const std::vector<ChurnCase> cases = {
        {"dBASE III", BuilderKind::DBaseIII, "", {"dbfread", "dbf", "xbase"}},
        {"dBASE IV", BuilderKind::DBaseIV, "", {"xbase"}},
        {"FoxPro", BuilderKind::FoxPro, "", {"dbfread", "dbf", "xbase"}},
        {"dBASE III enciphered", BuilderKind::DBaseIII, "Key", {}},
        {"dBASE IV enciphered", BuilderKind::DBaseIV, "Key", {}},
    };
    for (const ChurnCase& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryFolder folder;
        const std::string path = folder.file("CHURN.DBF");
        buildTable(c.kind, path, {"Name;C;12;0", "Res;M;10;0", "Age;N;4;0"});
        if (!c.password.empty()) encipherTable(path, c.password);
        // A fixed seed repeats the same sizes and records on each run, so a failure can be
        // reproduced. The shift drops the low bits, which vary least in this kind of generator.
        std::uint32_t seed = 12345;
        const auto random = [&](std::uint32_t below) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 8) % below;
        };
        // dBASE III memos end at their first 0x1A; the others hold any byte.
        const auto memoOf = [&](std::size_t size, std::uint32_t tag) {
            // The tag shifts the pattern, so that a memo fetched from another record's place is
            // likely to show as a difference and not only by its length.
            std::vector<std::uint8_t> bytes(size);
            for (std::size_t i = 0; i < size; ++i) {
                bytes[i] = c.kind == BuilderKind::DBaseIII ? static_cast<std::uint8_t>('a' + (tag + i) % 26)
                                                           : static_cast<std::uint8_t>(tag * 31 + i * 7);
            }
            return bytes;
        };
        // What each record's memo should be, with record n at index n - 1. It is updated only when
        // a record is really written.
        std::vector<std::vector<std::uint8_t>> stored;
        std::string opened;
        {
            DZO_dBaseFld table(path, c.password, true, true);
            opened = table.FileName;
            for (std::uint32_t i = 0; i < 30; ++i) {
                table.BlankRecord();
                table.PutTextByName("Name", "n" + std::to_string(i));
                stored.push_back(memoOf(random(1200), i));
                putMemo(table, "Res", stored.back());
                table.AppendRecord();
            }
            for (std::uint32_t step = 0; step < 300; ++step) {
                const std::int32_t record = static_cast<std::int32_t>(random(30)) + 1;
                table.ReadRecord(record);
                // Each seventh step stores an empty memo, the other even steps up to 2999 bytes
                // and the other odd ones up to 399. Records are drawn at random, so a memo often
                // shrinks and later grows again.
                const std::size_t size = step % 7 == 0 ? 0 : random(step % 2 == 0 ? 3000 : 400);
                const std::vector<std::uint8_t> memo = memoOf(size, step + 100);
                putMemo(table, "Res", memo);
                table.PutTextByName("Age", std::to_string(step));
                // One step in five is cancelled: the memo was already handed to the engine, but
                // reading the record again drops the new reference. The record must still lead to
                // its former memo, so the expected list is left alone.
                if (step % 5 == 0) {
                    table.ReadRecord(positioning::current);
                    continue;
                }
                table.WriteRecord(record);
                stored[static_cast<std::size_t>(record - 1)] = memo;
            }
        }
        // Opened anew, so that the memos come from the files and not from anything the writing
        // object still held.
        DZO_dBaseFld table(path, c.password, false, false);
        ASSERT_EQ(table.RecordCount, 30);
        for (std::int32_t record = 1; record <= 30; ++record) {
            table.ReadRecord(record);
            const std::vector<std::uint8_t>& expected = stored[static_cast<std::size_t>(record - 1)];
            std::vector<std::uint8_t> memo(4000);
            // The size goes in as the room in the buffer and comes back as the memo's length. 4000
            // is more than the longest memo of 2999, so nothing is cut.
            std::int32_t size = 4000;
            table.MemoReadByName("Res", memo.data(), size);
            memo.resize(static_cast<std::size_t>(size));
            EXPECT_EQ(memo, expected) << record;
        }
        for (const std::string& reader : c.readers) {
            EXPECT_EQ(toolDump(reader, opened), engineDump(opened)) << reader;
        }
    }
}

// pgdbf reads FoxPro memos as texts (up to a zero byte) and no dBASE memo file.
TEST(IndependentReaders, PgdbfReadsTextsAndFoxProTextMemos) {
    TemporaryFolder folder;
    buildTable(BuilderKind::FoxPro, folder.file("e.dbf"), {"Name;C;20;0", "Age;N;5;1", "Born;D;8;0", "Res;M;10;0"});
    {
        DZO_dBaseFld table(folder.file("E.DBF"), "", true, true);
        table.BlankRecord();
        table.PutTextByName("Name", oem("Иван"));
        table.PutTextByName("Age", "4.5");
        table.PutTextByName("Born", "20260315");
        // The text is converted once into a named string, because the vector needs both iterators
        // from the same object.
        putMemo(table, "Res", [] {
            const std::string text = oem("строка\r\nдве\tи \\ ещё");
            return std::vector<std::uint8_t>(text.begin(), text.end());
        }());
        table.AppendRecord();
        table.BlankRecord();
        table.PutTextByName("Name", "x");
        table.AppendRecord();
    }
    const std::string output = folder.file("out.sql");
    // A shell is needed for the redirection. pgdbf is told the table's code page and gets the memo
    // file by name; its output is then UTF-8.
    const ProgramRun run = runProgram(
        {"sh", "-c", "pgdbf -s cp866 -m " + folder.file("E.FPT") + " " + folder.file("E.DBF") + " > " + output});
    ASSERT_EQ(run.exitStatus, 0);
    const std::vector<std::uint8_t> bytes = readFile(output);
    const std::string sql(bytes.begin(), bytes.end());
    // Keeps only the data of the COPY statement: from behind the six characters of STDIN and its
    // line end up to the closing backslash and point.
    const std::string rows = sql.substr(sql.find("STDIN\n") + 6);
    // In COPY format control characters and backslashes are escaped, so each backslash in the memo
    // is doubled. The second record shows what a blanked record leaves behind: 0.0 for the number,
    // a null for the date and an empty memo.
    EXPECT_EQ(rows.substr(0, rows.find("\\.")), "Иван\t4.5\t2026-03-15\tстрока\\r\\nдве\\tи \\\\ ещё\nx\t0.0\t\\N\t\n");
}

// The kind is either the format a tool is asked to write or the path of a fixture; the reference
// names the reader whose dump the engine must match.
struct ReadCase {
    const char* kind;
    const char* reference;
};

// The current record's memo in the field, as stored.
std::vector<std::uint8_t> memoOf(DZO_dBaseFld& table, std::int32_t field) {
    std::int32_t size = table.MemoLength(field);
    // One byte more than the memo, so that the buffer is not empty even for a memo of length 0.
    // The size is cut back to what the read reports.
    std::vector<std::uint8_t> memo(static_cast<std::size_t>(size) + 1);
    table.MemoRead(field, memo.data(), size);
    memo.resize(static_cast<std::size_t>(size));
    return memo;
}

// A copy of the fixture table and of its memo file, if it has one, in the folder.
std::string copyFixtureWithMemo(const TemporaryFolder& folder, const std::string& table) {
    const std::string path = copyFixture(folder, table);
    const std::string dot = table.substr(0, table.rfind('.'));
    // File names are case-sensitive here, so both spellings are tried. The memo file is copied
    // under its own name and must lie beside the table to be found.
    for (const char* memo : {".dbt", ".fpt", ".DBT", ".FPT"}) {
        if (std::filesystem::exists(fixturePath(dot + memo))) copyFixture(folder, dot + memo);
    }
    return path;
}

TEST(IndependentWriters, EngineReadsWhatTheyWrite) {
    const std::vector<ReadCase> cases = {
        {"db3", "dbf"}, {"clp", "dbfread"}, {"fp", "dbf"}, {"vfp", "dbf"}, {"db4", "xbase"}, {"fox", "xbase"},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.kind);
        TemporaryFolder folder;
        const std::string path = folder.file(std::string(c.kind) + ".dbf");
        ASSERT_TRUE(toolWrite(c.kind, path));
        if (std::string(c.kind) == "vfp") {
            // python3-dbf leaves out the header's memo flag, without which a Visual FoxPro table has
            // no memo file; set it as Visual FoxPro does.
            std::vector<std::uint8_t> bytes = readFile(path);
            // Makes sure the flag is really absent. Should the tool begin to set it, the test
            // stops here and the patch can go.
            ASSERT_EQ(bytes[28] & 2, 0);
            bytes[28] |= 2;
            writeFile(path, bytes);
        }
        const std::string expected = toolDump(c.reference, path);
        EXPECT_EQ(engineDump(path), expected);
        // The dump must hold at least one separator, or two dumps without any values would count
        // as equal.
        EXPECT_NE(expected.find('|'), std::string::npos);
    }
}

TEST(IndependentWriters, ValuesOfAPerlDBaseIvTable) {
    TemporaryFolder folder;
    const std::string path = folder.file("db4.dbf");
    ASSERT_TRUE(toolWrite("db4", path));
    DZO_dBaseFld table(path, "", false, false);
    // 0x8B marks a dBASE IV table with a memo file.
    EXPECT_EQ(table.VersionByte, 0x8B);
    ASSERT_EQ(table.RecordCount, 3);
    table.ReadRecord(1);
    EXPECT_EQ(platform::cp1251ToUtf8(platform::oemToAnsi(table.DisplayTextByName("Name"))), "Кузнецов");
    EXPECT_EQ(table.NumberGetByName("Age"), 33);
    EXPECT_EQ(table.DisplayTextByName("Res"), "---MEMO---");
    std::vector<std::uint8_t> memo(1000);
    std::int32_t size = 1000;
    table.MemoReadByName("Res", memo.data(), size);
    ASSERT_EQ(size, 607);
    // The length is given because the text contains a zero byte. The literal is split behind each
    // hex escape, since c and d are hex digits themselves and would be read as part of it.
    EXPECT_EQ(std::string(memo.begin(), memo.begin() + 7), std::string("a\0b\x1a"
                                                                       "c\x1f"
                                                                       "d",
                                                                       7));
}

// Fixtures that one of the readers reads right; the others of the folders differ in the notes.
TEST(RealFiles, OpenWithTheirStructureAndValues) {
    const std::vector<ReadCase> fixtures = {
        // dbfread keeps one of two fields of the same name
        {"from-ruby-dbf/dbase_03.dbf", "xbase"},
        {"from-ruby-dbf/dbase_03_cyrillic.dbf", "dbfread"},
        {"from-ruby-dbf/dbase_30.dbf", "dbfread"},
        {"from-ruby-dbf/dbase_83.dbf", "dbfread"},
        {"from-ruby-dbf/dbase_8b.dbf", "xbase"},
        {"from-ruby-dbf/dbase_f5.dbf", "dbfread"},
        {"from-ruby-dbf/polygon.dbf", "dbfread"},
        {"from-ruby-dbf/cp1251.dbf", "dbfread"},
        {"from-ruby-dbf/mazovia.dbf", "xbase"},
        {"from-ruby-dbf/foxprodb/calls.dbf", "dbfread"},
        {"from-ruby-dbf/foxprodb/contacts.dbf", "dbfread"},
        {"from-ruby-dbf/foxprodb/setup.dbf", "dbf"},
        {"from-ruby-dbf/foxprodb/types.dbf", "dbfread"},
        {"from-perl-xbase/test.dbf", "xbase"},
        {"from-perl-xbase/rooms.dbf", "xbase"},
        {"from-perl-xbase/afox5.dbf", "dbfread"},
        {"from-perl-xbase/ndx-char.dbf", "xbase"},
        {"from-perl-xbase/ndx-date.dbf", "dbf"},
        {"from-perl-xbase/ntx-char.dbf", "dbfread"},
    };
    for (const ReadCase& f : fixtures) {
        SCOPED_TRACE(f.kind);
        TemporaryFolder folder;
        // Works on a copy, so the shared fixtures stay as they are.
        const std::string path = copyFixtureWithMemo(folder, f.kind);
        EXPECT_EQ(engineDump(path), toolDump(f.reference, path));
    }
}

// Memos of files that other software wrote, rewritten longer and shorter by the engine, read back
// alike by the engine and an independent reader.
TEST(RealFiles, MemosRewrittenLongerAndShorter) {
    const std::vector<ReadCase> fixtures = {
        {"from-ruby-dbf/dbase_83.dbf", "dbfread"},
        {"from-ruby-dbf/dbase_8b.dbf", "xbase"},
        {"from-ruby-dbf/dbase_f5.dbf", "dbfread"},
    };
    for (const ReadCase& f : fixtures) {
        SCOPED_TRACE(f.kind);
        TemporaryFolder folder;
        const std::string path = copyFixtureWithMemo(folder, f.kind);
        std::vector<std::vector<std::uint8_t>> expected;
        {
            DZO_dBaseFld table(path, "", true, false);
            for (std::int32_t record = 1; record <= table.RecordCount; ++record) {
                table.ReadRecord(record);
                for (std::int32_t field = 1; field <= table.FieldCount; ++field) {
                    if (table.FieldType(field) != 'M') continue;
                    std::vector<std::uint8_t> memo = memoOf(table, field);
                    // Even records keep the first half of their memo, odd ones gain 700 letters:
                    // record 1 gets 700 times b. Letters are used because a byte 0x1A would end a
                    // dBASE III memo early.
                    if (record % 2 == 0) {
                        memo.resize(memo.size() / 2);
                    } else {
                        memo.insert(memo.end(), 700, static_cast<std::uint8_t>('a' + record % 26));
                    }
                    auto size = static_cast<std::int32_t>(memo.size());
                    table.MemoWrite(field, memo.data(), size);
                    // The list is flat, in order of record and then field. The second pass must
                    // visit the memos in the same order and with the same type test for the two to
                    // line up.
                    expected.push_back(memo);
                }
                // One write per record, after all its memo fields have been replaced.
                table.WriteRecord(record);
            }
        }
        DZO_dBaseFld table(path, "", false, false);
        std::size_t next = 0;
        for (std::int32_t record = 1; record <= table.RecordCount; ++record) {
            table.ReadRecord(record);
            for (std::int32_t field = 1; field <= table.FieldCount; ++field) {
                if (table.FieldType(field) != 'M') continue;
                // Stops the test before an index beyond the list, in case the reopened table shows
                // more memos than were written. The comparison after the loops catches the
                // opposite, too few.
                ASSERT_LT(next, expected.size());
                EXPECT_EQ(memoOf(table, field), expected[next++]) << record;
            }
        }
        EXPECT_EQ(next, expected.size());
        EXPECT_EQ(engineDump(path), toolDump(f.reference, path));
    }
}

TEST(RealFiles, MissingMemoFileIsReportedWhenAMemoIsRead) {
    // Opening, counting and reading records work without the memo file; the error comes only when
    // a memo is asked for.
    DZO_dBaseFld table(fixturePath("from-ruby-dbf/dbase_83_missing_memo.dbf"), "", false, false);
    EXPECT_EQ(table.RecordCount, 67);
    table.ReadRecord(1);
    EXPECT_EQ(errorOf([&] { table.MemoLengthByName("DESC"); }).rfind("File not found - ", 0), 0u);
}

TEST(SharedAppend, TwoProcessesAppendFiveHundredEach) {
    TemporaryFolder folder;
    const std::string path = folder.file("React.DBF");
    buildTable(BuilderKind::DBaseIV, path, examinationFields());
    // Each process opens its own table object after the fork, so the two share no file handle and
    // meet only through the files and their locks.
    const auto appender = [&](const std::string& who) {
        DZO_dBaseFld table(path, "", true, true);
        for (int i = 0; i < 500; ++i) {
            table.BlankRecord();
            table.PutTextByName("Name", who + std::to_string(i));
            table.AppendRecord();
            table.ReadRecord(positioning::last);
            // A lock that cannot be had ends the appender with an exception, which turns into exit
            // status 1 and fails the test in the parent.
            if (!table.LockRecord()) throw std::runtime_error("record lock");
            // The memo is filled with the first letter of the writer's name, so the check at the
            // end can tell whether record and memo belong together.
            const std::vector<std::uint8_t> memo(990, static_cast<std::uint8_t>(who[0]));
            putMemo(table, "Res", memo);
            table.WriteRecord(table.CurrentRecNo);
            table.Unlock();
        }
    };
    std::vector<pid_t> children;
    for (const char* who : {"A", "B"}) {
        const pid_t child = fork();
        if (child == 0) {
            int status = 0;
            try {
                appender(who);
            } catch (const std::exception&) {
                status = 1;
            }
            // Leaves at once, without destructors or exit handlers. Otherwise the child would run
            // on into the parent's part of the test and tear down its copies of the parent's
            // objects.
            _exit(status);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = -1;
        waitpid(child, &status, 0);
        // A child killed by a signal fails as well, not just one that returns an error. Both must
        // have ended before the table is opened and counted.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    DZO_dBaseFld table(path, "", false, false);
    ASSERT_EQ(table.RecordCount, 1000);
    std::set<std::string> names;
    for (std::int32_t record = 1; record <= 1000; ++record) {
        table.ReadRecord(record);
        std::string name = table.StringGetByName("Name");
        // Cuts the padding, so that A7 is compared without its trailing blanks.
        name.erase(name.find_last_not_of(' ') + 1);
        std::vector<std::uint8_t> memo(2000);
        std::int32_t size = 2000;
        table.MemoReadByName("Res", memo.data(), size);
        ASSERT_EQ(size, 990) << record;
        EXPECT_EQ(memo[0], static_cast<std::uint8_t>(name[0])) << record;
        // The first and last of the 990 bytes are checked, so a memo partly overwritten by the
        // other process shows at either end.
        EXPECT_EQ(memo[989], static_cast<std::uint8_t>(name[0])) << record;
        names.insert(name);
    }
    // With 1000 records, 1000 different names mean that no append was lost or stored twice.
    EXPECT_EQ(names.size(), 1000u);
    const std::string dump = toolDump("dbfread", table.FileName);
    EXPECT_EQ(dump.substr(0, dump.find('\n')), "count 1000");
    // One line for the count and one for each record.
    EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 1001);
}

}  // namespace
