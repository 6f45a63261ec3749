// The shared file layer: one handle per path, numbered errors and what remains when the hook
// returns, region locks within the process and against another process.
#include "dbf/base/disk_file.h"
#include "dbf/base/engine_errors.h"
#include "dbf/base/open_file_list.h"
#include "platform/write_fault.h"
#include "tests/dbf/table/table_test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using table_test::locksSeen;
using table_test::SeenLock;

// Exercises DZO_DiskFile on a small real file: opening and sharing, reading and writing, locking,
// renaming, creating, and the errors each step raises. Errors are seen in two ways: messageOf
// catches the exception as text, while RecordingHook swaps EngineErrorHook for one that stores
// code, subcode and information in raised and returns, so that the state left behind can be
// examined. Locks are read back with locksSeen or tried from a forked OtherProcess. Tests that
// limit, kill or cut off the process do so in a forked child and judge its exit status and the
// bytes left on disk.
struct Raised {
    std::int32_t code;
    std::int32_t subcode;
    std::string information;
};
// Kept outside the class because the hook is a lambda without captures.
std::vector<Raised> raised;

// A hook that records and returns, as an application's own routine may.
class RecordingHook {
public:
    // Empties the list as well, so raised[0] is the first error after the hook was set.
    RecordingHook() : saved_(EngineErrorHook) {
        raised.clear();
        EngineErrorHook = [](std::int32_t code, std::int32_t subcode, const std::string& information) {
            raised.push_back({code, subcode, information});
        };
    }
    // Puts the earlier hook back; messageOf depends on one that throws.
    ~RecordingHook() { EngineErrorHook = saved_; }

private:
    EngineErrorProc saved_;
};

// The fallback text matches no expected message, so an action that raises nothing fails its
// comparison.
std::string messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const EDozidorError& e) {
        return e.what();
    }
    return "(nothing raised)";
}

// Reads through a stream of its own, so what it returns is what reached the file and not what a
// DZO_DiskFile reports.
std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A second process that holds the file in some way until it is let go.
class OtherProcess {
public:
    // Returns once the child has reported, so the caller can rely on the lock being held. One pipe
    // carries that report and the other keeps the child waiting.
    explicit OtherProcess(const std::function<bool(int fd)>& hold, const std::string& path) {
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        EXPECT_EQ(::pipe(release_), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release_[1]);
            // The child opens the file itself: record locks are not inherited over fork, and an
            // flock lock belongs to the open file description, which an inherited descriptor would
            // share with the parent.
            const int fd = ::open(path.c_str(), O_RDWR);
            const char ok = fd >= 0 && hold(fd) ? 'y' : 'n';
            (void)!::write(ready[1], &ok, 1);
            // Blocks until the parent closes its writing end. This works because the child has
            // closed its own copy of that end, which would otherwise keep the pipe open for good.
            char ignored;
            (void)!::read(release_[0], &ignored, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release_[0]);
        // Stays 'n' if the read fails, so a child that died early counts as one that holds
        // nothing.
        char ok = 'n';
        EXPECT_EQ(::read(ready[0], &ok, 1), 1);
        EXPECT_EQ(ok, 'y');
        ::close(ready[0]);
    }
    // Closing the pipe lets the child exit, and its locks go with it. Waiting for it makes sure
    // that they are gone before the next block of a test starts.
    ~OtherProcess() {
        ::close(release_[1]);
        int status;
        ::waitpid(pid_, &status, 0);
    }

private:
    pid_t pid_;
    int release_[2];
};

// Takes a write lock and fails at once, without waiting, when another process holds part of the
// region. Start 10 and length 5 cover bytes 10 to 14.
bool posixLock(int fd, off_t start, off_t length) {
    struct flock region {};
    region.l_type = F_WRLCK;
    region.l_whence = SEEK_SET;
    region.l_start = start;
    region.l_len = length;
    return ::fcntl(fd, F_SETLK, &region) == 0;
}

