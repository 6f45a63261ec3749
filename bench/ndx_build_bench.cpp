// Builds an NDX index on a 50-character key over 200,000 records and walks it, and prints the times
// beside GNU sort sorting the same keys and Perl XBase reading the same index, with the peak memory
// growth of the build and the pages the walk holds in memory (one per tree level). The build is
// timed on the bare table, which reads one record at a time, and through the open-table handler,
// which reads ahead as the programs' builds do.

#include "dbf/handler/open_table_handler.h"
#include "dbf/index/ndx_file.h"
#include "dbf/table/field_layer.h"
#include "dbf/table/table_builder.h"
#include "dbf/table/table_file.h"
#include "tests/support/file_contents.h"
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

constexpr int recordCount = 200000;
constexpr int keyLength = 50;

// A peak reached while the table was being filled stays in this figure, so the build's growth
// counts only what goes beyond it.
long peakKilobytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Follows Child from Root to the null end and counts the pages linked at this moment; a null Root
// gives 0.
int chainLength(const DZobjIndexTag& tag) {
    int pages = 0;
    for (const DZobjIndexKey* page = tag.Root; page != nullptr; page = page->Child) ++pages;
    return pages;
}

}  // namespace

int main() {
    const testing_support::TemporaryFolder temporary;
    const std::string& folder = temporary.path();
    const std::string tablePath = folder + "/T.DBF";
    {
        // The builder lives only in this block, so it is gone before the table is opened below.
        DZO_DBFBuild builder(tablePath);
        builder.AddField("NAME", 'C', keyLength, 0);
        builder.CreateTable();
    }
    double build = 0;
    long buildKilobytes = 0;
    double walk = 0;
    // Starts at 1 because Reload already stands on the first key; the loop adds the other 199,999
    // to reach recordCount.
    int walked = 1;
    int mostPages = 0;
    {
        DZO_dBaseFld table(tablePath, "", true, false);
        std::mt19937 random(1);
        {
            // The stream must be closed by the end of this block, since sort reads the file later
            // and would otherwise miss text still in the buffer.
            std::ofstream keys(folder + "/keys");
            std::string name(keyLength, ' ');
            for (int i = 0; i < recordCount; ++i) {
                // Fifty letters fill the whole field, so the key in the table and the line in the
                // text file hold the same characters with no padding.
                for (char& c : name) c = static_cast<char>('A' + random() % 26);
                table.BlankRecord();
                table.StringPutByName("NAME", name);
                table.AppendRecord();
                keys << name << '\n';
            }
        }

        const long before = peakKilobytes();
        const auto buildStart = std::chrono::steady_clock::now();
        {
            // The index object is destroyed inside the timed part, so the cost of closing it
            // counts as build time, and the file is finished before it is opened again for the
            // walk.
            DZobjNDXFile file(&table, folder + "/IND", true, false, true, true);
            file.AddTag("IND", "NAME", "", true, false);
        }
        build = secondsSince(buildStart);
        buildKilobytes = peakKilobytes() - before;

        DZobjNDXFile file(&table, folder + "/IND", false, false, false, false);
        // The tag is reached through a reference into file, which therefore has to outlive the
        // walk.
        DZobjIndexTag& tag = *file.Tag();
        const auto walkStart = std::chrono::steady_clock::now();
        // Timed with the walk, as finding the first key is part of reading the index from start to
        // end.
        tag.Reload(reload_mode::firstKey);
        mostPages = chainLength(tag);
        // A result of 0 ends the walk.
        while (tag.Position(positioning::next) != 0) {
            ++walked;
            // The chain is measured after every step because the linked pages can change as the
            // walk moves on; the small cost of counting falls within the walk time.
            mostPages = std::max(mostPages, chainLength(tag));
        }
        walk = secondsSince(walkStart);
    }

    // The table closed, as a handler opens it.
    double handlerBuild = 0;
    {
        DZO_dBHandler handler(tablePath, "", true, false);
        // Read after the handler is open, so opening the table is left out of this figure; the end
        // is read before the handler closes.
        const auto start = std::chrono::steady_clock::now();
        // Duplicates allowed, ascending.
        handler.CreateIndex(folder + "/BYHANDLER.NDX", "BYHANDLER", "NAME", "", 1, 0);
        handlerBuild = secondsSince(start);
    }

    const ProgramRun gnu =
        runProgram({"sort", "--parallel=1", "-o", folder + "/sorted", folder + "/keys"}, {"LC_ALL=C"});
    // The shell is there for the redirection, which sends the dump to a file; the single quotes
    // keep each path one word.
    const ProgramRun perl = runProgram({"sh", "-c", "index_dump '" + folder + "/IND.NDX' TAG > '" + folder + "/dump'"});
    const auto indexBytes = std::filesystem::file_size(folder + "/IND.NDX");
    // Compared byte for byte, after both builders have closed their files: the two ways of
    // building must give the same index, or their times would not be for the same work.
    const bool sameFile =
        testing_support::fileContents(folder + "/IND.NDX") == testing_support::fileContents(folder + "/BYHANDLER.NDX");
    // Checked before anything is printed, so a failed run shows no figures. If index_dump is not
    // installed, the shell exits with 127 and the run ends here.
    if (gnu.exitStatus != 0 || perl.exitStatus != 0 || walked != recordCount || !sameFile) {
        std::fprintf(stderr, "a peer failed (sort %d, index_dump %d), keys lost (%d walked) or the builds differ\n",
                     gnu.exitStatus, perl.exitStatus, walked);
        return 1;
    }

    std::printf("records: %d, key %d bytes, index file %.1f MB\n", recordCount, keyLength, indexBytes / 1e6);
    std::printf("NDX build:        %10.0f records/s  %6.3f s  peak memory growth %7.1f MB\n", recordCount / build,
                build, buildKilobytes / 1e3);
    std::printf("GNU sort (keys):  %10.0f keys/s     %6.3f s  peak resident size %7.1f MB\n", recordCount / gnu.seconds,
                gnu.seconds, gnu.peakKilobytes / 1e3);
    // The peer's time is on top in each speed ratio, so above 1 means this code was faster: 0.2 s
    // for sort against 0.4 s for the build gives 0.50.
    std::printf("speed ratio build / GNU sort: %.2f\n", gnu.seconds / build);
    std::printf("NDX build, handler: %8.0f records/s  %6.3f s  (reads ahead, as the programs build)\n",
                recordCount / handlerBuild, handlerBuild);
    std::printf("speed ratio handler build / GNU sort: %.2f\n", gnu.seconds / handlerBuild);
    std::printf("NDX walk:         %10.0f keys/s     %6.3f s  pages in memory at most %d (one per level)\n",
                recordCount / walk, walk, mostPages);
    std::printf("Perl index_dump:  %10.0f keys/s     %6.3f s  peak resident size %7.1f MB\n",
                recordCount / perl.seconds, perl.seconds, perl.peakKilobytes / 1e3);
    std::printf("speed ratio walk / index_dump: %.2f\n", perl.seconds / walk);
    return 0;
}
