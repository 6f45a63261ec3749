// Creates the examination table and appends 100,000 records with a 990-byte binary memo each, shared
// and locked as the examination programs write (append, lock the record, write the memo, write the
// record, unlock), then reads every record back, all fields by name and the memo. Prints records per
// second beside Perl XBase and python3-dbf doing the same work on fewer records in the same run, and
// beside the raw pwrite of the same bytes. The read is also printed beside the bare read floor, and
// the peers' reads are timed in their own loops. Goal: ahead of both peers by a wide margin, within a
// small factor of the raw writes.
#include "bench/bench_support.h"
#include "dbf/table/field_layer.h"
#include "dbf/table/table_builder.h"
#include "tests/dbf/table/table_test_support.h"
#include "tests/support/run_program.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace table_test;

namespace {

constexpr int engineRecords = 100000;
constexpr int peerRecords = 5'000;
constexpr std::int32_t memoSize = 990;

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

std::vector<std::uint8_t> memoBytes() {
    std::vector<std::uint8_t> memo(memoSize);
    for (std::int32_t i = 0; i < memoSize; ++i) memo[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 7);
    return memo;
}

double engineWrite(const std::string& path) {
    const std::vector<std::uint8_t> memo = memoBytes();
    const auto start = std::chrono::steady_clock::now();
    DZO_dBaseFld table(path, "", true, true);
    for (int i = 0; i < engineRecords; ++i) {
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
        table.AppendRecord();
        table.ReadRecord(positioning::last);
        if (!table.LockRecord()) throw std::runtime_error("record lock refused");
        std::int32_t size = memoSize;
        table.MemoWriteByName("Res", memo.data(), size);
        table.WriteRecord(table.CurrentRecNo);
        table.Unlock();
    }
    return seconds(start);
}

// Every field by name and the memo of every record, shared, one read per record.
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

// The same bytes with one pwrite per record image and per memo image, as the file ends up.
double rawWrite(const std::string& path, std::int32_t headerLength, std::int32_t recordLength) {
    const std::vector<std::uint8_t> record(static_cast<std::size_t>(recordLength) + 1, ' ');
    const std::vector<std::uint8_t> memo(1024, 7);
    const auto start = std::chrono::steady_clock::now();
    const int table = ::open((path + ".raw").c_str(), O_CREAT | O_TRUNC | O_RDWR, 0644);
    const int memoFile = ::open((path + ".rawmemo").c_str(), O_CREAT | O_TRUNC | O_RDWR, 0644);
    for (long i = 0; i < engineRecords; ++i) {
        (void)!::pwrite(table, record.data(), record.size(), headerLength + i * recordLength);
        (void)!::pwrite(memoFile, memo.data(), memo.size(), 512 + i * 1024);
        (void)!::pwrite(table, record.data(), static_cast<std::size_t>(recordLength), headerLength + i * recordLength);
    }
    ::close(table);
    ::close(memoFile);
    return seconds(start);
}

double peer(const std::vector<std::string>& command) {
    const ProgramRun run = runProgram(command);
    if (run.exitStatus != 0) {
        std::fprintf(stderr, "%s failed\n", command[1].c_str());
        return 0;
    }
    return run.seconds;
}

void line(const char* who, int records, double writeSeconds, double readSeconds, double engineWriteRate, double engineReadRate) {
    const double writeRate = writeSeconds > 0 ? records / writeSeconds : 0;
    const double readRate = readSeconds > 0 ? records / readSeconds : 0;
    std::printf("%-14s %8d records  write %10.0f rec/s (engine x%.1f)  read %10.0f rec/s (engine x%.1f)\n", who, records,
                writeRate, writeRate > 0 ? engineWriteRate / writeRate : 0, readRate,
                readRate > 0 ? engineReadRate / readRate : 0);
}

}  // namespace

int main() {
    TemporaryFolder folder;
    const std::string path = folder.file("React.DBF");
    buildTable(BuilderKind::DBaseIV, path, examinationFields());
    const double writeSeconds = engineWrite(path);
    const double readSeconds = engineRead(path);
    std::int32_t headerLength = 0;
    std::int32_t recordLength = 0;
    {
        DZO_dBaseFld table(path, "", false, false);
        headerLength = table.HeaderLength;
        recordLength = table.RecordLength;
    }
    const double rawSeconds = rawWrite(path, headerLength, recordLength);
    const double writeRate = engineRecords / writeSeconds;
    const double readRate = engineRecords / readSeconds;
    std::printf("engine         %8d records  write %10.0f rec/s  read %10.0f rec/s\n", engineRecords, writeRate, readRate);
    std::printf("raw pwrite     %8d records  write %10.0f rec/s (engine at %.1f of its cost)\n", engineRecords,
                engineRecords / rawSeconds, writeSeconds / rawSeconds);
    const bench::BareRead floor = bench::bareRead(path, memoSize);
    const double floorRate = floor.records / floor.seconds;
    std::printf("bare read      %8ld records  read %10.0f rec/s (engine read x%.2f of it)\n", floor.records, floorRate,
                readRate / floorRate);

    const std::string source = VARNEX_SOURCE_DIR;
    const std::string count = std::to_string(peerRecords);
    const std::string perlScript = source + "/bench/table_bench_peer.pl";
    const std::string perlTable = folder.file("perl.dbf");
    const double perlWrite = peer({"/usr/bin/perl", perlScript, "write", perlTable, count});
    const double perlRead = bench::peerLoopSeconds({"/usr/bin/perl", perlScript, "read", perlTable, count});
    line("Perl XBase", peerRecords, perlWrite, perlRead, writeRate, readRate);
    const std::string pythonScript = source + "/bench/table_bench_peer.py";
    const std::string pythonTable = folder.file("python.dbf");
    const double pythonWrite = peer({"/usr/bin/python3", pythonScript, "write", pythonTable, count});
    const double pythonRead = bench::peerLoopSeconds({"/usr/bin/python3", pythonScript, "read", pythonTable, count});
    line("python3-dbf", peerRecords, pythonWrite, pythonRead, writeRate, readRate);
    return 0;
}