class DiskFileTest : public ::testing::Test {
protected:
    // Each test starts with the same ten bytes, where the digit equals its offset, so expected
    // contents can be read off directly.
    void SetUp() override {
        fs::create_directories(folder_.file("DBase"));
        path_ = folder_.file("DBase/REACT.DBF");
        std::ofstream(path_, std::ios::binary) << "0123456789";
    }
    std::string folder() const { return folder_.path(); }

    testing_support::TemporaryFolder folder_;
    std::string path_;
};

// Both names differ from the one on disk in letter case, yet they resolve to it and so meet in one
// handle.
TEST_F(DiskFileTest, ObjectsOfOnePathShareOneHandle) {
    DZO_DiskFile first(folder() + "/dbase/react.dbf", true, true);
    DZO_DiskFile second(folder() + "/DBASE/React.DBF", true, true);
    EXPECT_EQ(first.FileName, path_);
    EXPECT_TRUE(first.ExistedAtCreate);
    first.OpenFile();
    second.OpenFile();
    EXPECT_EQ(first.Handle, second.Handle);
    EXPECT_EQ(first.FileLock, second.FileLock);
    EXPECT_EQ(FindOpenFile(path_), &first);

    // The handle outlives the first object because the second still holds it, and the lookup by
    // path now finds the second.
    first.CloseFile();
    EXPECT_TRUE(first.Closed);
    EXPECT_EQ(FindOpenFile(path_), &second);
    char bytes[4] = {};
    EXPECT_EQ(second.WriteAt(8, "AB", 2), 2);
    EXPECT_EQ(second.ReadAt(7, bytes, 3), 3);
    EXPECT_EQ(std::string(bytes, 3), "7AB");
    // The read started at 7 and took 3 bytes.
    EXPECT_EQ(second.FilePosition, 10);

    // A weak pointer watches the handle without keeping it alive, which shows that the last close
    // releases it.
    const std::weak_ptr<platform::DiskFile> handle = second.Handle;
    second.CloseFile();
    EXPECT_TRUE(handle.expired());
    EXPECT_EQ(FindOpenFile(path_), nullptr);
    EXPECT_EQ(contents(path_), "01234567AB");
}

// The hook in force here throws, so each action ends at its first error and its temporary objects
// are destroyed on the way out.
TEST_F(DiskFileTest, NumberedErrorsCarryCodeSubcodeAndPath) {
    const std::string missing = folder() + "/DBase/NOFILE.DBF";
    const std::string noFolder = folder() + "/NoFolder/REACT.DBF";
    struct Case {
        const char* name;
        std::function<void()> action;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"missing file", [&] { DZO_DiskFile(missing, true, true).OpenFile(); }, "File not found - " + missing},
        {"missing folder", [&] { DZO_DiskFile(noFolder, true, true).OpenFile(); }, "Path not found - " + noFolder},
        {"a folder is no file", [&] { DZO_DiskFile(folder() + "/DBase", false, true).OpenFile(); },
         "File access denied - " + folder() + "/DBase"},
        {"create over a file this process has open",
         [&] {
             DZO_DiskFile open(path_, true, true);
             open.OpenFile();
             DZO_DiskFile(path_, true, true).CreateNew();
         },
         "Invalid file access code - " + path_},
        {"truncate a shared file without the whole-file lock",
         [&] {
             // Others may have a shared file open, so cutting it needs the lock that LockAll
             // takes. SubcodesAndStateWhenTheHookReturns shows the same cut succeeding under that
             // lock.
             DZO_DiskFile file(path_, true, true);
             file.OpenFile();
             file.Truncate(4);
         },
         "File access denied - " + path_},
        {"write through a file opened for reading",
         [&] {
             DZO_DiskFile file(path_, false, true);
             file.OpenFile();
             file.WriteAt(0, "x", 1);
         },
         "File access denied - " + path_},
        {"write beyond the largest file",
         [&] {
             DZO_DiskFile file(path_, true, true);
             file.OpenFile();
             // 2147483600 + 60 passes 2147483647, the largest signed 32-bit offset.
             file.WriteAt(2147483600, "0123456789012345678901234567890123456789012345678901234567890", 60);
         },
         "Dozidor Error 223, SubCode 1102.\r " + path_ + ">1102"},
        {"a full device",
         [&] {
             // The Linux device /dev/full answers each write with "no space left".
             DZO_DiskFile full("/dev/full", true, true);
             full.OpenFile();
             full.WriteAt(0, "x", 1);
         },
         "Dozidor Error 112, SubCode 1102.\r /dev/full>1102"},
    };
    for (const Case& c : cases) EXPECT_EQ(messageOf(c.action), c.message) << c.name;
    // None of the refused calls has changed the file, not even the create over it.
    EXPECT_EQ(contents(path_), "0123456789");
}

