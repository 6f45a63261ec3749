// Appends 100,000 examinations with a 990-byte binary memo each to the examination table, shared and
// locked: through the data set in the examination programs' order (the memo first, the record posted
// once), and through the open-table handler with the memo first and one append, and appending first
// and rewriting. Beside them Perl XBase and python3-dbf write the same records, each timing its own
// loop, and the floor F2 makes the protocol's system calls alone. A fiftieth of the records then go
// through the programs' own write, each on the disk when it returns. Then reads every record back,
// all fields by name and the memo, beside the peers' reads in their own loops and the bare read
// floor. Goals: the data set at 0.6 of F2 and 1.5 times Perl XBase or better, the handler at 0.75 of
// F2; the read within a small factor of the bare floor.
#include "bench/bench_support.h"
#include "dbf/base/byte_order.h"
#include "dbf/dataset/dozidor_data_set.h"
#include "dbf/handler/open_table_handler.h"
#include "dbf/table/field_layer.h"
#include "dbf/table/table_builder.h"
#include "examwindow/examination_table.h"
#include "tests/dbf/dataset/data_set_test_support.h"
#include "tests/dbf/table/table_test_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace data_set_test;
using namespace std::string_literals;
using namespace table_test;

namespace {

constexpr std::int32_t memoSize = 990;

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The product is cut to a byte, so the values run through all 256: i = 37 gives 259, stored as 3.
// Zero bytes occur, and at i = 150 so does 0x1A, which ends a text memo in dBASE III files. The
// memo therefore has to be stored by its length.
std::vector<std::uint8_t> memoBytes() {
    std::vector<std::uint8_t> memo(memoSize);
    for (std::int32_t i = 0; i < memoSize; ++i) memo[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 7);
    return memo;
}

// One examination's fields as the examination programs fill them; the memo comes separately.
void putExamination(DZO_dBaseFld& table, int i) {
    table.BlankRecord();
    table.PutTextByName("Name", "Patient " + std::to_string(i));
    table.PutTextByName("Age", "42");
    table.LogicPutByName("Sex", true);
    table.PutTextByName("Diagn", "diagnosis");
    table.PutTextByName("MDate", "2026.03.15");
    table.PutTextByName("MTime", "10:20:30");
    table.NumberPutByName("Fon", 5);
    table.NumberPutByName("Point", 1);
    table.NumberPutByName("PAmpl", 3);
    table.NumberPutByName("Ampl", 7);
    table.LogicPutByName("Sound", true);
}

// As the examination programs write one, but in bulk and not through to the disk: append (the
// insert state), the fields, the memo, post: the record is written once.
double dataSetWrite(const DataSetFolder& folder, const std::string& tableName, int records) {
    const std::vector<std::uint8_t> memo = memoBytes();
    const auto start = std::chrono::steady_clock::now();
    const std::unique_ptr<TDozidorDataSet> table = folder.dataSet(tableName);
    table->Exclusive = false;
    table->SetLockProtocol(TdzLokProtocol::Default);
    table->SetUseDeleted(false);
    table->Open();
    const std::vector<Variant> fields = {
        "42"s, true,           false,           "diagnosis"s,    "2026.03.15"s,   "10:20:30"s,
        false, false,          std::int32_t(5), std::int32_t(1), std::int32_t(3), std::int32_t(7),
        true,  std::int32_t(0)};
    for (int i = 0; i < records; ++i) {
        table->Append();
        table->Fields(0).SetValue("Patient " + std::to_string(i));
        for (std::size_t f = 0; f < fields.size(); ++f) table->Fields(int(f) + 1).SetValue(fields[f]);
        std::int32_t size = memoSize;
        table->WriteMemo("Res", memo.data(), size);
        table->Post();
    }
    table->Close();
    return seconds(start);
}

// The programs' own write of an examination, each on the disk when it returns: the table opened,
// the memo first, the record appended once, written through, the table closed.
double durableWrite(const DataSetFolder& folder, const std::string& tableName, int records) {
    const std::vector<std::uint8_t> memo = memoBytes();
    const std::string results(memo.begin(), memo.end());
    const std::unique_ptr<TDozidorDataSet> table = folder.dataSet(tableName);
    table->Exclusive = false;
    table->SetLockProtocol(TdzLokProtocol::Default);
    table->SetUseDeleted(false);
    table->WriteThrough = true;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < records; ++i) {
        examination_table::storeExamination(
            *table,
            {"Patient " + std::to_string(i), "42"s, true, false, "diagnosis"s, "2026.03.15"s, "10:20:30"s, false, false,
             std::int32_t(5), std::int32_t(1), std::int32_t(3), std::int32_t(7), true, std::int32_t(0)},
            results);
    }
    return seconds(start);
}

