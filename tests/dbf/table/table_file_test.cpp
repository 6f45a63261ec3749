// The table file: record counts, positioning, appends and writes, record events, passwords, locks
// and the headers and kinds it refuses.
#include "dbf/base/byte_order.h"
#include "dbf/base/engine_errors.h"
#include "dbf/table/field_layer.h"
#include "dbf/table/password_cipher.h"
#include "tests/dbf/table/table_test_support.h"
#include "tests/support/forked_process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <stdexcept>

using namespace table_test;
using testing_support::ForkedProcess;

namespace {

constexpr std::int32_t recordLength = 6;  // deletion flag and one C field of 5

// A table of one C(5) field holding the records "R1", "R2", ...
std::string tableWith(const TemporaryFolder& folder, int records, const std::string& name = "t.dbf") {
    const std::string path = folder.file(name);
    buildTable(BuilderKind::DBaseIII, path, {"Name;C;5;0"});
    DZO_dBaseFld table(path, "", true, false);
    for (int i = 1; i <= records; ++i) {
        table.BlankRecord();
        table.StringPut(1, "R" + std::to_string(i));
        table.AppendRecord();
    }
    // The engine's own spelling of the name is returned, since the files are created in upper case
    // and the messages quote that form.
    return table.FileName;
}

// The field is padded to its five characters, so "R1   " is compared as "R1".
std::string current(DZO_dBaseFld& table) {
    std::string text = table.StringGet(1);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

TEST(TableFile, CountComesFromTheFileSize) {
    TemporaryFolder folder;
    const std::string path = tableWith(folder, 3);
    std::vector<std::uint8_t> bytes = readFile(path);
    // The header now claims 10 records, while the file holds a 65-byte header, 18 bytes of records
    // and 3 stray bytes: 21 / 6 gives 3 whole records, and the rest is ignored.
    byte_order::putLe32(&bytes[4], 10);
    bytes.pop_back();                            // end-of-file byte
    bytes.insert(bytes.end(), {' ', 'X', 'X'});  // half a record
    writeFile(path, bytes);
    DZO_dBaseFld table(path, "", false, false);
    EXPECT_EQ(table.RecordCount, 3);
    table.ReadRecord(positioning::last);
    EXPECT_EQ(current(table), "R3");
}

// A power cut in the append of R3 kept its second page and lost its first: the record starts with
// the end mark it was written over. A password whose first letter enciphers a deletion flag into
// that mark leaves a whole record that starts so.
TEST(TableFile, AnAppendTornByAPowerCutIsNoRecord) {
    struct Case {
        const char* password;
        bool readWrite;
        std::int32_t records;
    };
    // The two results differ by the password: with ":ey" a third record that starts with 0x1A is
    // real, in the other cases it is torn. Read-only opening must reach the same count without
    // touching the file.
    for (const Case c : {Case{"", true, 2}, Case{"", false, 2}, Case{"Key", true, 2}, Case{":ey", true, 3}}) {
        SCOPED_TRACE(std::string(c.password) + (c.readWrite ? " read-write" : " read-only"));
        TemporaryFolder folder;
        const std::string path = tableWith(folder, 3);
        if (*c.password != 0) encipherTable(path, c.password);
        std::vector<std::uint8_t> bytes = readFile(path);
        // Counted from the end: one byte for the end mark and six for the record lead to the
        // deletion flag of R3.
        const std::size_t third = bytes.size() - 1 - recordLength;
        if (c.records == 2) bytes[third] = 0x1A;
        // For ":ey" nothing was patched: the blank deletion flag 0x20 enciphered with ':' (0x3A)
        // at position 0 is 0x1A.
        EXPECT_EQ(bytes[third], 0x1A);
        writeFile(path, bytes);
        {
            // The inner scope closes the table before the file is read again below.
            DZO_dBaseFld table(path, c.password, c.readWrite, false);
            EXPECT_EQ(table.RecordCount, c.records);
            table.ReadRecord(positioning::last);
            EXPECT_EQ(current(table), "R" + std::to_string(c.records));
        }
        const std::vector<std::uint8_t> after = readFile(path);
        if (c.readWrite && c.records == 2) {
            // Cut off, with the end mark after the last whole record.
            EXPECT_EQ(after.size(), third + 1);
            EXPECT_EQ(after.back(), 0x1A);
        } else {
            // A read-only opening, or a third record that counts, leaves each byte as it was.
            EXPECT_EQ(after, bytes);
        }
    }
}

TEST(TableFile, PositioningCodes) {
    TemporaryFolder folder;
    DZO_dBaseFld table(tableWith(folder, 3), "", false, false);
    EXPECT_EQ(table.CurrentRecNo, 0);
    EXPECT_TRUE(table.AtBOF);
    // No current record to read again: the header is no record.
    table.ReadRecord(positioning::current);
    EXPECT_EQ(table.CurrentRecNo, 0);
    EXPECT_TRUE(table.AtBOF);
    table.ReadRecord(positioning::first);
    EXPECT_EQ(current(table), "R1");
    // Moving before the first record raises the flag but keeps record 1 and its contents current;
    // moving past the last one below does the same with AtEOF.
    table.ReadRecord(positioning::prior);
    EXPECT_TRUE(table.AtBOF);
    EXPECT_EQ(table.CurrentRecNo, 1);
    EXPECT_EQ(current(table), "R1");
    table.ReadRecord(positioning::next);
    EXPECT_EQ(current(table), "R2");
    table.ReadRecord(positioning::current);
    EXPECT_EQ(current(table), "R2");
    table.ReadRecord(positioning::last);
    EXPECT_EQ(current(table), "R3");
    table.ReadRecord(positioning::next);
    EXPECT_TRUE(table.AtEOF);
    EXPECT_EQ(table.CurrentRecNo, 3);
    table.ReadRecord(2);
    EXPECT_EQ(current(table), "R2");
    EXPECT_FALSE(table.AtEOF);
    // One past the last record is still accepted and answers with AtEOF; from RecordCount + 2 on
    // the request is an error.
    table.ReadRecord(4);
    EXPECT_TRUE(table.AtEOF);
    const std::string beyond = "dBase record request beyond EOF - " + table.FileName;
    EXPECT_EQ(errorOf([&] { table.ReadRecord(5); }), beyond);
    // -6 is neither a record number nor one of the codes -5 to -1, and gets the same message as a
    // number that is too high.
    EXPECT_EQ(errorOf([&] { table.ReadRecord(-6); }), beyond);
}

TEST(TableFile, EmptyTableIsAtBothEnds) {
    TemporaryFolder folder;
    DZO_dBaseFld table(tableWith(folder, 0), "", false, false);
    // With no records, numbers such as 1 and 7 do not raise the error for reading beyond the end;
    // they set both flags like the codes do.
    for (std::int32_t code : {-5, -4, -3, -2, -1, 1, 7}) {
        table.ReadRecord(code);
        EXPECT_TRUE(table.AtEOF && table.AtBOF) << code;
        EXPECT_EQ(table.CurrentRecNo, 0) << code;
    }
}

TEST(TableFile, AppendWritesRecordEndOfFileAndHeader) {
    TemporaryFolder folder;
    const std::string path = tableWith(folder, 2);
    {
        // The scope ends before the file is read, so the checks see what is left on disk after the
        // table is closed.
        DZO_dBaseFld table(path, "", true, true);
        table.SetUserID(77);
        table.BlankRecord();
        table.StringPut(1, "NEW");
        table.AppendRecord();
        EXPECT_EQ(table.CurrentRecNo, 3);
    }
    const std::vector<std::uint8_t> bytes = readFile(path);
    const std::int32_t headerLength = byte_order::getLe16(&bytes[8]);
    // The size is asserted before any byte is indexed: 65 + 3 * 6 + 1 = 84. The new record must
    // have replaced the old end mark, with a new one behind it.
    ASSERT_EQ(bytes.size(), static_cast<std::size_t>(headerLength + 3 * recordLength + 1));
    const auto at = bytes.begin() + headerLength + 2 * recordLength;
    EXPECT_EQ(std::string(at, at + recordLength), " NEW  ");
    EXPECT_EQ(bytes.back(), 0x1A);
    EXPECT_EQ(byte_order::getLe32(&bytes[4]), 3u);
    EXPECT_EQ(byte_order::getLe32(&bytes[20]), 77u);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    EXPECT_EQ(bytes[1], (local.tm_year + 1900) % 100);
    EXPECT_EQ(bytes[2], local.tm_mon + 1);
    EXPECT_EQ(bytes[3], local.tm_mday);
    // ((hour x 64 + minute) x 64 + second) x 1024 + millisecond
    const std::uint32_t stamp = byte_order::getLe32(&bytes[16]);
    EXPECT_LT(stamp % 1024, 1000u);
    EXPECT_EQ(stamp / 1024 / 64 / 64, static_cast<std::uint32_t>(local.tm_hour));
}

TEST(TableFile, WritesOutsideTheTableAppend) {
    TemporaryFolder folder;
    DZO_dBaseFld table(tableWith(folder, 2), "", true, false);
    table.BlankRecord();
    table.StringPut(1, "ZERO");
    // Neither number 0 nor one far beyond the end leaves a gap: the record goes directly behind
    // the last one. With 3 records the second write asks for number 8 and becomes record 4.
    table.WriteRecord(0);
    table.StringPut(1, "FAR");
    table.WriteRecord(table.RecordCount + 5);
    EXPECT_EQ(table.RecordCount, 4);
    table.ReadRecord(3);
    EXPECT_EQ(current(table), "ZERO");
    table.ReadRecord(4);
    EXPECT_EQ(current(table), "FAR");
    table.StringPut(1, "R2B");
    // A number inside the table overwrites in place, so the count stays 4.
    table.WriteRecord(2);
    table.ReadRecord(2);
    EXPECT_EQ(current(table), "R2B");
    EXPECT_EQ(table.RecordCount, 4);
}

// A caller that lends its own record image (the data set does) keeps what lies behind the record:
// the end-of-file byte goes into the file only, plain or enciphered.
TEST(TableFile, LentRecordImageIsNotWrittenBehindTheRecord) {
    for (const std::string password : {"", "Key"}) {
        SCOPED_TRACE(password);
        TemporaryFolder folder;
        const std::string path = tableWith(folder, 2);
        if (!password.empty()) encipherTable(path, password);
        DZO_dBaseFld table(path, password, true, false);
        // The four bytes of 0x77 behind the record are a guard; an end mark placed in the image
        // before writing would change the first of them.
        std::vector<std::uint8_t> image(recordLength + 4, 0x77);
        table.RecordBuffer = image.data();
        table.ReadRecord(1);
        table.StringPut(1, "EDIT");
        table.WriteRecord(1);
        table.StringPut(1, "ADDED");
        table.AppendRecord();
        EXPECT_EQ(std::vector<std::uint8_t>(image.begin() + recordLength, image.end()),
                  std::vector<std::uint8_t>(4, 0x77));
        // The table must get its own buffer back before the scope ends: image is declared later,
        // so it is destroyed first and the table would be left with a dangling pointer.
        table.RecordBuffer = table.OwnRecordBuffer;
        table.ReadRecord(1);
        EXPECT_EQ(current(table), "EDIT");
        table.ReadRecord(3);
        EXPECT_EQ(current(table), "ADDED");
        EXPECT_EQ(readFile(table.FileName).back(), 0x1A);
    }
}

// Notes each event as "event:value" and then leaves the answer to the base class, so the table
// behaves as without it. Events raised while the base constructor runs do not arrive here, because
// virtual calls do not reach a derived class before its own part is built; the list therefore
// starts with the first read.
class EventTable : public DZO_dBaseFld {
public:
    using DZO_dBaseFld::DZO_dBaseFld;
    bool RecordEvent(std::uint8_t event, std::int32_t value) override {
        events.push_back(std::to_string(event) + ":" + std::to_string(value));
        return DZO_dBaseFld::RecordEvent(event, value);
    }
    std::vector<std::string> events;
};

TEST(TableFile, RecordEventsInOrder) {
    TemporaryFolder folder;
    EventTable table(tableWith(folder, 2), "", true, false);
    table.ReadRecord(positioning::last);
    table.StringPut(1, "X");
    table.WriteRecord(2);
    table.BlankRecord();
    table.AppendRecord();
    table.WriteRecord(0);
    table.FlushFile();
    // A read reports the requested code first (4:-4) and the record it reached afterwards (6:2).
    // Storing a field gives 1:1, and writing record 2 gives 5:2 and 7:2. Writing record 0 shows
    // 5:0 twice because it passes on to the append, which reports its own. The table holds 4
    // records when the flush reports 8:4.
    EXPECT_EQ(table.events, (std::vector<std::string>{"4:-4", "6:2", "1:1", "5:2", "7:2", "0:0", "5:0", "7:0", "5:0",
                                                      "5:0", "7:0", "8:4"}));
    // The plain-reads mode lasts for one read and falls back to normal, while the password-change
    // mode stays until it is set otherwise.
    table.TableMode = table_mode::plainReads;
    table.ReadRecord(1);
    EXPECT_EQ(table.TableMode, table_mode::normal);
    table.TableMode = table_mode::passwordChange;
    table.ReadRecord(1);
    EXPECT_EQ(table.TableMode, table_mode::passwordChange);
}

TEST(TableFile, RefusesKindsItDoesNotOpen) {
    for (const char* name : {"from-ruby-dbf/dbase_02.dbf", "from-ruby-dbf/dbase_31.dbf", "from-ruby-dbf/dbase_32.dbf",
                             "from-ruby-dbf/dbase_8c.dbf"}) {
        const std::string path = fixturePath(name);
        const std::string message = errorOf([&] { DZO_dBaseFld table(path, "", false, false); });
        // rfind from position 0 can match at the very start alone, so this asks whether the
        // message begins with the text; the file name behind it is left open.
        EXPECT_EQ(message.rfind("dBase DBF file header invalid - ", 0), 0u) << name << ": " << message;
    }
}

TEST(TableFile, DamagedHeadersAreRefused) {
    TemporaryFolder folder;
    const std::string good = tableWith(folder, 2, "good.dbf");
    const std::vector<std::uint8_t> original = readFile(good);
    struct Damage {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> apply;
    };
    // Each change breaks one rule of the header. The intact table has a 65-byte header, 6-byte
    // records and 78 bytes in all, so a field of 200, or of 3 * 256 + 5 = 773 through the high
    // byte, exceeds the record, and a header of 4000 exceeds the file. Cutting at 40 ends inside
    // the first descriptor, cutting at 20 inside the fixed 32 bytes.
    const std::vector<Damage> damages = {
        {"header length below its own parts", [](auto& b) { byte_order::putLe16(&b[8], 20); }},
        {"record length 0", [](auto& b) { byte_order::putLe16(&b[10], 0); }},
        {"field longer than the record", [](auto& b) { b[32 + 16] = 200; }},
        {"C field long through its high byte", [](auto& b) { b[32 + 17] = 3; }},
        {"header longer than the file", [](auto& b) { byte_order::putLe16(&b[8], 4000); }},
        {"cut inside the descriptors", [](auto& b) { b.resize(40); }},
        {"cut inside the header", [](auto& b) { b.resize(20); }},
        {"unknown version", [](auto& b) { b[0] = 0x04; }},
    };
    for (const Damage& damage : damages) {
        // Each damage starts from the intact bytes, so the changes do not add up.
        std::vector<std::uint8_t> bytes = original;
        damage.apply(bytes);
        const std::string path = folder.file("bad.dbf");
        writeFile(path, bytes);
        const std::string message = errorOf([&] {
            DZO_dBaseFld table(path, "", false, false);
            // The read is part of the checked call, so the refusal may come at opening or at the
            // first read.
            table.ReadRecord(positioning::first);
        });
        EXPECT_EQ(message.rfind("dBase DBF file header invalid - ", 0), 0u) << damage.what << ": " << message;
    }
}

TEST(TableFile, FieldListEndsAtTheTerminator) {
    TemporaryFolder folder;
    const std::string path = tableWith(folder, 2);
    std::vector<std::uint8_t> bytes = readFile(path);
    const std::int32_t headerLength = byte_order::getLe16(&bytes[8]);
    // As some writers leave it: 263 more header bytes behind the terminator.
    bytes.insert(bytes.begin() + headerLength, 263, 0);
    // The header grows from 65 to 328 bytes. Taken from that length, (328 - 33) / 32 would give 9
    // fields, so the count has to come from the terminator, while the records are still found
    // through the length.
    byte_order::putLe16(&bytes[8], static_cast<std::uint16_t>(headerLength + 263));
    writeFile(path, bytes);
    DZO_dBaseFld table(path, "", false, false);
    EXPECT_EQ(table.FieldCount, 1);
    EXPECT_EQ(table.RecordCount, 2);
    table.ReadRecord(2);
    EXPECT_EQ(current(table), "R2");
}

TEST(TableFile, RefusesFilesBeyondTwoGigabytes) {
    TemporaryFolder folder;
    const std::string path = tableWith(folder, 1);
    // 0x80000000 is one more than the largest signed 32-bit number. The file is stretched without
    // writing its contents.
    std::filesystem::resize_file(path, 0x80000000ull);
    // Its size does not fit the file layer's positions: "File too large".
    const std::string message = errorOf([&] { DZO_dBaseFld table(path, "", false, false); });
    EXPECT_EQ(message, "Dozidor Error 223, SubCode 1105.\r " + path + ">1105");

    // At the largest size an append would end behind it, so it writes nothing.
    std::filesystem::resize_file(path, 0x7FFFFFFFull);
    DZO_dBaseFld table(path, "", true, false);
    table.BlankRecord();
    EXPECT_EQ(errorOf([&] { table.AppendRecord(); }), "Dozidor Error 223, SubCode 1102.\r " + path + ">1102");
    // The unchanged size shows that the append was refused before any byte went out, and not after
    // part of the record.
    EXPECT_EQ(std::filesystem::file_size(path), 0x7FFFFFFFull);
}

TEST(TableFile, PasswordsAtOpening) {
    TemporaryFolder folder;
    const std::string plain = tableWith(folder, 1, "plain.dbf");
    const std::string secret = tableWith(folder, 2, "secret.dbf");
    encipherTable(secret, "Key");
    // Each of the three mistakes has its own message: no password for an enciphered table, a
    // password for a plain one, and a wrong password.
    EXPECT_EQ(errorOf([&] { DZO_dBaseFld t(secret, "", false, false); }), "No Password for encrypted file " + secret);
    EXPECT_EQ(errorOf([&] { DZO_dBaseFld t(plain, "Key", false, false); }),
              "A Password is included for unencrypted file " + plain);
    EXPECT_EQ(errorOf([&] { DZO_dBaseFld t(secret, "Wrong", false, false); }),
              "Invalid Password for encrypted file " + secret);

    {
        DZO_dBaseFld table(secret, "Key", true, false);
        table.ReadRecord(2);
        EXPECT_EQ(current(table), "R2");
        table.BlankRecord();
        table.StringPut(1, "R3");
        table.AppendRecord();
    }
    const std::vector<std::uint8_t> bytes = readFile(secret);
    EXPECT_EQ(bytes.back(), 0x1A);  // the end-of-file byte stays plain
    std::vector<std::uint8_t> third(bytes.end() - 1 - recordLength, bytes.end() - 1);
    // The record deciphers by itself because the cipher's positions start again at 0 with each
    // record. Counted from the first record it would start at 12, and the mask 0x4B | 12 = 0x4F
    // would differ from 0x4B.
    CryptBuffer("Key", third.data(), third.data(), false, recordLength);
    EXPECT_EQ(std::string(third.begin(), third.end()), " R3   ");
}

TEST(TableFile, LockRegionsOfEachProtocol) {
    TemporaryFolder folder;
    // Twelve records, so that record 10 exists and can be made current.
    const std::string path = tableWith(folder, 12);
    DZO_dBaseFld table(path, "", true, true);
    const auto headerLength = static_cast<std::uint64_t>(table.HeaderLength);
    struct Case {
        TdzLokProtocol protocol;
        std::uint64_t record10;
        std::uint64_t append;
        SeenLock whole;
    };
    // Two protocols lock a record at 0x40000000 plus its place in the file: with a 65-byte header,
    // record 10 starts at 65 + 54 = 119. DB4Lock puts it 11 below its append byte, ClipLock 10
    // above its own. The whole-table range covers the append byte in each case, 0x40000000 +
    // 0x3FFFFFFF - 1 being 0x7FFFFFFE, so a table lock also keeps out appends.
    const std::vector<Case> cases = {
        {TdzLokProtocol::Default,
         0x40000000u + headerLength + 9 * recordLength,
         0x7FFFFFFEu,
         {0x40000000u, 0x40000000u + 0x3FFFFFFFu - 1}},
        {TdzLokProtocol::DB4Lock, 0xEFFFFFF4u, 0xEFFFFFFFu, {0x40000000u, 0x40000000u + 0xB0000000u - 1}},
        {TdzLokProtocol::ClipLock, 1000000010u, 1000000000u, {1000000000u, 1999999999u}},
        {TdzLokProtocol::FoxLock,
         0x40000000u + headerLength + 9 * recordLength,
         0x7FFFFFFEu,
         {0x40000000u, 0x40000000u + 0x3FFFFFFFu - 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.protocol));
        table.SetLockProtocol(static_cast<std::uint8_t>(c.protocol));
        // LockRecord takes no number and locks the current record, so the read has to come first.
        table.ReadRecord(10);
        ASSERT_TRUE(table.LockRecord());
        EXPECT_EQ(locksSeen(path), (std::vector<SeenLock>{{c.record10, c.record10}}));
        // Each lock is released before the next is taken; otherwise locksSeen would list more than
        // the one range compared.
        table.Unlock();
        ASSERT_TRUE(table.LockAppend());
        EXPECT_EQ(locksSeen(path), (std::vector<SeenLock>{{c.append, c.append}}));
        table.Unlock();
        ASSERT_TRUE(table.LockTable());
        EXPECT_EQ(locksSeen(path), (std::vector<SeenLock>{c.whole}));
        table.Unlock();
        EXPECT_TRUE(locksSeen(path).empty());
    }
    // With a number that is none of the protocols above, the lock is refused by the answer false.
    table.SetLockProtocol(7);
    EXPECT_FALSE(table.LockRecord());
}

TEST(TableFile, AppendWaitsForItsLockThenRefuses) {
    TemporaryFolder folder;
    const std::string path = tableWith(folder, 1);
    DZO_dBaseFld table(path, "", true, true);
    {
        // The other holder takes just the append byte of the default protocol, and lets it go at
        // the end of the scope.
        LockHolder other(path, 0x7FFFFFFEu, 1);
        table.BlankRecord();
        table.StringPut(1, "NO");
        EXPECT_EQ(errorOf([&] { table.AppendRecord(); }), "Record locked by another user - " + table.FileName);
    }
    // The refused append has written nothing: the file is still header, one record and end mark,
    // and no lock is left counted.
    EXPECT_EQ(readFile(path).size(), static_cast<std::size_t>(table.HeaderLength + recordLength + 1));
    EXPECT_EQ(table.LockCount, 0);
    // The record image survives the refusal, so the same append can be repeated without filling it
    // again.
    table.AppendRecord();
    EXPECT_EQ(table.RecordCount, 2);
}

TEST(TableFile, AppendUnderTheTableLockKeepsIt) {
    TemporaryFolder folder;
    const std::string path = tableWith(folder, 1);
    DZO_dBaseFld table(path, "", true, true);
    ASSERT_TRUE(table.LockTable());
    table.BlankRecord();
    table.StringPut(1, "IN");
    table.AppendRecord();
    EXPECT_TRUE(table.TableLocked);
    // One lock seen means that the append took none of its own beside the table lock, and did not
    // release the one it found.
    EXPECT_EQ(locksSeen(path).size(), 1u);
    // The header waits for the end of the table lock.
    EXPECT_EQ(byte_order::getLe32(&readFile(path)[4]), 1u);
    // Releasing the table lock is what writes the postponed header, so the count on disk goes from
    // 1 to 2 here.
    table.Unlock();
    EXPECT_FALSE(table.TableLocked);
    EXPECT_TRUE(locksSeen(path).empty());
    EXPECT_EQ(byte_order::getLe32(&readFile(path)[4]), 2u);
}

TEST(TableFile, AReadAfterItsOwnStoreSeesWhatAnotherUserStoredSince) {
    TemporaryFolder folder;
    const std::string path = tableWith(folder, 1);
    // The other user rewrites record 1 with each name it is sent, under the record lock.
    ForkedProcess other([&path](ForkedProcess& self) {
        DZO_dBaseFld table(path, "", true, true);
        for (char turn = self.receive(); turn != 0; turn = self.receive()) {
            table.ReadRecord(1);
            // A failed expectation in the forked process would be noted in its own copy of the
            // test state, so it throws instead.
            if (!table.LockRecord()) throw std::runtime_error("record lock refused");
            table.StringPut(1, std::string("T") + turn);
            table.WriteRecord(1);
            table.Unlock();
            self.send();
        }
    });
    DZO_dBaseFld table(path, "", true, true);
    table.ReadRecord(1);
    // Only a read that the caller allowed to take the stored record and that nothing came before
    // may skip the file; a lock or a refresh ends that allowance.
    struct Case {
        char turn;
        bool allowed;
        std::function<void()> before;
    };
    // Turn 1 reads without the allowance; turns 2 and 3 are given it and then lose it, through a
    // lock and through a header refresh. In each of them the read must go to the file and find the
    // other user's text, not "MINE".
    const std::vector<Case> cases = {
        {'1', false, [] {}},
        {'2', true, [&] { ASSERT_TRUE(table.LockRecord()); }},
        {'3', true, [&] { table.RefreshHeader(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.turn);
        table.StringPut(1, "MINE");
        table.WriteRecord(1);
        other.send(c.turn);
        // Waiting for the answer makes sure that the other store is finished before this side
        // reads.
        ASSERT_EQ(other.receive(), '.');
        if (c.allowed) table.AllowStoredRecordRead();
        c.before();
        table.ReadRecord(positioning::current);
        EXPECT_EQ(current(table), std::string("T") + c.turn);
        // Turn 2 still holds the record lock here; kept any longer, it would make the other
        // process fail to lock the record in turn 3.
        table.Unlock();
    }
}

// Another program keeps its own values in the header bytes this engine never sets (multi-user and
// transaction bytes, the language byte): between our appends and record writes it changes them,
// and they stay as it left them, while the count and the user number are ours.
TEST(TableFile, HeaderBytesThisEngineDoesNotSetStayAsAnotherWriterLeftThem) {
    const std::vector<int> othersBytes = {12, 13, 14, 24, 25, 26, 27, 29, 30, 31};
    // The cast keeps the low byte: for 'a' (97) and offset 12, 303 becomes 47, and for 'b' it is
    // 50. Each turn thus gives a byte a new value, and one written back from an earlier turn is
    // noticed.
    const auto valueAt = [](char turn, int offset) { return static_cast<std::uint8_t>(turn * 3 + offset); };
    TemporaryFolder folder;
    const std::string path = tableWith(folder, 2);
    ForkedProcess other([&](ForkedProcess& self) {
        const int fd = ::open(path.c_str(), O_RDWR);
        for (char turn = self.receive(); turn != 0; turn = self.receive()) {
            for (const int offset : othersBytes) {
                // These bytes are written straight into the file, past the engine, so the table
                // object gets no notice of the change.
                const std::uint8_t value = valueAt(turn, offset);
                if (::pwrite(fd, &value, 1, offset) != 1) throw std::runtime_error("header write refused");
            }
            self.send();
        }
        ::close(fd);
    });
    DZO_dBaseFld table(path, "", true, true);
    table.SetUserID(77);
    const auto append = [&] {
        table.BlankRecord();
        table.StringPut(1, "NEW");
        table.AppendRecord();
    };
    const auto rewrite = [&] {
        table.ReadRecord(1);
        table.StringPut(1, "R1B");
        table.WriteRecord(1);
    };
    struct Case {
        char turn;
        const char* what;
        std::function<void()> write;
    };
    // Appends and record writes follow each other in both orders, because either could write back
    // header bytes remembered from the operation before.
    const std::vector<Case> cases = {
        {'a', "append", append},
        {'b', "second append", append},
        {'c', "record write", rewrite},
        {'d', "append after a record write", append},
        {'e', "record write after an append", rewrite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        other.send(c.turn);
        // The foreign bytes must be on file before our write starts, or the comparison would prove
        // nothing.
        ASSERT_EQ(other.receive(), '.');
        c.write();
        const std::vector<std::uint8_t> bytes = readFile(path);
        for (const int offset : othersBytes) EXPECT_EQ(bytes[offset], valueAt(c.turn, offset)) << "byte " << offset;
        // The count must follow our appends: 2 records at first, 5 after the three appends among
        // the cases.
        EXPECT_EQ(byte_order::getLe32(&bytes[4]), static_cast<std::uint32_t>(table.RecordCount));
        EXPECT_EQ(byte_order::getLe32(&bytes[20]), 77u);
    }
}

TEST(TableFile, DeleteAndRecallNeedACurrentRecord) {
    TemporaryFolder folder;
    DZO_dBaseFld table(tableWith(folder, 1), "", true, false);
    EXPECT_NE(errorOf([&] { table.DeleteRecord(); }), "(none)");
    EXPECT_NE(errorOf([&] { table.UndeleteRecord(); }), "(none)");
    // Writing to record 0 appends, as shown further up, so the count proves that the refused calls
    // did not slip into an append.
    EXPECT_EQ(table.RecordCount, 1);
    table.ReadRecord(1);
    table.DeleteRecord();
    // The record is read again so that the flag comes from the file and not from the image just
    // changed.
    table.ReadRecord(1);
    EXPECT_TRUE(table.IsDeleted());
    table.UndeleteRecord();
    table.ReadRecord(1);
    EXPECT_FALSE(table.IsDeleted());
}

// Shared by the tests that install recordError; each clears it first, so that reports of an
// earlier one do not count.
std::vector<std::string> reportedErrors;

// Unlike RaiseEngineError, this hook returns to the engine, which then has to deal with the
// failure itself.
void recordError(std::int32_t code, std::int32_t subcode, const std::string& information) {
    reportedErrors.push_back(std::to_string(code) + "/" + std::to_string(subcode) + " " + information);
}

TEST(TableFile, DamagedTableIsRefusedEvenWhenTheHookComesBack) {
    TemporaryFolder folder;
    const std::string path = tableWith(folder, 1);
    std::vector<std::uint8_t> bytes = readFile(path);
    // A header length of 20 is less than the 32 fixed bytes, so opening has to refuse the table.
    byte_order::putLe16(&bytes[8], 20);
    writeFile(path, bytes);
    reportedErrors.clear();
    EngineErrorHook = recordError;
    // The hook returns after noting the error, and still the constructor must throw: otherwise the
    // caller would hold a table with an unusable header.
    const std::string message = errorOf([&] { DZO_dBaseFld table(path, "", false, false); });
    // The hook is global, so it is put back before anything is checked; later tests need errors to
    // be raised again.
    EngineErrorHook = RaiseEngineError;
    EXPECT_EQ(message, "dBase DBF file header invalid - " + path);
    EXPECT_EQ(reportedErrors, (std::vector<std::string>{"1001/1204 " + path}));
}

TEST(TableFile, RenameReportsAFailedMemoRename) {
    reportedErrors.clear();
    TemporaryFolder folder;
    const std::string path = folder.file("m.dbf");
    buildTable(BuilderKind::DBaseIV, path, {"Res;M;10;0"});
    // A memo file already under the new name makes the memo's rename fail. The message names the
    // memo file to be moved, M.DBT, not the one in its way.
    writeFile(folder.file("N.DBT"), {1, 2, 3});
    {
        DZO_dBaseFld table(path, "", true, false);
        EXPECT_EQ(errorOf([&] { table.RenameFile(folder.file("N.DBF")); }),
                  "File already exists - " + folder.file("M.DBT"));
    }
    // With a hook that comes back the rename answers its failure.
    buildTable(BuilderKind::DBaseIV, folder.file("q.dbf"), {"Res;M;10;0"});
    writeFile(folder.file("R.DBT"), {1, 2, 3});
    DZO_dBaseFld table(folder.file("Q.DBF"), "", true, false);
    EngineErrorHook = recordError;
    // The same failure with a returning hook: no exception carries it now, so the caller learns of
    // it from the answer false and from the single report.
    const bool renamed = table.RenameFile(folder.file("R.DBF"));
    EngineErrorHook = RaiseEngineError;
    EXPECT_FALSE(renamed);
    EXPECT_EQ(reportedErrors, (std::vector<std::string>{"183/1106 " + folder.file("Q.DBT")}));

    const std::string other = folder.file("o.dbf");
    buildTable(BuilderKind::DBaseIV, other, {"Res;M;10;0"});
    DZO_dBaseFld second(other, "", true, false);
    EXPECT_TRUE(second.RenameFile(folder.file("P.DBF")));
    const std::vector<std::uint8_t> memo = readFile(folder.file("P.DBT"));
    // The memo header carries the table's name in bytes 8 to 15, so a successful rename must
    // rewrite it as well: "P" filled up with zeros.
    EXPECT_EQ(std::string(memo.begin() + 8, memo.begin() + 16), std::string("P\0\0\0\0\0\0\0", 8));
}

}  // namespace
