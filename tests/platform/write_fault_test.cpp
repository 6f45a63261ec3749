// The power cut of the write fault point: a child process writes, flushes, truncates, creates, renames
// and removes files, then loses power; the parent finds what each keep rule leaves on disk.
#include "platform/disk_file.h"
#include "platform/write_fault.h"
#include "tests/support/file_contents.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t pageSize = 4096;

std::string pages(const std::string& fills) {
    std::string bytes;
    for (const char fill : fills) bytes.append(pageSize, fill == '0' ? '\0' : fill);
    return bytes;
}

// A file as one letter per page that holds a single byte value ('0' for zeros), "?" for a page that
// mixes; a short last page also gives its length ("c/100"); "-" for no file.
std::string shapeOf(const std::string& path) {
    if (!fs::exists(path)) return "-";
    const std::string bytes = testing_support::fileContents(path);
    std::string shape;
    for (std::size_t start = 0; start < bytes.size(); start += pageSize) {
        const std::string page = bytes.substr(start, pageSize);
        const bool uniform = page.find_first_not_of(page[0]) == std::string::npos;
        shape += !uniform ? '?' : page[0] == '\0' ? '0' : page[0];
        if (page.size() < pageSize) shape += "/" + std::to_string(page.size());
    }
    return shape;
}

struct Shapes {
    std::string a, b, c, e, e2, f, f2, d, g, h, hNew;
    bool operator==(const Shapes&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Shapes& s) {
    return out << "A " << s.a << ", B " << s.b << ", C " << s.c << ", E " << s.e << ", E2 " << s.e2 << ", F " << s.f
               << ", F2 " << s.f2 << ", D " << s.d << ", G " << s.g << ", H " << s.h << ", H.NEW " << s.hNew;
}

class PowerCutTest : public ::testing::Test {
protected:
    // Both folders afresh, with the files as they stand before the work.
    void prepare() const {
        for (const std::string& folder : {lost(""), kept("")}) {
            fs::remove_all(folder);
            fs::create_directory(folder);
        }
        for (const auto& [path, fills] : std::vector<std::pair<std::string, std::string>>{{lost("A"), "aaa"},
                                                                                          {lost("B"), "bb"},
                                                                                          {lost("C"), "cc"},
                                                                                          {lost("E"), "e"},
                                                                                          {lost("G"), "g"},
                                                                                          {kept("F"), "f"},
                                                                                          {kept("H"), "h"},
                                                                                          {kept("H.NEW"), "n"}}) {
            std::ofstream(path, std::ios::binary) << pages(fills);
        }
    }

    // Files in a folder that is never flushed, and in one that is flushed after its changes.
    std::string lost(const std::string& name) const { return folder_.file("lost/" + name); }
    std::string kept(const std::string& name) const { return folder_.file("kept/" + name); }

    static void write(platform::DiskFile& file, std::uint64_t page, char fill) {
        std::size_t done = 0;
        ASSERT_EQ(file.writeAt(page * pageSize, pages(std::string(1, fill)).data(), pageSize, done), 0);
    }
    static void write(const std::string& path, std::uint64_t page, char fill) {
        std::unique_ptr<platform::DiskFile> file;
        ASSERT_EQ(platform::DiskFile::open(path, true, false, file), 0) << path;
        write(*file, page, fill);
    }

    // Nine writes, a flush of A between them, and changes to both folders; the pages are first
    // touched after A's flush in this order: B1 B3 A0 B2 C0 C1 E0 F0.
    void work() const {
        std::unique_ptr<platform::DiskFile> a;
        ASSERT_EQ(platform::DiskFile::open(lost("A"), true, false, a), 0);
        write(*a, 1, 'X');
        write(*a, 3, 'X');
        write(lost("B"), 1, 'P');
        ASSERT_EQ(a->flush(), 0);
        write(lost("B"), 3, 'R');
        write(*a, 0, 'Y');
        write(lost("B"), 2, 'S');
        std::unique_ptr<platform::DiskFile> c;
        ASSERT_EQ(platform::DiskFile::open(lost("C"), true, false, c), 0);
        ASSERT_EQ(c->truncate(100), 0);
        write(lost("E"), 0, 'E');
        ASSERT_EQ(platform::renameNoReplace(lost("E"), lost("E2")), 0);
        ASSERT_EQ(platform::renameNoReplace(kept("F"), kept("F2")), 0);
        ASSERT_EQ(platform::flushFolderOf(kept("F2")), 0);
        write(kept("F2"), 0, 'F');
        ASSERT_EQ(platform::createEmptyFile(lost("D")), 0);
        std::unique_ptr<platform::DiskFile> d;
        ASSERT_EQ(platform::DiskFile::open(lost("D"), true, false, d), 0);
        write(*d, 0, 'd');
        ASSERT_EQ(d->flush(), 0);
        ASSERT_EQ(platform::removeFile(lost("G")), 0);
        ASSERT_TRUE(platform::replaceFile(kept("H.NEW"), kept("H")).moved);
    }

