// Random seeks in a 1,000,000-key numeric NDX index opened shared, as the programs open it, beside
// a bare walker that reads the same file page by page from the root with pread and searches each
// page in place; and the builds of the same keys in the four index formats beside GNU sort sorting
// and writing them. Each figure is the median of several rounds of one run.

#include "dbf/base/byte_order.h"
#include "dbf/handler/open_table_handler.h"
#include "dbf/index/cdx_file.h"
#include "dbf/index/mdx_file.h"
#include "dbf/index/ndx_file.h"
#include "dbf/index/ndx_format.h"
#include "dbf/index/ntx_file.h"
#include "dbf/table/field_layer.h"
#include "dbf/table/table_builder.h"
#include "tests/support/run_program.h"
#include "tests/support/temporary_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

// Serves as the number of records and as the highest key, so a record number and a key share the
// range 1 to 1,000,000.
constexpr std::int32_t keyCount = 1000000;
constexpr int seekCount = 100000;
constexpr int seekRounds = 5;
constexpr int buildRounds = 3;

double secondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Takes a copy, so sorting leaves the caller's order alone. Five rounds give the element at index
// 2, three rounds the one at index 1; an even count would give the upper of the middle two. The
// list must not be empty.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The record of the key, or 0: from the root down, each page searched where it lies in the buffer.
class BareWalker {
public:
    // A failed open or a short header is not reported here. The root stays 0 and the next Find
    // fails its own read and answers 0, which main counts as a wrong seek.
    explicit BareWalker(const std::string& path) : descriptor_(::open(path.c_str(), O_RDONLY)) {
        std::array<std::uint8_t, ndx_format::blockSize> header{};
        if (descriptor_ < 0 || ::pread(descriptor_, header.data(), header.size(), 0) != ndx_format::blockSize) return;
        root_ = static_cast<std::int32_t>(byte_order::getLe32(&header[ndx_format::hRoot]));
        entrySize_ = byte_order::getLe16(&header[ndx_format::hEntrySize]);
    }
    ~BareWalker() {
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    // The walker owns its descriptor; a copy would close it a second time.
    BareWalker(const BareWalker&) = delete;
    BareWalker& operator=(const BareWalker&) = delete;

    std::int32_t Find(double key) {
        using namespace ndx_format;
        std::array<std::uint8_t, blockSize> page{};
        std::int32_t block = root_;
        // Each level costs one page read. The bound ends the descent even if damaged child links
        // form a loop.
        for (int level = 0; level < 32; ++level) {
            if (::pread(descriptor_, page.data(), page.size(), std::int64_t(block) * blockSize) != blockSize) return 0;
            const auto count = static_cast<std::int16_t>(byte_order::getLe16(&page[pCount]));
            // The first entry's child link tells the kind of page: 0 means a leaf, whose entries
            // carry record numbers.
            const bool interior = byte_order::getLe32(&page[pEntries + eChild]) != 0;
            std::int32_t i = 0;
            for (; i < count; ++i) {
                const std::uint8_t* entry = &page[static_cast<std::size_t>(pEntries + i * entrySize_)];
                const double stored = byte_order::getLeDouble(entry + eKey);
                // Keys ascend, so the first stored key not below the wanted one decides. In a leaf
                // it is either the key itself or proof that the key is absent. In an interior page
                // it names the child to enter: with keys 100 and 200, a search for 150 stops at
                // the second entry.
                if (key <= stored) {
                    if (!interior)
                        return key == stored ? static_cast<std::int32_t>(byte_order::getLe32(entry + eRecord)) : 0;
                    break;
                }
            }
            // All keys of this leaf are smaller than the wanted one, and there is no child to go
            // down to.
            if (!interior) return 0;
            // When the scan passed every key, i equals count and this reads the child link stored
            // after the last full entry. With keys 100 and 200, a search for 250 goes there.
            block = static_cast<std::int32_t>(
                byte_order::getLe32(&page[static_cast<std::size_t>(pEntries + i * entrySize_ + eChild)]));
        }
        return 0;
    }

private:
    int descriptor_;
    std::int32_t root_ = 0;
    std::int32_t entrySize_ = 0;
};

// One timed build: run creates the index file object and adds its tag, and the object is destroyed
// before run returns, so the time includes its closing.
struct Build {
    const char* format;
    std::function<void(DZO_dBaseFld&, const std::string&)> run;
};

}  // namespace