// Through the open-table handler, the memo first: the record is then appended once, with its block.
double handlerWrite(const std::string& path, int records) {
    const std::vector<std::uint8_t> memo = memoBytes();
    const auto start = std::chrono::steady_clock::now();
    DZO_dBHandler table(path, "", true, true);
    for (int i = 0; i < records; ++i) {
        putExamination(table, i);
        std::int32_t size = memoSize;
        table.MemoWriteByName("Res", memo.data(), size);
        table.AppendRecord();
    }
    return seconds(start);
}

// Through the handler in the data set's order: append, lock the record, write the memo, write the
// record again, unlock.
double handlerRewrite(const std::string& path, int records) {
    const std::vector<std::uint8_t> memo = memoBytes();
    const auto start = std::chrono::steady_clock::now();
    DZO_dBHandler table(path, "", true, true);
    for (int i = 0; i < records; ++i) {
        putExamination(table, i);
        table.AppendRecord();
        if (!table.LockRecord()) throw std::runtime_error("record lock refused");
        std::int32_t size = memoSize;
        table.MemoWriteByName("Res", memo.data(), size);
        table.WriteRecord(table.CurrentRecNo);
        table.Unlock();
    }
    return seconds(start);
}

void setLock(int fd, short type, off_t start, off_t length) {
    struct flock region {};
    region.l_type = type;
    region.l_whence = SEEK_SET;
    region.l_start = start;
    region.l_len = length;
    if (::fcntl(fd, F_OFD_SETLK, &region) != 0) throw std::runtime_error("floor: lock refused");
}

off_t sizeOf(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) throw std::runtime_error("floor: fstat failed");
    return status.st_size;
}

void transfer(ssize_t done, std::size_t count) {
    if (done != static_cast<ssize_t>(count)) throw std::runtime_error("floor: short transfer");
}

