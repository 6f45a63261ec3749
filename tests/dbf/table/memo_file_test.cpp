// The three memo kinds: blocks, end marks, length limits, reuse of freed space, and cancelled or
// failed rewrites that must leave the stored memo as it was.
#include "dbf/base/byte_order.h"
#include "dbf/table/field_layer.h"
#include "dbf/table/memo_file.h"
#include "platform/write_fault.h"
#include "tests/dbf/base/lock_budget_scope.h"
#include "tests/dbf/table/table_test_support.h"
#include "tests/support/forked_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

using namespace table_test;
using testing_support::ForkedProcess;

namespace {

// Neighbouring bytes differ by 7 (seed 1 gives 1, 8, 15, 22), so the pair 1A 1A that ends a dBASE
// III memo never occurs inside the data. Different seeds give different contents of the same size,
// which shows whose memo was read.
std::vector<std::uint8_t> bytesOf(std::size_t size, std::uint8_t seed = 1) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
    return bytes;
}

// Bytes without the end mark of a dBASE III memo.
std::vector<std::uint8_t> textOf(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>('a' + i % 26);
    return bytes;
}

// from + count must not exceed the size of the file, because the iterators are not checked. Tests
// assert the file size first where it is not certain.
std::vector<std::uint8_t> slice(const std::vector<std::uint8_t>& file, std::size_t from, std::size_t count) {
    return std::vector<std::uint8_t>(file.begin() + static_cast<std::ptrdiff_t>(from),
                                     file.begin() + static_cast<std::ptrdiff_t>(from + count));
}

// The read system calls this process has made.
long readCalls() {
    // Linux lists its counters here as pairs of name and value. When the file or the entry is
    // absent the result is -1.
    std::ifstream io("/proc/self/io");
    std::string key;
    long value = 0;
    while (io >> key >> value) {
        if (key == "syscr:") return value;
    }
    return -1;
}

// The read system calls the action makes; asking the count is a read too.
long readCallsOf(const std::function<void()>& action) {
    // Two counts in a row give the cost of counting itself, which is then taken off. With counts
    // of 100, 102 and, after the action, 105, the action made 105 - 102 - 2 = 1 read.
    const long first = readCalls();
    const long before = readCalls();
    action();
    return readCalls() - before - (before - first);
}

// A table with one memo field, opened with a current (appended) record.
class MemoTable {
public:
    // The blank record is appended at once, so the tests start with record 1 stored and its memo
    // field, field 2, pointing at no memo.
    MemoTable(const TemporaryFolder& folder, BuilderKind kind, const std::string& password = "")
        : path(folder.file("memo.dbf")) {
        buildTable(kind, path, {"Name;C;10;0", "Res;M;10;0"});
        table = std::make_unique<DZO_dBaseFld>(path, password, true, false);
        table->BlankRecord();
        table->AppendRecord();
    }

    // Returns what MemoWrite returns, the number of the memo's first block. The field of the
    // current record then holds that number, but the stored record changes only with WriteRecord
    // or AppendRecord.
    std::int32_t write(const std::vector<std::uint8_t>& data) {
        std::int32_t size = static_cast<std::int32_t>(data.size());
        return table->MemoWrite(2, data.data(), size);
    }
    std::vector<std::uint8_t> read(std::int32_t wanted = 1 << 20) {
        // The spare byte keeps the buffer from being empty when nothing is asked for. The default
        // of 1 MiB is more than any memo written here, so it reads the whole memo.
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(wanted) + 1);
        std::int32_t size = wanted;
        // size goes in as the room in the buffer and comes back as the number of bytes delivered,
        // to which the buffer is then cut.
        table->MemoRead(2, buffer.data(), size);
        buffer.resize(static_cast<std::size_t>(size));
        return buffer;
    }
    // Reads the file from disk, past the open table, so it shows what has really been written.
    // Asking for the name also opens the memo file if that has not happened yet.
    std::vector<std::uint8_t> memoFile() { return readFile(table->OpenMemo()->FileName); }

    std::string path;
    // Held by pointer so that a test can close the table, change its files and open it again.
    std::unique_ptr<DZO_dBaseFld> table;
};