// With a hook that returns, a failed call goes on to its own end, so the object must be left in a
// defined state: closed after a failed open, and open with its bytes kept after a refused cut.
TEST_F(DiskFileTest, SubcodesAndStateWhenTheHookReturns) {
    RecordingHook hook;
    DZO_DiskFile missing(folder() + "/DBase/NOFILE.DBF", true, true);
    missing.OpenFile();
    EXPECT_TRUE(missing.Closed);
    EXPECT_EQ(missing.LastError, 2);
    char buffer[8];
    // Reading a closed file gives 0 bytes and raises an error of its own, the entry with subcode
    // 1101.
    EXPECT_EQ(missing.ReadAt(0, buffer, 8), 0);

    DZO_DiskFile file(path_, true, true);
    file.OpenFile();
    DZO_DiskFile(path_, true, true).CreateNew();
    file.Truncate(4);
    ASSERT_EQ(raised.size(), 4u);
    EXPECT_EQ(raised[0].subcode, 1107);
    EXPECT_EQ(raised[1].subcode, 1101);
    EXPECT_EQ(raised[2].code, 12);
    EXPECT_EQ(raised[2].subcode, 1108);
    EXPECT_EQ(raised[3].code, 5);
    EXPECT_EQ(raised[3].subcode, 1109);
    EXPECT_EQ(raised[3].information, path_);

    // With the whole file locked, the cut refused above goes through, and the count of raised
    // errors stays at 4.
    EXPECT_TRUE(file.LockAll());
    EXPECT_TRUE(file.HasSoleAccess());
    file.Truncate(4);
    EXPECT_EQ(file.FileSize(), 4);
    EXPECT_TRUE(file.UnlockRegion());
    EXPECT_EQ(raised.size(), 4u);
}

// The throwing hook is in force, so reaching the end proves that nothing was raised. A short read
// leaves 221 in LastError for the caller to notice, and the next full read sets it back to 0.
TEST_F(DiskFileTest, ShortReadIsNoError) {
    DZO_DiskFile file(path_, false, true);
    file.OpenFile();
    char buffer[512];
    EXPECT_EQ(file.ReadAt(10, buffer, 512), 0);
    EXPECT_EQ(file.LastError, 221);
    // Bytes 6 to 9 are all that is left of the ten.
    EXPECT_EQ(file.ReadAt(6, buffer, 512), 4);
    EXPECT_EQ(file.LastError, 221);
    EXPECT_EQ(file.ReadAt(0, buffer, 4), 4);
    EXPECT_EQ(file.LastError, 0);
}

