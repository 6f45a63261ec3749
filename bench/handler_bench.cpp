// Walks a table of 200,000 records through the open-table handler: in physical order with the
// read-ahead buffer beside the field layer's record-by-record reads and python3-dbfread reading the
// same file, and through a filter that selects 1% of the records, its bitmap walk beside a walk that
// evaluates the expression on every record. Goal: read-ahead well ahead of single reads, and the
// bitmap walk far ahead of evaluating every record.
#include "dbf/expr/exp_handler.h"
#include "dbf/handler/open_table_handler.h"
#include "tests/dbf/table/table_test_support.h"
#include "tests/support/run_program.h"

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>

using namespace table_test;

namespace {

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

void line(const char* what, int count, double took, double reference) {
    std::printf("%-34s %7d records %8.3f s %12.0f rec/s  (x%.1f of the first line's time)\n", what, count, took,
                took > 0 ? count / took : 0, reference > 0 ? took / reference : 0);
}

}  // namespace

int main() {
    TemporaryFolder folder;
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

    auto start = std::chrono::steady_clock::now();
    DZO_dBaseFld plain(path, "", false, true);
    const int plainCount = walk(plain);
    const double plainSeconds = seconds(start);
    line("field layer, one read per record", plainCount, plainSeconds, plainSeconds);

    DZO_dBHandler handler(path, "", false, true);
    handler.SetReadAhead(true);
    start = std::chrono::steady_clock::now();
    const int aheadCount = walk(handler);
    line("handler with read-ahead", aheadCount, seconds(start), plainSeconds);

    const ProgramRun peer = runProgram(
        {"/usr/bin/python3", "-c", "import sys, dbfread\nsum(1 for _ in dbfread.DBF(sys.argv[1]))", path});
    if (peer.exitStatus != 0) throw std::runtime_error("python3-dbfread failed");
    line("python3-dbfread (with start-up)", records, peer.seconds, plainSeconds);

    start = std::chrono::steady_clock::now();
    TdzExpHandler expression(plain.ExpressionLink.get(), filterText);
    int evaluated = 0;
    for (plain.ReadRecord(positioning::first); !plain.AtEOF; plain.ReadRecord(positioning::next)) {
        TdzExpValue scratch;
        const TdzExpValue* result = expression.EvaluateRaw(scratch);
        if (result != nullptr && result->boolean) ++evaluated;
    }
    const double evaluatedSeconds = seconds(start);
    line("expression on every record", records, evaluatedSeconds, evaluatedSeconds);

    start = std::chrono::steady_clock::now();
    handler.SwitchFilter(true);
    handler.SetFilter(filterText, false, true);
    const double buildSeconds = seconds(start);
    line("filter bitmap built", records, buildSeconds, evaluatedSeconds);
    start = std::chrono::steady_clock::now();
    const int filtered = walk(handler);
    line("walk through the bitmap (1% pass)", filtered, seconds(start), evaluatedSeconds);
    if (filtered != evaluated) throw std::runtime_error("the filter selected other records");
    return 0;
}