// Follows the block numbers of a dBASE III memo file: blocks of 512 bytes, the header in block 0,
// and the next free block in the header's first four bytes, low byte first.
TEST(Db3Memo, BlocksEndMarksAndReuse) {
    TemporaryFolder folder;
    MemoTable memo(folder, BuilderKind::DBaseIII);
    const std::vector<std::uint8_t> ten = bytesOf(10);
    EXPECT_EQ(memo.write(ten), 1);
    // The field holds the block number as text, right-aligned in its ten characters.
    EXPECT_EQ(memo.table->StringGet(2), "         1");
    std::vector<std::uint8_t> file = memo.memoFile();
    // 10 bytes and 2 end marks fill up to one block of 512, which with the header block makes
    // 1024.
    ASSERT_EQ(file.size(), 1024u);
    EXPECT_EQ(slice(file, 512, 10), ten);
    EXPECT_EQ(file[522], 0x1A);
    EXPECT_EQ(file[523], 0x1A);
    EXPECT_TRUE(std::all_of(file.begin() + 524, file.end(), [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(byte_order::getLe32(file.data()), 2u);
    EXPECT_EQ(memo.read(), ten);

    EXPECT_EQ(memo.write(bytesOf(600)), 2);  // needs two blocks, block 1 has one
    // 602 bytes take blocks 2 and 3, so the next free block is 4.
    EXPECT_EQ(byte_order::getLe32(memo.memoFile().data()), 4u);
    EXPECT_EQ(memo.write(bytesOf(20)), 2);  // fits where it is
    EXPECT_EQ(memo.read(), bytesOf(20));

    // With 0 in the field there is no memo to rewrite, so the next write takes new blocks at the
    // end instead of using block 2 again.
    memo.table->NumberPut(2, 0);
    EXPECT_EQ(memo.write(bytesOf(510)), 4);  // 510 + 2 end marks: one block
    EXPECT_EQ(byte_order::getLe32(memo.memoFile().data()), 5u);
    memo.table->NumberPut(2, 0);
    // 511 + 2 = 513 bytes, one more than a block holds, so blocks 5 and 6 are taken and 7 is next.
    EXPECT_EQ(memo.write(bytesOf(511)), 5);  // two blocks
    EXPECT_EQ(byte_order::getLe32(memo.memoFile().data()), 7u);
}

TEST(Db3Memo, LengthLimits) {
    TemporaryFolder folder;
    MemoTable memo(folder, BuilderKind::DBaseIII);
    // A memo whose end marks are missing counts up to 65519 bytes.
    std::vector<std::uint8_t> file = memo.memoFile();
    // Cutting to the header first matters: the second resize fills only the bytes it adds, so
    // everything behind the header becomes 'a' and no end mark is left.
    file.resize(512);
    file.resize(512 + 70000, 'a');
    writeFile(memo.table->OpenMemo()->FileName, file);
    // Points the field at the handmade memo in block 1. Its 70000 bytes are more than the limit,
    // so the length must stop at 65519.
    memo.table->NumberPut(2, 1);
    EXPECT_EQ(memo.table->MemoLength(2), 65519);
    // Longer memos would be read back cut, so they are not written.
    memo.table->NumberPut(2, 0);
    // 65520 is one byte over the limit. The search from position 0 compares only the start of the
    // message, since the text after it varies, and the field must still be 0 afterwards.
    EXPECT_EQ(errorOf([&] { memo.write(bytesOf(65520, 3)); }).rfind("dBase memo record has format error - ", 0), 0u);
    EXPECT_EQ(memo.table->StringGet(2), "         0");
    // Exactly the limit is accepted and must come back whole.
    const std::vector<std::uint8_t> longest(65519, 'z');
    memo.write(longest);
    EXPECT_EQ(memo.read(), longest);
}

// Follows block 1 through its life: in use, replaced, put on the free chain when the record is
// stored, and then handed out to another record.
TEST(Db4Memo, FreeChainFirstFit) {
    TemporaryFolder folder;
    MemoTable memo(folder, BuilderKind::DBaseIV);
    EXPECT_EQ(memo.memoFile().size(), 512u);  // made one whole block when first opened
    EXPECT_EQ(memo.write(bytesOf(10)), 1);
    std::vector<std::uint8_t> file = memo.memoFile();
    // A dBASE IV memo starts with FF FF 08 00 and a length, low byte first, that counts the 8
    // bytes of this head: 10 + 8 = 18.
    EXPECT_EQ(slice(file, 512, 8), (std::vector<std::uint8_t>{0xFF, 0xFF, 0x08, 0x00, 18, 0, 0, 0}));
    EXPECT_EQ(slice(file, 520, 10), bytesOf(10));
    memo.table->WriteRecord(1);

    // 1000 + 8 bytes need two blocks, so the memo goes to blocks 2 and 3.
    EXPECT_EQ(memo.write(bytesOf(1000)), 2);  // block 1 is too small
    // Block 1 stays the stored record's memo until the record is written.
    file = memo.memoFile();
    EXPECT_EQ(slice(file, 512, 4), (std::vector<std::uint8_t>{0xFF, 0xFF, 0x08, 0x00}));
    memo.table->WriteRecord(1);
    file = memo.memoFile();
    // Storing the record gave block 1 up: the header now names it as the first free block, and the
    // block itself holds its run length in its second four bytes.
    EXPECT_EQ(byte_order::getLe32(file.data()), 1u);
    EXPECT_EQ(byte_order::getLe32(&file[512 + 4]), 1u);  // a run of one block
    EXPECT_EQ(memo.read(), bytesOf(1000));

    memo.table->BlankRecord();
    // 18 bytes fit the free run of one block. The other seed lets the reads below tell this memo
    // from that of record 1.
    EXPECT_EQ(memo.write(bytesOf(10, 9)), 1);  // takes the freed block again
    memo.table->AppendRecord();
    memo.table->ReadRecord(1);
    EXPECT_EQ(memo.read(), bytesOf(1000));
    memo.table->ReadRecord(2);
    EXPECT_EQ(memo.read(), bytesOf(10, 9));
}

// The stored record still points at block 1 during the edit, so freeing that block before the
// record is written would let the next memo overwrite it.
TEST(Db4Memo, CancelledEditKeepsTheStoredMemo) {
    TemporaryFolder folder;
    MemoTable memo(folder, BuilderKind::DBaseIV);
    memo.write(bytesOf(10));
    memo.table->WriteRecord(1);
    memo.table->ReadRecord(1);
    memo.write(bytesOf(1000, 5));  // the edit is abandoned: the record is read again
    memo.table->ReadRecord(1);
    EXPECT_EQ(memo.table->StringGet(2), "         1");
    memo.table->BlankRecord();
    // Blocks 2 and 3, taken by the abandoned edit, are not handed out again either, so the new
    // memo starts at 4.
    EXPECT_EQ(memo.write(bytesOf(10, 2)), 4);  // block 1 was never freed
    memo.table->AppendRecord();
    memo.table->ReadRecord(1);
    EXPECT_EQ(memo.read(), bytesOf(10));
}

// A rewrite that would fit in place must still leave the stored memo alone until its record is
// stored: an abandoned edit reads the record again and finds the memo as it was.
TEST(Memo, CancelledEditKeepsTheStoredMemoOfEachKind) {
    for (const BuilderKind kind : {BuilderKind::DBaseIII, BuilderKind::DBaseIV, BuilderKind::FoxPro}) {
        SCOPED_TRACE(static_cast<int>(kind));
        TemporaryFolder folder;
        MemoTable memo(folder, kind);
        const std::int32_t stored = memo.write(bytesOf(100));
        memo.table->WriteRecord(1);
        memo.table->ReadRecord(1);
        // 20 bytes would fit into the blocks of the stored 100, yet the result must be another
        // block, because the stored record still needs the old one.
        EXPECT_NE(memo.write(bytesOf(20, 5)), stored);
        const double edited = memo.table->NumberGet(2);
        // The kinds that never reuse freed space rewrite this edit's own memo where it is.
        if (kind != BuilderKind::DBaseIV) {
            EXPECT_EQ(memo.write(bytesOf(10, 6)), edited);
        }
        memo.table->ReadRecord(1);
        // Reading the record again brings back the old block number, and the memo there must be
        // untouched by both writes.
        EXPECT_EQ(memo.table->NumberGet(2), stored);
        EXPECT_EQ(memo.read(), bytesOf(100));
    }
}

// Writers that do not pad the last memo to a whole block leave a shorter file; a new memo must go
// behind that memo, not over its last block.
TEST(Db4Memo, LastMemoWithoutPaddingIsNotOverwritten) {
    TemporaryFolder folder;
    MemoTable memo(folder, BuilderKind::DBaseIV);
    EXPECT_EQ(memo.write(bytesOf(100)), 1);
    memo.table->WriteRecord(1);
    const std::string memoPath = memo.table->OpenMemo()->FileName;
    // The table is closed before its memo file is cut, and reopened below so that the end of the
    // file is found afresh.
    memo.table.reset();
    std::vector<std::uint8_t> file = readFile(memoPath);
    // The file now ends at byte 620, inside block 1. Dividing by 512 and rounding down would give
    // block 1 for the next memo; the end has to be rounded up to block 2.
    file.resize(512 + 8 + 100);
    writeFile(memoPath, file);

    memo.table = std::make_unique<DZO_dBaseFld>(memo.path, "", true, false);
    memo.table->BlankRecord();
    EXPECT_EQ(memo.write(bytesOf(10, 3)), 2);
    memo.table->AppendRecord();
    memo.table->ReadRecord(1);
    EXPECT_EQ(memo.read(), bytesOf(100));
    memo.table->ReadRecord(2);
    EXPECT_EQ(memo.read(), bytesOf(10, 3));
}

// A rewrite that fails leaves the field on the stored memo; storing the record must not give that
// memo's blocks up.
TEST(Db4Memo, FailedRewriteKeepsTheStoredMemo) {
    TemporaryFolder folder;
    MemoTable memo(folder, BuilderKind::DBaseIV);
    EXPECT_EQ(memo.write(bytesOf(10)), 1);
    memo.table->WriteRecord(1);
    memo.table->ReadRecord(1);
    const std::uint8_t data = 0;
    // Only one byte of data stands behind this size, so the write has to fail before it reads the
    // data.
    std::int32_t size = 0x7FFFFF00;  // no memo file can hold it
    EXPECT_NE(errorOf([&] { memo.table->MemoWrite(2, &data, size); }), "(none)");
    EXPECT_EQ(memo.table->NumberGet(2), 1);
    // Changing another field gives the record something to store. WriteRecord must then see that
    // the memo field still holds block 1 and keep that block off the free chain.
    memo.table->StringPut(1, "posted");
    memo.table->WriteRecord(1);

    memo.table->BlankRecord();
    // Had block 1 been freed, this small memo would have been put there, over the memo of record
    // 1.
    EXPECT_NE(memo.write(bytesOf(10, 4)), 1);
    memo.table->AppendRecord();
    memo.table->ReadRecord(1);
    EXPECT_EQ(memo.read(), bytesOf(10));
}

TEST(Db4Memo, ShortFileOpenedReadOnlyStaysAsItIs) {
    TemporaryFolder folder;
    const std::string path = folder.file("ro.dbf");
    buildTable(BuilderKind::DBaseIV, path, {"Res;M;10;0"});
    {
        // The third argument is false for reading only. The inner scope closes the table before
        // the size is checked.
        DZO_dBaseFld table(path, "", false, false);
        ASSERT_NE(table.OpenMemo(), nullptr);
    }
    // The memo file is built with 24 bytes, and opening for writing would fill it up to a block of
    // 512. On disk the name is in upper case although the path was given in lower case.
    EXPECT_EQ(readFile(folder.file("RO.DBT")).size(), 24u);
}

// Blocks are 64 bytes here and the header takes 512, the room of eight blocks, so the first memo
// lands in block 8. Numbers are stored high byte first.
TEST(FoxMemo, BigEndianBlocksOfSixtyFour) {
    TemporaryFolder folder;
    MemoTable memo(folder, BuilderKind::FoxPro);
    EXPECT_EQ(memo.write(bytesOf(100)), 8);
    const std::vector<std::uint8_t> file = memo.memoFile();
    // 100 bytes and a head of 8 need two blocks, 8 and 9, so the file ends at 10 x 64 = 640 and
    // the next free block is 0x0A.
    ASSERT_EQ(file.size(), 640u);
    EXPECT_EQ(slice(file, 0, 4), (std::vector<std::uint8_t>{0, 0, 0, 0x0A}));
    // The head holds the type, 1, and the length. Unlike dBASE IV, the length leaves out the head:
    // 100, not 108.
    EXPECT_EQ(slice(file, 512, 8), (std::vector<std::uint8_t>{0, 0, 0, 1, 0, 0, 0, 100}));
    EXPECT_EQ(memo.read(), bytesOf(100));
    EXPECT_EQ(memo.write(bytesOf(50)), 8);    // fits in place
    EXPECT_EQ(memo.write(bytesOf(130)), 10);  // 138 bytes: three blocks
    // The three blocks are 10 to 12, so 13 is next.
    EXPECT_EQ(byte_order::getBe32(memo.memoFile().data()), 13u);
}

TEST(MemoRead, SizeZeroAndBlockZero) {
    TemporaryFolder folder;
    MemoTable memo(folder, BuilderKind::FoxPro);
    DZobjMemo* object = memo.table->OpenMemo();
    std::uint8_t buffer[4] = {9, 9, 9, 9};
    std::int32_t size = 0;
    // A size of 0 returns with the buffer untouched, even though the file has no block 8 yet.
    object->ReadMemo(buffer, 8, size);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(buffer[0], 9);
    size = 4;
    // Block 0 means no memo: the size comes back as 0 and the first byte of the buffer is cleared.
    object->ReadMemo(buffer, 0, size);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(memo.table->MemoLength(2), 0);
    // Nothing to write and no memo yet: the field stays without one.
    std::int32_t none = 0;
    EXPECT_EQ(memo.table->MemoWrite(2, buffer, none), 0);
    EXPECT_EQ(memo.memoFile().size(), 512u);
}

TEST(MemoRead, PartialRead) {
    TemporaryFolder folder;
    MemoTable memo(folder, BuilderKind::DBaseIV);
    memo.write(bytesOf(300));
    EXPECT_EQ(memo.read(100), bytesOf(100));
    // The head and 300 bytes make 308, which is one block of 512.
    EXPECT_EQ(memo.table->OpenMemo()->BlockCount, 1);
}

TEST(MemoRead, HeadAndDataComeInOneRead) {
    // The sizes cover a memo inside one block, memos over several blocks, and one above 16384
    // bytes, for which only the contents are checked.
    const std::vector<std::size_t> sizes = {990, 10, 3000, 40000};
    for (BuilderKind kind : {BuilderKind::DBaseIII, BuilderKind::DBaseIV, BuilderKind::FoxPro}) {
        for (const std::string password : {"", "pw"}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(kind)) + " password " + password);
            TemporaryFolder folder;
            buildTable(kind, folder.file("memo.dbf"), {"Name;C;10;0", "Res;M;10;0"});
            if (!password.empty()) encipherTable(folder.file("MEMO.DBF"), password);
            DZO_dBaseFld table(folder.file("memo.dbf"), password, true, false);
            table.BlankRecord();
            table.AppendRecord();
            std::vector<std::int32_t> blocks;
            // The last memo keeps the others from the end of the file, where a read comes back short.
            for (std::size_t size : {sizes[0], sizes[1], sizes[2], sizes[3], std::size_t{100}}) {
                // Clearing the field gives each memo blocks of its own. Otherwise a smaller memo
                // could be written over the one before it.
                table.NumberPut(2, 0);
                const std::vector<std::uint8_t> data = textOf(size);
                auto count = static_cast<std::int32_t>(size);
                blocks.push_back(table.MemoWrite(2, data.data(), count));
            }
            for (std::size_t memo = 0; memo < sizes.size(); ++memo) {
                // The whole memo, a part of it, and more than it holds.
                for (std::size_t wanted : {sizes[memo], sizes[memo] / 2, sizes[memo] + 100}) {
                    SCOPED_TRACE(std::to_string(sizes[memo]) + " bytes, " + std::to_string(wanted) + " asked");
                    table.NumberPut(2, blocks[memo]);
                    std::vector<std::uint8_t> buffer(wanted);
                    auto size = static_cast<std::int32_t>(wanted);
                    const long reads = readCallsOf([&] { table.MemoRead(2, buffer.data(), size); });
                    // A dBASE III memo read in part is still measured to its end mark, block by block.
                    const bool measured = kind == BuilderKind::DBaseIII && password.empty() && wanted < sizes[memo];
                    if (sizes[memo] < 16384 && !measured) {
                        EXPECT_EQ(reads, 1);
                    }
                    buffer.resize(static_cast<std::size_t>(size));
                    EXPECT_EQ(buffer, textOf(std::min(wanted, sizes[memo])));
                }
            }
        }
    }
}

TEST(EncryptedMemo, DataIsEnciphered) {
    // Every kind keeps the head plain; dBASE III adds the length in front.
    for (BuilderKind kind : {BuilderKind::DBaseIII, BuilderKind::DBaseIV, BuilderKind::FoxPro}) {
        TemporaryFolder folder;
        const std::string path = folder.file("secret.dbf");
        buildTable(kind, path, {"Name;C;10;0", "Res;M;10;0"});
        encipherTable(folder.file("SECRET.DBF"), "pw");
        DZO_dBaseFld table(path, "pw", true, false);
        table.BlankRecord();
        // The data begins with the dBASE III end mark and holds a zero byte, so it comes back
        // whole only if the stored length decides where the memo ends.
        const std::vector<std::uint8_t> data = {0x1A, 0x1A, 0, 'a'};
        std::int32_t size = 4;
        const std::int32_t block = table.MemoWrite(2, data.data(), size);
        table.AppendRecord();
        const std::vector<std::uint8_t> file = readFile(table.OpenMemo()->FileName);
        const std::size_t start =
            static_cast<std::size_t>(block) * static_cast<std::size_t>(table.OpenMemo()->BlockSize);
        // The head stays readable: four length bytes for dBASE III, eight bytes of mark or type
        // and length for the others. The enciphered data starts right behind it.
        const std::size_t head = kind == BuilderKind::DBaseIII ? 4 : 8;
        if (kind == BuilderKind::DBaseIII) {
            EXPECT_EQ(byte_order::getLe32(&file[start]), 4u);
        } else {
            EXPECT_EQ(file[start], kind == BuilderKind::DBaseIV ? 0xFF : 0);
        }
        // Each of these two bytes is combined by exclusive or with a password letter that has its
        // position or-ed in: 0x1A ^ 0x70 = 0x6A here, and 0x1A ^ 0x77 = 0x6D for the next.
        EXPECT_EQ(file[start + head], 0x1A ^ ('p' | 0));
        EXPECT_EQ(file[start + head + 1], 0x1A ^ ('w' | 1));
        table.ReadRecord(1);
        std::vector<std::uint8_t> back(8);
        // Asks for more than is stored; the size must come back as 4.
        std::int32_t got = 8;
        table.MemoRead(2, back.data(), got);
        back.resize(static_cast<std::size_t>(got));
        EXPECT_EQ(back, data);
    }
}

TEST(DamagedMemo, EngineErrorsOnly) {
    struct Damage {
        const char* what;
        BuilderKind kind;
        std::function<void(std::vector<std::uint8_t>&)> apply;
        // The block the field is made to point at before the read. With 0 the read is skipped and
        // only the write meets the damage.
        std::int32_t blockInField;
    };
    const std::vector<Damage> damages = {
        {"dBASE IV head without FF FF", BuilderKind::DBaseIV, [](auto& m) { m[512] = 0; }, 1},
        {"dBASE IV length past the end", BuilderKind::DBaseIV, [](auto& m) { byte_order::putLe32(&m[516], 100000); },
         1},
        {"dBASE IV block size 0", BuilderKind::DBaseIV, [](auto& m) { byte_order::putLe32(&m[20], 0); }, 1},
        {"dBASE IV free chain in a cycle", BuilderKind::DBaseIV,
         [](auto& m) {
             // The chain starts at block 2, which names itself as the next one and has a run of 0
             // blocks. No memo fits there and the chain never ends, so the walk itself has to
             // notice the cycle.
             byte_order::putLe32(&m[0], 2);
             byte_order::putLe32(&m[1024], 2);
             byte_order::putLe32(&m[1028], 0);
         },
         0},
        {"FoxPro type 7", BuilderKind::FoxPro, [](auto& m) { m[515] = 7; }, 8},
        {"FoxPro length past the end", BuilderKind::FoxPro, [](auto& m) { m[516] = 0x7F; }, 8},
        {"FoxPro next free block far beyond the end", BuilderKind::FoxPro, [](auto& m) { m[0] = 0x70; }, 0},
        {"FoxPro next free block 0", BuilderKind::FoxPro, [](auto& m) { byte_order::putBe32(&m[0], 0); }, 0},
        {"FoxPro block size 0", BuilderKind::FoxPro, [](auto& m) { m[6] = m[7] = 0; }, 8},
        {"block far beyond the file", BuilderKind::DBaseIV, [](auto&) {}, 0x7FFFFFF0},
        {"block beyond the file", BuilderKind::DBaseIII, [](auto&) {}, 9},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        TemporaryFolder folder;
        std::string memoPath;
        {
            MemoTable memo(folder, damage.kind);
            memo.write(std::vector<std::uint8_t>(600, 'm'));
            memo.write(std::vector<std::uint8_t>(1200, 'n'));
            memo.table->WriteRecord(1);
            memoPath = memo.table->OpenMemo()->FileName;
        }
        std::vector<std::uint8_t> file = readFile(memoPath);
        // Makes sure that the offsets changed by the damages exist, the highest being the four
        // bytes at 1028.
        file.resize(std::max<std::size_t>(file.size(), 2048));
        damage.apply(file);
        writeFile(memoPath, file);
        // A new table object has to take the header and blocks from the damaged file, not from
        // what the first one knew.
        DZO_dBaseFld table(folder.file("memo.dbf"), "", true, false);
        table.ReadRecord(1);
        // An error in the read ends the action before the write, so the message comes from
        // whichever of the two meets the damage first.
        const std::string message = errorOf([&] {
            if (damage.blockInField != 0) {
                table.NumberPut(2, damage.blockInField);
                std::vector<std::uint8_t> buffer(4096);
                std::int32_t size = 4096;
                table.MemoRead(2, buffer.data(), size);
            }
            table.NumberPut(2, 0);
            std::vector<std::uint8_t> data(700, 'w');
            std::int32_t size = 700;
            table.MemoWrite(2, data.data(), size);
        });
        EXPECT_EQ(message.rfind("dBase memo record has format error - ", 0), 0u) << message;
        // A damaged block number must not be used as a place to write: block 0x70000000 of 64
        // bytes would stretch the file enormously. Staying within 1 MiB shows that this did not
        // happen.
        EXPECT_LE(std::filesystem::file_size(memoPath), 1u << 20);
    }
}

TEST(DamagedMemo, LengthPastTheEndIsRefusedWhateverTheSizeRead) {
    // A read of a few bytes sees less than the head claims, one of many bytes comes back short.
    struct Kind {
        BuilderKind kind;
        const char* password;
        std::function<void(std::uint8_t*)> claimLength;  // at the memo's first byte
    };
    // The length sits behind the first four bytes of the head in dBASE IV and FoxPro, and at the
    // very start in an enciphered dBASE III memo. A plain dBASE III memo stores no length, so it
    // has no case here.
    const std::vector<Kind> kinds = {
        {BuilderKind::DBaseIV, "", [](std::uint8_t* m) { byte_order::putLe32(m + 4, 100000); }},
        {BuilderKind::FoxPro, "", [](std::uint8_t* m) { byte_order::putBe32(m + 4, 100000); }},
        {BuilderKind::DBaseIII, "pw", [](std::uint8_t* m) { byte_order::putLe32(m, 100000); }},
    };
    for (const Kind& kind : kinds) {
        // For 1 byte the data asked for is all there, so only comparing the claimed 100000 with
        // the file can reveal the error. 4096 and 70000 ask for more than the 600 bytes written.
        for (std::int32_t wanted : {1, 4096, 70000}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(kind.kind)) + ", " + std::to_string(wanted) + " asked");
            TemporaryFolder folder;
            buildTable(kind.kind, folder.file("memo.dbf"), {"Name;C;10;0", "Res;M;10;0"});
            if (*kind.password != 0) encipherTable(folder.file("MEMO.DBF"), kind.password);
            DZO_dBaseFld table(folder.file("memo.dbf"), kind.password, true, false);
            table.BlankRecord();
            const std::vector<std::uint8_t> data = textOf(600);
            std::int32_t size = 600;
            const std::int32_t block = table.MemoWrite(2, data.data(), size);
            table.AppendRecord();
            DZobjMemo* memo = table.OpenMemo();
            std::vector<std::uint8_t> file = readFile(memo->FileName);
            // The block number times the block size is the offset of the memo's first byte, where
            // its head starts.
            kind.claimLength(&file[static_cast<std::size_t>(block * memo->BlockSize)]);
            writeFile(memo->FileName, file);
            std::vector<std::uint8_t> buffer(static_cast<std::size_t>(wanted));
            size = wanted;
            const std::string message = errorOf([&] { table.MemoRead(2, buffer.data(), size); });
            EXPECT_EQ(message.rfind("dBase memo record has format error - ", 0), 0u) << message;
        }
    }
}