TEST_F(DiskFileTest, RegionLocksNestAndExcludeOtherObjects) {
    DZO_DiskFile a(path_, true, true);
    DZO_DiskFile b(path_, true, true);
    a.OpenFile();
    b.OpenFile();
    // The same region may be locked again by its holder and then needs as many unlocks. A
    // different region is refused while the first is held, even though 100 to 149 does not overlap
    // 0 to 99.
    EXPECT_TRUE(a.LockRegion(0, 100));
    EXPECT_TRUE(a.LockRegion(0, 100));
    EXPECT_FALSE(a.LockRegion(100, 50));
    EXPECT_EQ(a.LastError, 33);
    EXPECT_FALSE(b.LockRegion(50, 1));  // same handle, another object: excluded as by the original
    EXPECT_EQ(b.LastError, 33);
    // Lowers the count from 2 to 1; the region stays locked, as b finds out next.
    EXPECT_TRUE(a.UnlockRegion());
    EXPECT_FALSE(b.LockRegion(50, 1));
    EXPECT_TRUE(a.UnlockRegion());
    EXPECT_EQ(a.LockCount, 0);
    EXPECT_TRUE(b.LockRegion(50, 1));
    EXPECT_TRUE(a.LockRegion(10, 5));
    // The pairs are first and last byte: 10 + 5 - 1 gives 14.
    EXPECT_EQ(locksSeen(path_), (std::vector<SeenLock>{{10, 14}, {50, 50}}));

    a.CloseFile();  // drops a's region, keeps b's
    EXPECT_EQ(locksSeen(path_), (std::vector<SeenLock>{{50, 50}}));
    {
        // Asked from outside: a's old bytes are free again, and byte 50 is still taken. The check
        // sits in the constructor, which expects the child to report success.
        OtherProcess other([](int fd) { return posixLock(fd, 10, 5) && !posixLock(fd, 50, 1); }, path_);
    }
    b.CloseFile();
    EXPECT_TRUE(locksSeen(path_).empty());
}

// Position 5 lies inside 0 to 9, but a region of length 0 covers no byte. Both orders are tried,
// the empty region first and the empty region second.
TEST_F(DiskFileTest, EmptyRegionsOverlapNothing) {
    DZO_DiskFile a(path_, true, true);
    DZO_DiskFile b(path_, true, true);
    a.OpenFile();
    b.OpenFile();
    EXPECT_TRUE(a.LockRegion(5, 0));
    EXPECT_TRUE(b.LockRegion(0, 10));
    EXPECT_TRUE(a.UnlockRegion());
    EXPECT_TRUE(a.LockRegion(5, 0));
    EXPECT_EQ(a.LastError, 0);
    EXPECT_TRUE(a.UnlockRegion());
    EXPECT_TRUE(b.UnlockRegion());
    EXPECT_TRUE(locksSeen(path_).empty());
}

// The last argument opens the file without sharing, so no one else needs to be kept out by a
// kernel lock. Locks are just counted, and a second, different region is accepted here, unlike on
// a shared file.
TEST_F(DiskFileTest, ExclusiveFileLocksWithoutTheKernel) {
    DZO_DiskFile file(path_, true, false);
    file.OpenFile();
    EXPECT_TRUE(file.LockRegion(0, 100));
    EXPECT_TRUE(file.LockRegion(100, 50));
    EXPECT_EQ(file.LockCount, 2);
    EXPECT_TRUE(locksSeen(path_).empty());
    EXPECT_TRUE(file.HasSoleAccess());
}

// Starts such as 0xEFFFFFFE, which is 4026531838, would be negative as signed 32-bit numbers. The
// kernel must see them as large positive offsets, with the end at start + length - 1.
TEST_F(DiskFileTest, KernelLocksAtUnsignedOffsets) {
    DZO_DiskFile file(path_, true, true);
    file.OpenFile();
    struct Case {
        std::uint32_t start;
        std::uint32_t length;
        SeenLock shown;
    };
    for (const Case& c : std::vector<Case>{{0xEFFFFFFE, 2, {4026531838, 4026531839}},
                                           {0x7FFFFFFD, 1, {2147483645, 2147483645}},
                                           {1000000000, 1, {1000000000, 1000000000}},
                                           {0xEFFFFFF4, 1, {4026531828, 4026531828}},
                                           {0, DZO_DiskFile::wholeFileLength, {0, 2147483646}}}) {
        ASSERT_TRUE(file.LockRegion(c.start, c.length)) << c.shown.start;
        EXPECT_EQ(locksSeen(path_), std::vector<SeenLock>{c.shown});
        EXPECT_TRUE(file.UnlockRegion());
        EXPECT_TRUE(locksSeen(path_).empty());
    }
}