    // The work in a child that loses power before its n-th write, or after the work when n is beyond.
    Shapes cutAt(std::int64_t nthWrite, PowerCut keep) {
        return stoppedBy([&] { armPowerCut(nthWrite, keep); }, keep);
    }
    Shapes cutAfterWork(PowerCut keep) { return cutAt(std::numeric_limits<std::int64_t>::max(), keep); }
    // The work in a child that the armed fault point ends, or that loses power after it.
    template <typename Arm>
    Shapes stoppedBy(const Arm& arm, PowerCut keep) {
        prepare();
        const pid_t child = ::fork();
        if (child == 0) {
            arm();
            work();
            if (!::testing::Test::HasFailure()) cutPowerNow(keep);
            ::_exit(1);
        }
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << describe(keep);
        return {shapeOf(lost("A")),  shapeOf(lost("B")), shapeOf(lost("C")),    shapeOf(lost("E")),
                shapeOf(lost("E2")), shapeOf(kept("F")), shapeOf(kept("F2")),   shapeOf(lost("D")),
                shapeOf(lost("G")),  shapeOf(kept("H")), shapeOf(kept("H.NEW"))};
    }

    testing_support::TemporaryFolder folder_;
};

TEST_F(PowerCutTest, KeepsFlushedDataAndFlushedFolderChangesAndOfTheRestWhatTheRuleSays) {
    struct Case {
        PowerCut keep;
        Shapes after;
    };
    // A's flush keeps its first two writes; the folder of F and H is flushed, the one of D, E and G
    // is not. The truncation of C is undone unless all is kept.
    const std::vector<Case> cases{
        {PowerCut::none(), {"aXaX", "bb", "cc", "e", "-", "-", "f", "-", "g", "n", "-"}},
        {PowerCut::all(), {"YXaX", "bPSR", "c/100", "-", "E", "-", "F", "d", "-", "n", "-"}},
        // B's last page without the one before it: the file reaches it, the page between is a hole.
        {PowerCut::firstPages(2), {"aXaX", "bP0R", "cc", "e", "-", "-", "f", "-", "g", "n", "-"}},
        {PowerCut::firstPages(4), {"YXaX", "bPSR", "cc", "e", "-", "-", "f", "-", "g", "n", "-"}},
        // Every page kept, no folder change: E's write follows the file back to its old name.
        {PowerCut::firstPages(8), {"YXaX", "bPSR", "cc", "E", "-", "-", "F", "-", "g", "n", "-"}},
    };
    for (const Case& c : cases) EXPECT_EQ(cutAfterWork(c.keep), c.after) << describe(c.keep);
}

TEST_F(PowerCutTest, ASampleKeepsEachPageWholeOrNotAndTheSameSeedTheSamePages) {
    const std::set<std::string> bShapes{"bb", "bP", "bbS", "bPS", "bb0R", "bP0R", "bbSR", "bPSR"};
    std::set<std::string> seen;
    for (const PowerCut& keep : powerCutStates(8)) {
        if (keep.keep != PowerCut::Keep::sample) continue;
        const Shapes after = cutAfterWork(keep);
        EXPECT_EQ(cutAfterWork(keep), after) << describe(keep);
        EXPECT_TRUE(after.a == "aXaX" || after.a == "YXaX") << describe(keep) << ": " << after;
        EXPECT_EQ(bShapes.count(after.b), 1u) << describe(keep) << ": " << after;
        EXPECT_TRUE(after.e == "e" || after.e == "E") << describe(keep) << ": " << after;
        EXPECT_TRUE(after.f2 == "f" || after.f2 == "F") << describe(keep) << ": " << after;
        const Shapes folders{after.a, after.b, "cc", after.e, "-", "-", after.f2, "-", "g", "n", "-"};
        EXPECT_EQ(after, folders) << describe(keep);
        seen.insert(after.a + after.b + after.e + after.f2);
    }
    EXPECT_GE(seen.size(), 4u);
}

TEST_F(PowerCutTest, TheCutComesBeforeTheNthWrite) {
    // Before the fifth write (A's page 0): B's pages 1 and 3 are lost, or kept as a kill keeps them.
    EXPECT_EQ(cutAt(5, PowerCut::none()), (Shapes{"aXaX", "bb", "cc", "e", "-", "f", "-", "-", "g", "h", "n"}));
    EXPECT_EQ(cutAt(5, PowerCut::all()), (Shapes{"aXaX", "bP0R", "cc", "e", "-", "f", "-", "-", "g", "h", "n"}));
}

// The folder changes of the work: E's rename, F's rename, G's removal, H's replacement.
TEST_F(PowerCutTest, AFolderChangeFaultStopsBeforeTheNthRenameOrRemoval) {
    const auto beforeRemoval = [&](WriteFaultAction action, PowerCut keep) {
        return stoppedBy([&] { armFolderChangeFault(3, action, keep); }, keep);
    };
    EXPECT_EQ(beforeRemoval(WriteFaultAction::killProcess, PowerCut::none()),
              (Shapes{"YXaX", "bPSR", "c/100", "-", "E", "-", "F", "d", "g", "h", "n"}));
    EXPECT_EQ(beforeRemoval(WriteFaultAction::powerCut, PowerCut::none()),
              (Shapes{"aXaX", "bb", "cc", "e", "-", "-", "f", "-", "g", "h", "n"}));
}

}  // namespace