// A writer of a shared table killed before any write of a memo allocation (the memo header, the
// memo, the record that points at it, the table header) leaves the memo file writable: another
// program then writes memos and reads every stored one back as it was written.
TEST(MemoFile, AWriterKilledInAMemoAllocationLeavesTheFileWritableForTheOthers) {
    // ID i holds a memo of 300 x i letters, so memos span one block or several.
    const auto memoOf = [](std::int32_t id, char letter) {
        std::vector<std::uint8_t> text(static_cast<std::size_t>(300 * id));
        // Adding at most 19 keeps the text within letters, 'a' to 't' or 'A' to 'T', so the old
        // and new memo of record 1 differ in every byte they share.
        for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<std::uint8_t>(letter + i % 20);
        return text;
    };
    const auto putMemo = [](DZO_dBaseFld& table, const std::vector<std::uint8_t>& text) {
        std::int32_t size = static_cast<std::int32_t>(text.size());
        table.MemoWrite(2, text.data(), size);
    };
    const auto append = [&](DZO_dBaseFld& table, std::int32_t id) {
        // The memo is written before the record that points at it, so a writer killed between the
        // two leaves no record pointing at a memo that was never written.
        table.BlankRecord();
        table.NumberPut(1, id);
        putMemo(table, memoOf(id, 'a'));
        table.AppendRecord();
    };
    struct Operation {
        const char* what;
        std::function<void(DZO_dBaseFld&)> run;
        // The memo of record 1 when the operation has been stored.
        char recordOneLetter;
    };
    const std::vector<Operation> operations = {
        {"a new record with its memo", [&](DZO_dBaseFld& table) { append(table, 4); }, 'a'},
        {"a memo rewritten longer, which moves to the end",
         [&](DZO_dBaseFld& table) {
             // The memo of 300 bytes becomes one of 1500, which does not fit into its old blocks.
             table.ReadRecord(1);
             putMemo(table, memoOf(5, 'A'));
             table.WriteRecord(1);
         },
         'A'},
    };
    const std::vector<std::pair<BuilderKind, const char*>> kinds = {
        {BuilderKind::DBaseIII, "dBASE III"}, {BuilderKind::DBaseIV, "dBASE IV"}, {BuilderKind::FoxPro, "FoxPro"}};
    for (const auto& [kind, kindName] : kinds) {
        for (const Operation& operation : operations) {
            bool ended = false;
            // Each round starts from new files and kills the writer one write later. The loop ends
            // when the operation finishes before the chosen write is reached; the bound keeps it
            // from running forever.
            for (int point = 1; !ended && point < 20; ++point) {
                SCOPED_TRACE(std::string(kindName) + ", " + operation.what + ", killed at write " +
                             std::to_string(point));
                TemporaryFolder folder;
                const std::string path = folder.file("memo.dbf");
                buildTable(kind, path, {"ID;N;4;0", "Res;M;10;0"});
                {
                    DZO_dBaseFld table(path, "", true, true);
                    for (std::int32_t id = 1; id <= 3; ++id) append(table, id);
                }
                // The writer is a process of its own with its own table object, so being killed
                // ends it without any closing work, as a crash would.
                ForkedProcess writer([&](ForkedProcess&) {
                    DZO_dBaseFld table(path, "", true, true);
                    // Armed only after the table is open, so that the count starts with the writes
                    // of the operation.
                    armWriteFault(point, WriteFaultAction::killProcess);
                    operation.run(table);
                    disarmWriteFault();
                });
                // Exit status 0 means the operation ran to its end. The files are opened again
                // only once the writer is gone.
                ended = writer.wait() == 0;
                DZO_dBaseFld table(path, "", true, true);
                const std::string error = errorOf([&] {
                    // IDs 6 to 8 keep clear of 4, which the killed writer may have stored, and of
                    // 5, which marks the longer memo of record 1. Each ID therefore tells which
                    // text to expect.
                    for (std::int32_t id = 6; id <= 8; ++id) append(table, id);
                });
                EXPECT_EQ(error, "(none)");
                for (table.ReadRecord(positioning::first); !table.AtEOF; table.ReadRecord(positioning::next)) {
                    const auto id = static_cast<std::int32_t>(table.NumberGet(1));
                    // The longest memo is that of ID 8, 2400 bytes, so none is cut by this buffer.
                    std::vector<std::uint8_t> text(4096);
                    std::int32_t size = 4096;
                    table.MemoRead(2, text.data(), size);
                    text.resize(static_cast<std::size_t>(size));
                    // Record 1 holds its memo of before or after the operation, whole.
                    if (id == 1 && text != memoOf(1, 'a')) {
                        EXPECT_EQ(text, memoOf(5, operation.recordOneLetter)) << "record 1";
                    } else if (id != 1) {
                        EXPECT_EQ(text, memoOf(id, 'a')) << "record " << id;
                    }
                }
            }
            // Still being killed at the last point tried would mean that later writes were never
            // tested, so that counts as a failure.
            EXPECT_TRUE(ended);
        }
    }
}