// F2, the floor: a bare loop of the system calls the sharing protocol needs per record, on a table
// and dBASE IV memo file of the same layout. The memo: its lock, the header's first free block, the
// file size (where the chain ends), the header's new first free block, the memo's blocks, unlock. The
// record: the append lock, the count from the file size, the record with the end-of-file byte behind
// it, the header with the new count, unlock. Eleven calls. Appended first, as the programs do, the
// record then takes six more: the edit's record lock and read, the record written again, the count
// from the file size, the header, unlock.
double floorWrite(const std::string& path, int records, bool appendFirst) {
    std::vector<std::uint8_t> record;
    std::int32_t headerLength = 0;
    std::int32_t memoOffset = 0;
    std::string tableName;
    std::string memoName;
    {
        // Opening the memo file for writing makes it one whole block, as the engine's writers have it.
        DZO_dBaseFld table(path, "", true, false);
        tableName = table.FileName;
        memoName = table.OpenMemo()->FileName;
        putExamination(table, 0);
        record.assign(table.RecordBuffer, table.RecordBuffer + table.RecordLength);
        record.push_back(0x1A);
        headerLength = table.HeaderLength;
        memoOffset = table.FieldOffset(table.FieldNumber("Res"));
    }
    const auto recordLength = static_cast<off_t>(record.size() - 1);
    const int tableFile = ::open(tableName.c_str(), O_RDWR);
    const int memoFile = ::open(memoName.c_str(), O_RDWR);
    if (tableFile < 0 || memoFile < 0) throw std::runtime_error("floor: cannot open " + tableName);
    std::uint8_t header[32];
    std::uint8_t memoHeader[32];
    transfer(::pread(tableFile, header, sizeof header, 0), sizeof header);
    transfer(::pread(memoFile, memoHeader, sizeof memoHeader, 0), sizeof memoHeader);
    const off_t blockSize = byte_order::getLe32(memoHeader + 20);
    // The memo's 8-byte head (FF FF, head length 8, length with the head), its data, zeros to the block.
    const off_t memoBlocks = (8 + memoSize + blockSize - 1) / blockSize;
    std::vector<std::uint8_t> memoImage(static_cast<std::size_t>(memoBlocks * blockSize), 0);
    memoImage[0] = memoImage[1] = 0xFF;
    byte_order::putLe16(memoImage.data() + 2, 8);
    byte_order::putLe32(memoImage.data() + 4, 8 + memoSize);
    const std::vector<std::uint8_t> memo = memoBytes();
    std::copy(memo.begin(), memo.end(), memoImage.begin() + 8);

    // The protocol's calls for a new record: it goes behind the last one the file size counts.
    const auto append = [&] {
        setLock(tableFile, F_WRLCK, 0x7FFFFFFE, 1);
        const off_t count = (sizeOf(tableFile) - headerLength) / recordLength;
        transfer(::pwrite(tableFile, record.data(), record.size(), headerLength + count * recordLength), record.size());
        byte_order::putLe32(header + 4, static_cast<std::uint32_t>(count + 1));
        transfer(::pwrite(tableFile, header, sizeof header, 0), sizeof header);
        setLock(tableFile, F_UNLCK, 0x7FFFFFFE, 1);
        return count + 1;
    };
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < records; ++i) {
        off_t number = 0;
        off_t lockedAt = 0;
        if (appendFirst) {
            // The record lock of the edit and the record read again under it.
            std::fill_n(record.begin() + memoOffset, 10, ' ');
            number = append();
            lockedAt = 0x40000000 + headerLength + (number - 1) * recordLength;
            setLock(tableFile, F_WRLCK, lockedAt, 1);
            transfer(::pread(tableFile, record.data(), recordLength, headerLength + (number - 1) * recordLength),
                     recordLength);
        }
        setLock(memoFile, F_WRLCK, 0x7FFFFFFD, 1);
        transfer(::pread(memoFile, memoHeader, 8, 0), 8);
        const off_t end = (sizeOf(memoFile) + blockSize - 1) / blockSize;
        if (byte_order::getLe32(memoHeader) < end) throw std::runtime_error("floor: the memo file has free runs");
        byte_order::putLe32(memoHeader, static_cast<std::uint32_t>(end + memoBlocks));
        transfer(::pwrite(memoFile, memoHeader, 4, 0), 4);
        transfer(::pwrite(memoFile, memoImage.data(), memoImage.size(), end * blockSize), memoImage.size());
        setLock(memoFile, F_UNLCK, 0x7FFFFFFD, 1);

        char block[11];
        std::snprintf(block, sizeof block, "%10u", static_cast<unsigned>(end));
        std::copy_n(block, 10, record.begin() + memoOffset);
        if (!appendFirst) {
            append();
            continue;
        }
        // The record written again with its memo's block, and the header with the count from the size.
        transfer(::pwrite(tableFile, record.data(), recordLength, headerLength + (number - 1) * recordLength),
                 recordLength);
        byte_order::putLe32(header + 4, static_cast<std::uint32_t>((sizeOf(tableFile) - headerLength) / recordLength));
        transfer(::pwrite(tableFile, header, sizeof header, 0), sizeof header);
        setLock(tableFile, F_UNLCK, lockedAt, 1);
    }
    ::close(tableFile);
    ::close(memoFile);
    return seconds(start);
}

// The records and the last memo a writer left, checked with the engine: a writer that wrote less
// would seem faster.
void checkWritten(const std::string& path, int records) {
    DZO_dBaseFld table(path, "", false, true);
    std::vector<std::uint8_t> memo(memoSize);
    std::int32_t size = memoSize;
    table.ReadRecord(positioning::last);
    if (table.RecordCount != records || !table.MemoReadByName("Res", memo.data(), size) || memo != memoBytes())
        throw std::runtime_error(path + ": records or memo missing");
}

double engineRead(const std::string& path) {
    const auto start = std::chrono::steady_clock::now();
    DZO_dBaseFld table(path, "", false, true);
    std::vector<std::uint8_t> memo(memoSize);
    long total = 0;
    for (table.ReadRecord(positioning::first); !table.AtEOF; table.ReadRecord(positioning::next)) {
        total += bench::readExamination(table, memo);
    }
    if (total == 0) throw std::runtime_error("nothing read");
    return seconds(start);
}

struct WriteFigure {
    const char* who;
    double seconds;
    const char* goal;
};

// Every writer beside the floor F2 and beside Perl XBase, as records per second.
void printWrites(int records, const std::vector<WriteFigure>& figures, double floorSeconds, double perlSeconds) {
    const auto rate = [records](double took) { return took > 0 ? records / took : 0; };
    const auto ratio = [&](double took, double reference) {
        return took > 0 && reference > 0 ? rate(took) / rate(reference) : 0;
    };
    std::printf("%d examination appends with a 990-byte memo      rec/s   x F2  x Perl  goal\n", records);
    for (const WriteFigure& figure : figures) {
        std::printf("%-46s %8.0f  %5.2f  %5.2f   %s\n", figure.who, rate(figure.seconds),
                    ratio(figure.seconds, floorSeconds), ratio(figure.seconds, perlSeconds), figure.goal);
    }
}