int main() {
    const testing_support::TemporaryFolder temporary;
    const std::string tablePath = temporary.file("T.DBF");
    {
        // The builder is destroyed at the end of this block, before the table is opened for
        // filling.
        DZO_DBFBuild builder(tablePath);
        builder.AddField("N", 'N', 10, 0);
        builder.CreateTable();
    }
    // Record r holds the key values[r - 1]: every number from 1 to keyCount once, in random order.
    std::vector<std::int32_t> values(keyCount);
    // Distinct values give each key exactly one record, so a seek has a single right answer to be
    // checked against.
    std::iota(values.begin(), values.end(), 1);
    std::mt19937 random(1);
    std::shuffle(values.begin(), values.end(), random);
    {
        DZO_dBaseFld table(tablePath, "", true, false);
        // Gets the same keys in the same order as the table, as the input for sort. The stream is
        // flushed and closed at the end of the block, before sort reads the file.
        std::ofstream keys(temporary.file("keys"));
        for (const std::int32_t value : values) {
            table.BlankRecord();
            table.StringPutByName("N", std::to_string(value));
            table.AppendRecord();
            keys << value << '\n';
        }
    }

    // Builds, each format on its own file.
    const std::vector<Build> builds = {
        {"NDX",
         [](DZO_dBaseFld& table, const std::string& folder) {
             DZobjNDXFile file(&table, folder + "/B.NDX", true, false, true, true);
             file.AddTag("B", "N", "", true, false);
         }},
        {"NTX",
         [](DZO_dBaseFld& table, const std::string& folder) {
             DZobjNTXFile file(&table, folder + "/B.NTX", true, false, true, true);
             file.AddTag("B", "N", "", true, false);
         }},
        {"CDX",
         [](DZO_dBaseFld& table, const std::string& folder) {
             DZobjCDXFile file(&table, folder + "/B.CDX", true, false, true, true);
             file.AddTag("B", "N", "", true, false);
         }},
        {"MDX",
         [](DZO_dBaseFld& table, const std::string& folder) {
             DZobjMDXFile file(&table, folder + "/B.MDX", true, false, true, true);
             file.AddTag("B", "N", "", true, false);
         }},
    };
    std::vector<double> sortSeconds;
    for (int round = 0; round < buildRounds; ++round) {
        // One thread and the C locale: sort gets no help from other cores, and locale rules stay
        // out of its number parsing.
        const ProgramRun gnu = runProgram(
            {"sort", "-n", "--parallel=1", "-o", temporary.file("sorted"), temporary.file("keys")}, {"LC_ALL=C"});
        // Stops here because the ratios below would mean nothing without a valid sort time.
        if (gnu.exitStatus != 0) {
            std::fprintf(stderr, "GNU sort failed\n");
            return 1;
        }
        sortSeconds.push_back(gnu.seconds);
    }
    const double sort = median(sortSeconds);
    std::vector<double> buildSeconds;
    {
        // Opened once for all builds, so opening the table is not part of their times.
        DZO_dBaseFld table(tablePath, "", true, false);
        for (const Build& build : builds) {
            std::vector<double> rounds;
            for (int round = 0; round < buildRounds; ++round) {
                rounds.push_back(secondsOf([&] { build.run(table, temporary.path()); }));
            }
            // Pushed in the order of builds; the printing loop pairs the two lists by index.
            buildSeconds.push_back(median(rounds));
        }
        // The index the seeks use, built untimed under its own name. This file and the table
        // object both end with the block, before the handler opens the same files shared.
        DZobjNDXFile file(&table, temporary.file("IND.NDX"), true, false, true, true);
        file.AddTag("IND", "N", "", true, false);
    }

    // Seeks: the same random keys through the handler's index, opened shared, and the bare walker.
    std::vector<std::int32_t> wanted(seekCount);
    // Record numbers, not keys: the remainder is 0 to 999,999, and adding 1 gives 1 to 1,000,000.
    // A record may be drawn more than once.
    for (std::int32_t& record : wanted) record = static_cast<std::int32_t>(random() % keyCount) + 1;
    std::vector<std::string> keyTexts;
    // Record r has its key at values[r - 1]. The texts are made ahead so that formatting the
    // numbers stays out of the seek times.
    for (const std::int32_t record : wanted) keyTexts.push_back(std::to_string(values[record - 1]));

    DZO_dBHandler handler(tablePath, "", true, true);
    if (handler.OpenIndexFile(temporary.file("IND.NDX")) != 0) {
        std::fprintf(stderr, "the index did not open\n");
        return 1;
    }
    handler.SetMasterTag("IND", false);
    // MasterTag is dereferenced here, so SetMasterTag has to come first.
    DZobjIndexTag& tag = *handler.MasterTag;
    BareWalker walker(temporary.file("IND.NDX"));
    std::vector<double> ours;
    std::vector<double> floor;
    std::vector<double> seeks;
    int wrong = 0;
    // Each round times the three ways one after another on the same keys, so a slow spell of the
    // machine is less likely to burden just one of them.
    for (int round = 0; round < seekRounds; ++round) {
        ours.push_back(secondsOf([&] {
            DZobjIndexKeyData key;
            for (int i = 0; i < seekCount; ++i) {
                // As the handler makes a search key.
                key.SetString(keyTexts[i]);
                key.EntryLink = DZobjIndexKey::anyRecord;
                // The record found is compared inside the timed loop, and the other two loops
                // carry a like check, so it costs each way about the same.
                if (tag.Find(key) != wanted[i]) ++wrong;
            }
        }));
        floor.push_back(secondsOf([&] {
            for (int i = 0; i < seekCount; ++i) {
                // The walker takes the number itself, so its time holds no conversion from text.
                if (walker.Find(values[wanted[i] - 1]) != wanted[i]) ++wrong;
            }
        }));
        seeks.push_back(secondsOf([&] {
            for (int i = 0; i < seekCount; ++i) {
                // Seek also positions the handler, so the check is on CurrentRecNo and the time
                // covers more than the index search.
                if (!handler.Seek(keyTexts[i]) || handler.CurrentRecNo != wanted[i]) ++wrong;
            }
        }));
    }
    // Adds up misses from all three ways and all rounds, 1,500,000 seeks in total; a single one
    // withholds every figure.
    if (wrong != 0) {
        std::fprintf(stderr, "%d seeks missed their record\n", wrong);
        return 1;
    }

    std::printf("keys: %d numeric (N 10), random order; medians of %d rounds\n", keyCount, buildRounds);
    std::printf("GNU sort -n (sort + write): %9.0f keys/s  %6.3f s\n", keyCount / sort, sort);
    for (std::size_t i = 0; i < builds.size(); ++i) {
        // The ratio is sort time over build time, so above 1 the build is faster: a sort of 0.5 s
        // beside a build of 1.0 s prints 0.50.
        std::printf("%s build:                 %9.0f keys/s  %6.3f s  ratio to sort + write %.2f\n", builds[i].format,
                    keyCount / buildSeconds[i], buildSeconds[i], sort / buildSeconds[i]);
    }
    // Rates come from the median time of a round, each round being seekCount seeks: a median of
    // 0.2 s gives 500,000 seeks per second.
    const double oursRate = seekCount / median(ours);
    const double floorRate = seekCount / median(floor);
    std::printf("%d random seeks of keys that exist, medians of %d rounds\n", seekCount, seekRounds);
    std::printf("ours, tag Find (shared):    %9.0f seeks/s\n", oursRate);
    std::printf("floor, bare pread walker:   %9.0f seeks/s\n", floorRate);
    // The goal is only printed beside the ratio; the exit status does not depend on it.
    std::printf("ratio ours / floor:         %9.2f  (goal >= 0.5)\n", oursRate / floorRate);
    std::printf("handler Seek (Find + record read): %9.0f seeks/s\n", seekCount / median(seeks));
    return 0;
}