TEST_F(DiskFileTest, AnotherProcessHoldingTheFile) {
    {
        // The other process holds two bytes, 0xEFFFFFFE and 0xEFFFFFFF. The second of them is
        // refused below, and the byte just before them is free.
        OtherProcess other([](int fd) { return posixLock(fd, 0xEFFFFFFE, 2); }, path_);
        DZO_DiskFile file(path_, true, true);
        file.OpenFile();
        EXPECT_FALSE(file.LockRegion(0xEFFFFFFF, 1));
        EXPECT_EQ(file.LastError, 33);
        EXPECT_EQ(file.LockCount, 0);
        // A refused LockRegion raises nothing itself; it returns false and leaves 33 in LastError.
        // The caller turns that into an error through CheckError with a subcode of its choice.
        EXPECT_EQ(messageOf([&] { file.CheckError(file.LastError, subcode::memoLock); }),
                  "Record locked by another user - " + path_);
        EXPECT_TRUE(file.LockRegion(0xEFFFFFFD, 1));
        EXPECT_TRUE(file.UnlockRegion());
        // The whole-file region ends below the protocols' regions.
        EXPECT_TRUE(file.LockAll());
        EXPECT_TRUE(file.UnlockRegion());
    }
    {
        // A shared flock of another process rules out an exclusive open and a create, but not a
        // shared open. The contents are checked because a create that emptied the file before
        // finding the lock would lose the data.
        OtherProcess other([](int fd) { return ::flock(fd, LOCK_SH) == 0; }, path_);
        EXPECT_EQ(messageOf([&] { DZO_DiskFile(path_, true, false).OpenFile(); }), "File access denied - " + path_);
        EXPECT_EQ(messageOf([&] { DZO_DiskFile(path_, true, true).CreateNew(); }), "File access denied - " + path_);
        EXPECT_EQ(contents(path_), "0123456789");
        DZO_DiskFile shared(path_, true, true);
        EXPECT_NO_THROW(shared.OpenFile());
    }
    {
        // An exclusive flock keeps out even a shared open for reading, with code 32.
        OtherProcess other([](int fd) { return ::flock(fd, LOCK_EX) == 0; }, path_);
        RecordingHook hook;
        DZO_DiskFile shared(path_, false, true);
        shared.OpenFile();
        ASSERT_EQ(raised.size(), 1u);
        EXPECT_EQ(raised[0].code, 32);
        EXPECT_EQ(raised[0].subcode, 1107);
        EXPECT_TRUE(shared.Closed);
    }
}

