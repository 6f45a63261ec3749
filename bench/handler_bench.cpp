// Reads tables through the open-table handler; every line names what it measures and what it is
// compared with, and all figures come from one run.
// 1. Sequential read: 100,000 examination records with a 990-byte memo, every field read by name and
//    the memo, through the handler with read-ahead, beside python3-dbfread reading the same file and
//    fields (its own loop timed, not the interpreter's start-up) and the bare read floor. Goal: at
//    least half the floor's rate.
// 2. Read-ahead: 200,000 small records positioned through the handler, single reads beside
//    read-ahead, no field read.
// 3. Filter selecting 1% of those records, all through the handler with read-ahead: the expression
//    evaluated on every record of a walk, the filter bitmap built (the same reads and evaluations),
//    and a walk through the bitmap.
#include "bench/bench_support.h"
#include "dbf/expr/exp_handler.h"
#include "dbf/handler/open_table_handler.h"
#include "tests/dbf/table/table_test_support.h"

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>

using namespace table_test;

namespace {

constexpr int examinations = 100000;
constexpr std::int32_t memoSize = 990;
constexpr int records = 200000;
const char* const filterText = "N < 2001";

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Walks from the first record to the end; the records visited.
int walk(DZO_dBaseFld& table) {
    int count = 0;
    for (table.ReadRecord(positioning::first); !table.AtEOF; table.ReadRecord(positioning::next)) ++count;
    return count;
}

double rate(int count, double took) { return took > 0 ? count / took : 0; }

void line(const char* what, int count, double took) {
    std::printf("%-56s %7d records %8.3f s %10.0f rec/s\n", what, count, took, rate(count, took));
}

// A line compared with another: its rate as a multiple of the other's.
void line(const char* what, int count, double took, const char* against, int againstCount, double againstTook) {
    const double other = rate(againstCount, againstTook);
    std::printf("%-56s %7d records %8.3f s %10.0f rec/s  x%.2f of %s\n", what, count, took, rate(count, took),
                other > 0 ? rate(count, took) / other : 0, against);
}

void writeExaminations(const std::string& path) {
    buildTable(BuilderKind::DBaseIV, path, examinationFields());
    std::vector<std::uint8_t> memo(memoSize);
    for (std::int32_t i = 0; i < memoSize; ++i) memo[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 7);
    DZO_dBaseFld table(path, "", true, false);
    for (int i = 1; i <= examinations; ++i) {
        table.BlankRecord();
        table.PutTextByName("Name", "Patient " + std::to_string(i));
        table.PutTextByName("Age", std::to_string(20 + i % 60));
        table.LogicPutByName("Sex", i % 2 == 0);
        table.LogicPutByName("Eye", i % 3 == 0);
        table.PutTextByName("Diagn", "diagnosis " + std::to_string(i % 100));
        table.PutTextByName("MDate", "2026.03.15");
        table.PutTextByName("MTime", "10:20:30");
        table.NumberPutByName("Fon", i % 10);
        table.NumberPutByName("Point", i % 2);
        table.NumberPutByName("PAmpl", i % 11);
        table.NumberPutByName("Ampl", i % 11);
        table.LogicPutByName("Sound", true);
        table.NumberPutByName("Delay", i % 5);
        std::int32_t size = memoSize;
        table.MemoWriteByName("Res", memo.data(), size);
        table.AppendRecord();
    }
}

void sequentialRead(const TemporaryFolder& folder) {
    const std::string path = folder.file("REACT.DBF");
    writeExaminations(path);

    auto start = std::chrono::steady_clock::now();
    DZO_dBHandler handler(path, "", false, true);
    handler.SetReadAhead(true);
    std::vector<std::uint8_t> memo(memoSize);
    int count = 0;
    long bytes = 0;
    for (handler.ReadRecord(positioning::first); !handler.AtEOF; handler.ReadRecord(positioning::next)) {
        bytes += bench::readExamination(handler, memo);
        ++count;
    }
    const double ours = seconds(start);
    if (count != examinations || bytes == 0) throw std::runtime_error("the handler read other records");

    const double peer = bench::peerLoopSeconds(
        {"/usr/bin/python3", "-c",
         "import sys, time, dbfread\n"
         "start = time.perf_counter()\n"
         "count = sum(1 for record in dbfread.DBF(sys.argv[1], encoding='cp866') if len(record) == 16)\n"
         "assert count == int(sys.argv[2])\n"
         "print(time.perf_counter() - start)\n",
         path, std::to_string(examinations)});
    if (peer <= 0) throw std::runtime_error("python3-dbfread failed");

    const bench::BareRead floor = bench::bareRead(path, memoSize);
    if (floor.records != examinations) throw std::runtime_error("the floor read other records");

    std::printf("Sequential read of %d examination records, all fields and the 990-byte memo:\n", examinations);
    line("  bare floor (64 KiB table reads, one pread a memo)", examinations, floor.seconds);
    line("  python3-dbfread, its own loop", examinations, peer, "floor", examinations, floor.seconds);
    line("  handler with read-ahead, fields by name", count, ours, "floor (goal x0.50)", examinations, floor.seconds);
    std::printf("  handler at x%.2f of python3-dbfread\n", rate(count, ours) / rate(examinations, peer));
}

void positioningAndFilter(const TemporaryFolder& folder) {
    const std::string path = folder.file("WALK.DBF");
    buildTable(BuilderKind::DBaseIII, path, {"NAME;C;40;0", "N;N;8;0"});
    {
        DZO_dBaseFld table(path, "", true, false);
        for (int i = 1; i <= records; ++i) {
            table.BlankRecord();
            table.PutTextByName("NAME", "Patient " + std::to_string(i));
            table.NumberPutByName("N", i);
            table.AppendRecord();
        }
    }

    std::printf("Positioning %d records through the handler, no field read:\n", records);
    DZO_dBHandler single(path, "", false, true);
    auto start = std::chrono::steady_clock::now();
    const int singleCount = walk(single);
    const double singleSeconds = seconds(start);
    line("  one read per record", singleCount, singleSeconds);
    DZO_dBHandler handler(path, "", false, true);
    handler.SetReadAhead(true);
    start = std::chrono::steady_clock::now();
    const int aheadCount = walk(handler);
    line("  read-ahead", aheadCount, seconds(start), "one read per record", singleCount, singleSeconds);

    std::printf("Filter \"%s\" (1%% pass), through the handler with read-ahead:\n", filterText);
    start = std::chrono::steady_clock::now();
    TdzExpHandler expression(handler.ExpressionLink.get(), filterText);
    int evaluated = 0;
    for (handler.ReadRecord(positioning::first); !handler.AtEOF; handler.ReadRecord(positioning::next)) {
        TdzExpValue scratch;
        const TdzExpValue* result = expression.EvaluateRaw(scratch);
        if (result != nullptr && result->boolean) ++evaluated;
    }
    const double evaluatedSeconds = seconds(start);
    line("  walk evaluating the expression on every record", records, evaluatedSeconds);

    start = std::chrono::steady_clock::now();
    handler.SwitchFilter(true);
    handler.SetFilter(filterText, false, true);
    line("  filter bitmap built (the same reads and evaluations)", records, seconds(start), "the evaluating walk",
         records, evaluatedSeconds);
    start = std::chrono::steady_clock::now();
    const int filtered = walk(handler);
    const double filteredSeconds = seconds(start);
    // Against the evaluating walk as a filtered walk without the bitmap: the records it passes, in its time.
    line("  walk through the bitmap", filtered, filteredSeconds, "the evaluating walk", evaluated, evaluatedSeconds);
    if (filtered != evaluated) throw std::runtime_error("the filter selected other records");
}

}  // namespace

int main() {
    TemporaryFolder folder;
    sequentialRead(folder);
    positioningAndFilter(folder);
    return 0;
}
