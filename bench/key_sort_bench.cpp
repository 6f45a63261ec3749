// Sorts 1,000,000 random 50-byte text keys with their record numbers through TdzSort and the same
// keys through GNU sort (LC_ALL=C, one thread), and prints keys per second, peak memory and ratios.

#include "dbf/base/key_sort.h"
#include "tests/support/run_program.h"
#include "tests/support/temporary_folder.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

// With 50-byte keys this makes 50.0 MB of key text, the base of the memory ratio at the end.
constexpr std::size_t keyCount = 1000000;
constexpr std::size_t keyLength = 50;

// ru_maxrss is in kilobytes on Linux and is a high-water mark: it never falls, so the difference
// of two calls shows only growth beyond the earlier peak.
long peakKilobytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main() {
    // The fixed seed gives the same keys on every run, so runs can be compared.
    std::mt19937 random(1);
    std::string keys(keyCount * keyLength, ' ');
    // The remainder 0 to 93 gives the codes 33 to 126, printable ASCII without blank or newline,
    // so each key stays one line of the file.
    for (char& c : keys) c = static_cast<char>('!' + random() % 94);

    const testing_support::TemporaryFolder temporary;
    const std::string& folder = temporary.path();
    {
        // The block closes the stream, which puts all the text in the file before sort reads it.
        std::ofstream in(folder + "/in", std::ios::binary);
        for (std::size_t i = 0; i < keyCount; ++i)
            in << std::string_view(keys).substr(i * keyLength, keyLength) << '\n';
    }

    // Taken once the keys are in memory, so their 50 MB belong to the baseline and not to the
    // growth.
    const long before = peakKilobytes();
    const auto started = std::chrono::steady_clock::now();
    std::size_t returned = 0;
    std::chrono::steady_clock::time_point added;
    {
        // The sorter is destroyed at the end of this block, before the finish time is read, so its
        // clean-up counts as retrieving time.
        TdzSort sort(keyLength, false, true, nullptr);
        TdzVariant key;
        for (std::size_t i = 0; i < keyCount; ++i) {
            key.SetString(std::string_view(keys).substr(i * keyLength, keyLength));
            sort.AddKey(key, static_cast<std::int32_t>(i + 1));
        }
        added = std::chrono::steady_clock::now();
        std::int32_t recNo;
        while (sort.NextKey(key, recNo)) ++returned;
    }
    const auto finished = std::chrono::steady_clock::now();
    const double ours = std::chrono::duration<double>(finished - started).count();
    const double adding = std::chrono::duration<double>(added - started).count();
    const long oursKilobytes = peakKilobytes() - before;

    // LC_ALL=C makes sort compare plain bytes instead of using a locale's collation.
    const ProgramRun gnu = runProgram({"sort", "--parallel=1", "-o", folder + "/out", folder + "/in"}, {"LC_ALL=C"});
    if (gnu.exitStatus != 0 || returned != keyCount) {
        std::fprintf(stderr, "sort failed (status %d) or keys lost (%zu returned)\n", gnu.exitStatus, returned);
        return 1;
    }

    const double keysMb = double(keyCount * keyLength) / 1e6;
    const double pagesMb = double(TdzSort::defaultMaxNodePages * TdzSort::NodePageSize) / 1e6;
    std::printf("keys: %zu of %zu bytes (%.1f MB), node pages %.1f MB\n", keyCount, keyLength, keysMb, pagesMb);
    std::printf("TdzSort:   %10.0f keys/s  %6.3f s  peak memory growth %7.1f MB\n", keyCount / ours, ours,
                oursKilobytes / 1e3);
    std::printf("           adding %.3f s, retrieving %.3f s\n", adding, ours - adding);
    std::printf("GNU sort:  %10.0f keys/s  %6.3f s  peak resident size %7.1f MB\n", keyCount / gnu.seconds, gnu.seconds,
                gnu.peakKilobytes / 1e3);
    // Above 1 means TdzSort took less time: 3 s for GNU sort against 2 s gives 1.50.
    std::printf("speed ratio TdzSort / GNU sort: %.2f\n", gnu.seconds / ours);
    const double recNosMb = double(keyCount * 4) / 1e6;
    std::printf("memory ratio TdzSort / (keys + node pages): %.2f, / (keys + record numbers + node pages): %.2f\n",
                oursKilobytes / 1e3 / (keysMb + pagesMb), oursKilobytes / 1e3 / (keysMb + recNosMb + pagesMb));
    return 0;
}