TEST_F(DiskFileTest, RenameNeverReplaces) {
    const std::string other = folder() + "/DBase/OTHER.DBF";
    std::ofstream(other, std::ios::binary) << "other bytes";
    DZO_DiskFile file(path_, true, true);
    file.OpenFile();
    // The target is found although its letter case differs, and the message names the file to be
    // moved, not the one in the way. Afterwards the object is still open under its old name.
    EXPECT_EQ(messageOf([&] { file.RenameFile(folder() + "/dbase/other.dbf"); }), "File already exists - " + path_);
    EXPECT_EQ(contents(other), "other bytes");
    EXPECT_EQ(contents(path_), "0123456789");
    EXPECT_FALSE(file.Closed);
    EXPECT_EQ(file.FileName, path_);

    {
        // A second object with the file open blocks the rename, even within the same process.
        DZO_DiskFile sharer(path_, true, true);
        sharer.OpenFile();
        RecordingHook hook;
        EXPECT_FALSE(file.RenameFile(folder() + "/DBase/NEW.DBF"));
        ASSERT_EQ(raised.size(), 1u);
        EXPECT_EQ(raised[0].code, 32);
        EXPECT_EQ(raised[0].subcode, 1106);
    }

    // The folder takes the spelling it has on disk, while the new file name keeps the case it was
    // given.
    EXPECT_TRUE(file.RenameFile(folder() + "/DBASE/Moved.dbf"));
    EXPECT_EQ(file.FileName, folder() + "/DBase/Moved.dbf");
    EXPECT_FALSE(file.Closed);
    EXPECT_FALSE(fs::exists(path_));
    // A lookup that ignores case finds the file itself under the new name; that must not count as
    // a file in the way.
    EXPECT_TRUE(file.RenameFile(folder() + "/DBase/MOVED.DBF"));  // letter case alone
    EXPECT_EQ(file.FileName, folder() + "/DBase/MOVED.DBF");
    EXPECT_TRUE(file.RenameFile(folder() + "/DBase/MOVED.DBF"));  // its own name: nothing to move
    EXPECT_EQ(file.FileName, folder() + "/DBase/MOVED.DBF");
    EXPECT_FALSE(file.Closed);
    char bytes[10];
    // The object still reads its own bytes after three renames.
    EXPECT_EQ(file.ReadAt(0, bytes, 10), 10);
    EXPECT_EQ(std::string(bytes, 10), "0123456789");
}

// A missing file is made and an existing one emptied, and the object is open afterwards in both
// cases. FileName shows the folder, and for the existing file the name too, as spelled on disk.
TEST_F(DiskFileTest, CreateNewMakesOrEmptiesAndOpens) {
    DZO_DiskFile fresh(folder() + "/dbase/Fresh.DBF", true, true);
    EXPECT_FALSE(fresh.ExistedAtCreate);
    fresh.CreateNew();
    EXPECT_FALSE(fresh.Closed);
    EXPECT_EQ(fresh.FileName, folder() + "/DBase/Fresh.DBF");
    EXPECT_EQ(fresh.FileSize(), 0);

    DZO_DiskFile existing(folder() + "/DBASE/react.dbf", true, false);
    existing.CreateNew();
    EXPECT_EQ(existing.FileSize(), 0);
    EXPECT_EQ(existing.FileName, path_);
}

TEST_F(DiskFileTest, ShortWriteIsAnError) {
    // Past a file-size limit the kernel takes part of a write and refuses the rest.
    const pid_t child = ::fork();
    // The size limit holds for the whole process, so it is set in a child. SIGXFSZ is ignored
    // there because its default action would kill the child instead of letting the write fail.
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{16, 16};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        RecordingHook hook;
        DZO_DiskFile file(path_, true, true);
        file.OpenFile();
        // Of the 16 bytes from offset 8 on, 8 fit below the limit of 16. WriteAt returns that part
        // but still raises 223, and FilePosition stays at 0.
        const std::int32_t written = file.WriteAt(8, "abcdefghijklmnop", 16);
        const bool right = written == 8 && raised.size() == 1 && raised[0].code == 223 && raised[0].subcode == 1102 &&
                           file.LastError == 223 && file.FilePosition == 0;
        ::_exit(right ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(contents(path_), "01234567abcdefgh");
}

TEST_F(DiskFileTest, TheArmedFaultPointFailsOrEndsTheProcessAtTheNthWriteOnly) {
    RecordingHook hook;
    DZO_DiskFile file(path_, true, false);
    file.OpenFile();
    // Arms the fault for the second write from here on; the first and third go through.
    armWriteFault(2, WriteFaultAction::failWrite, ENOSPC);
    file.WriteAt(0, "a", 1);
    file.WriteAt(1, "b", 1);  // refused: disk full, nothing written
    file.WriteAt(2, "c", 1);
    // The refused write is counted too.
    EXPECT_EQ(writesSinceArmed(), 3);
    disarmWriteFault();
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0].code, 112);
    EXPECT_EQ(raised[0].subcode, 1102);
    file.CloseFile();
    // Offset 1 keeps its old digit, since the refused write left nothing behind.
    EXPECT_EQ(contents(path_), "a1c3456789");

    for (const WriteFaultAction action : {WriteFaultAction::exitProcess, WriteFaultAction::killProcess}) {
        // Both actions end the process that writes, so each runs in a child and the parent reads
        // how it ended.
        const pid_t child = ::fork();
        if (child == 0) {
            DZO_DiskFile again(path_, true, false);
            again.OpenFile();
            armWriteFault(2, action);
            again.WriteAt(0, "x", 1);
            // The process ends at this write, before the byte is stored. Had the fault not struck,
            // the exit status of 3 would give it away.
            again.WriteAt(1, "y", 1);
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (action == WriteFaultAction::exitProcess) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        }
        EXPECT_EQ(contents(path_), "x1c3456789");
    }
}