void line(const char* who, int records, double readSeconds, double engineReadRate) {
    const double readRate = readSeconds > 0 ? records / readSeconds : 0;
    std::printf("%-14s %8d records  read %10.0f rec/s (engine x%.1f)\n", who, records, readRate,
                readRate > 0 ? engineReadRate / readRate : 0);
}

}  // namespace

// table_bench [records [dataset|handler|rewrite|durable|floor|editfloor]]: with a writer named, only that one runs, for
// counting its system calls (strace -c -f).
int main(int argc, char** argv) {
    const int records = argc > 1 ? std::atoi(argv[1]) : 100000;
    const std::string only = argc > 2 ? argv[2] : "";
    DataSetFolder folder;
    const std::string source = VARNEX_SOURCE_DIR;
    const auto table = [&](const std::string& name) {
        const std::string path = folder.file(name);
        buildTable(BuilderKind::DBaseIV, path, examinationFields());
        return path;
    };
    const auto timed = [&](const std::string& name, const std::string& path, const auto& writer) {
        if (!only.empty() && only != name) return 0.0;
        const double took = writer(path, records);
        checkWritten(path, records);
        return took;
    };
    const std::string path = table("React.DBF");
    const double floorSeconds = timed("floor", table("Floor.DBF"), [](const std::string& floor, int count) {
        return floorWrite(floor, count, false);
    });
    const double editFloorSeconds = timed("editfloor", table("EditFloor.DBF"), [](const std::string& floor, int count) {
        return floorWrite(floor, count, true);
    });
    const double dataSetSeconds =
        timed("dataset", path, [&](const std::string&, int count) { return dataSetWrite(folder, "React.DBF", count); });
    const double handlerSeconds = timed("handler", table("Handler.DBF"), handlerWrite);
    const double rewriteSeconds = timed("rewrite", table("Rewrite.DBF"), handlerRewrite);
    // Each written through: a share of the records gives the rate.
    const int durableRecords = std::max(1, records / 50);
    double durableSeconds = 0;
    if (only.empty() || only == "durable") {
        const std::string durablePath = table("Durable.DBF");
        durableSeconds = durableWrite(folder, "Durable.DBF", durableRecords);
        checkWritten(durablePath, durableRecords);
    }
    if (!only.empty()) return 0;
    const std::string perlScript = source + "/bench/table_bench_peer.pl";
    const std::string perlTable = folder.file("perl.dbf");
    const std::string count = std::to_string(records);
    const double perlWrite = bench::peerLoopSeconds({"/usr/bin/perl", perlScript, "write", perlTable, count});
    const std::string pythonScript = source + "/bench/table_bench_peer.py";
    const std::string pythonTable = folder.file("python.dbf");
    const double pythonWrite = bench::peerLoopSeconds({"/usr/bin/python3", pythonScript, "write", pythonTable, count});
    printWrites(records,
                {{"data set: append, memo, post once", dataSetSeconds, ">= 0.6 x F2, >= 1.5 x Perl"},
                 {"handler: memo, then append", handlerSeconds, ">= 0.75 x F2"},
                 {"handler: append, lock, memo, rewrite, unlock", rewriteSeconds, ""},
                 {"Perl XBase (no locks)", perlWrite, ""},
                 {"python3-dbf (no locks)", pythonWrite, ""},
                 {"F2: 11 system calls a record", floorSeconds, ""},
                 {"F2 appending first, then rewriting: 17 calls", editFloorSeconds, ""}},
                floorSeconds, perlWrite);

    std::printf("%d examinations written as the programs write one, each on the disk at once: %.0f rec/s\n",
                durableRecords, durableSeconds > 0 ? durableRecords / durableSeconds : 0);

    const double readSeconds = engineRead(path);
    const double readRate = records / readSeconds;
    std::printf("engine         %8d records  read %10.0f rec/s\n", records, readRate);
    const bench::BareRead floor = bench::bareRead(path, memoSize);
    const double floorRate = floor.records / floor.seconds;
    std::printf("bare read      %8ld records  read %10.0f rec/s (engine read x%.2f of it)\n", floor.records, floorRate,
                readRate / floorRate);
    line("Perl XBase", records, bench::peerLoopSeconds({"/usr/bin/perl", perlScript, "read", perlTable, count}),
         readRate);
    line("python3-dbf", records, bench::peerLoopSeconds({"/usr/bin/python3", pythonScript, "read", pythonTable, count}),
         readRate);
    return 0;
}