TEST(MemoFile, MissingFileIsReported) {
    TemporaryFolder folder;
    const std::string path = folder.file("gone.dbf");
    buildTable(BuilderKind::DBaseIV, path, {"Res;M;10;0"});
    std::filesystem::remove(folder.file("GONE.DBT"));
    // Opening the table succeeds without its memo file; the error is expected only from OpenMemo.
    DZO_dBaseFld table(path, "", true, false);
    EXPECT_EQ(errorOf([&] { table.OpenMemo(); }).rfind("File not found - ", 0), 0u);
}

// Another holder locks a single byte of the memo file, and whether the write gets through shows
// which bytes each protocol locks.
TEST(MemoFile, WriteWaitsForTheLockRegionOfItsProtocol) {
    TemporaryFolder folder;
    const std::string path = folder.file("lock.dbf");
    buildTable(BuilderKind::DBaseIV, path, {"Res;M;10;0"});
    DZO_dBaseFld table(path, "", true, true);
    table.BlankRecord();
    table.AppendRecord();
    const std::string memoPath = table.OpenMemo()->FileName;
    const auto write = [&] {
        std::vector<std::uint8_t> data(10, 'x');
        std::int32_t size = 10;
        return errorOf([&] { table.MemoWrite(1, data.data(), size); });
    };
    struct Case {
        TdzLokProtocol protocol;
        std::uint32_t heldByte;
        bool blocks;
    };
    // All cases run on one table and their order matters, as the unknown protocol builds on
    // DB4Lock before it. DB4Lock covers two bytes, 0xEFFFFFFE and 0xEFFFFFFF; a neighbouring byte
    // that does not block shows where a region ends.
    const std::vector<Case> cases = {
        {TdzLokProtocol::Default, 0x7FFFFFFDu, true},
        {TdzLokProtocol::Default, 0x7FFFFFFEu, false},
        {TdzLokProtocol::DB4Lock, 0xEFFFFFFEu, true},
        {TdzLokProtocol::DB4Lock, 0xEFFFFFFFu, true},
        {TdzLokProtocol::DB4Lock, 0xEFFFFFFDu, false},
        // an unknown protocol keeps the offset of the one before, locked one byte wide
        {static_cast<TdzLokProtocol>(7), 0xEFFFFFFFu, false},
        {static_cast<TdzLokProtocol>(7), 0xEFFFFFFEu, true},
        {TdzLokProtocol::ClipLock, 1000000000u, true},
        {TdzLokProtocol::ClipLock, 999999999u, false},
        {TdzLokProtocol::FoxLock, 0x7FFFFFFDu, true},
    };
    // Shortens the wait for a lock to 300 ms, since every blocked case uses all of it.
    const LockBudgetScope shortWait(std::chrono::milliseconds(300));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heldByte);
        table.SetLockProtocol(static_cast<std::uint8_t>(c.protocol));
        // Lives for one round only, so its lock is gone before the next case begins.
        LockHolder other(memoPath, c.heldByte, 1);
        const auto before = std::chrono::steady_clock::now();
        const std::string message = write();
        const auto waited = std::chrono::steady_clock::now() - before;
        if (c.blocks) {
            // the whole budget
            EXPECT_EQ(message, "Record locked by another user - " + memoPath);
            EXPECT_GE(waited, std::chrono::milliseconds(300));
        } else {
            EXPECT_EQ(message, "(none)");
        }
    }
    // Neither the writes that succeeded nor those that gave up may leave a lock behind.
    EXPECT_TRUE(locksSeen(memoPath).empty());
}

}  // namespace