TEST_F(DiskFileTest, APowerCutKeepsWhatTheFilesFlushedAndNoNewFileOfAnUnflushedFolder) {
    struct Case {
        PowerCut keep;
        std::string table;
        bool memoThere;
    };
    // The x was flushed and survives in both cases. The y was written after the flush, so it is
    // lost when nothing unflushed is kept. The memo file was flushed itself, but its entry in the
    // folder was not, so without that entry the file is gone.
    for (const Case& c :
         std::vector<Case>{{PowerCut::none(), "x123456789", false}, {PowerCut::all(), "xy23456789", true}}) {
        const pid_t child = ::fork();
        if (child == 0) {
            DZO_DiskFile table(path_, true, false);
            table.OpenFile();
            DZO_DiskFile memo(folder() + "/DBase/REACT.DBT", true, false);
            // Writes to both files count together: x, m and y are the first three, and z is the
            // fourth.
            armPowerCut(4, c.keep);
            table.WriteAt(0, "x", 1);
            table.FlushFile();
            memo.CreateNew();
            memo.WriteAt(0, "m", 1);
            memo.FlushFile();
            table.WriteAt(1, "y", 1);
            table.WriteAt(2, "z", 1);  // the power fails before it
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << describe(c.keep);
        EXPECT_EQ(contents(path_), c.table) << describe(c.keep);
        EXPECT_EQ(fs::exists(folder() + "/DBase/REACT.DBT"), c.memoThere) << describe(c.keep);
        // The next case must start from the same bytes and without the memo file.
        std::ofstream(path_, std::ios::binary) << "0123456789";
        fs::remove(folder() + "/DBase/REACT.DBT");
    }
}

// Relative names are joined to the current folder, and dots, doubled slashes and a trailing slash
// are resolved; ".." at the root stays at the root. A name that starts with two backslashes and
// "db:alias" come back unchanged, while "C:REACT.DBF" is treated as a plain file name in the
// current folder.
TEST(ExpandFilePath, FullPaths) {
    const std::string here = fs::current_path().string();
    struct Case {
        std::string name;
        std::string full;
    };
    for (const Case& c : std::vector<Case>{{"REACT.DBF", here + "/REACT.DBF"},
                                           {"DBase/./x/../React.DBF", here + "/DBase/React.DBF"},
                                           {"/var//tmp/", "/var/tmp"},
                                           {"/..", "/"},
                                           {"\\\\server\\share\\a.dbf", "\\\\server\\share\\a.dbf"},
                                           {"db:alias", "db:alias"},
                                           {"C:REACT.DBF", here + "/C:REACT.DBF"}}) {
        EXPECT_EQ(ExpandFilePath(c.name), c.full) << c.name;
    }
}

}  // namespace
