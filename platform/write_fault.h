#pragma once
// The fault point of crash, disk-full and power-cut tests. Counted from the moment it is armed, the
// n-th write of any engine file (platform::DiskFile::writeAt) fails with the errno given, as the
// platform would report it, or the process ends just before it: at once, killed, or as a power cut
// would leave the files. Inert unless a test arms it; the file operations of disk_file.cpp then cost
// one relaxed atomic load each.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class WriteFaultAction { failWrite, exitProcess, killProcess, powerCut };
// A power cut armed here keeps nothing of the unflushed work; armPowerCut chooses.
void armWriteFault(std::int64_t nthWrite, WriteFaultAction action, int error = 0);
void disarmWriteFault();
// Writes counted since the fault point was armed, the failed one included.
std::int64_t writesSinceArmed();

// What a power cut keeps of the pages written or cut away by truncation since their file's last
// flush: none of them, all of them (the same as a kill), the first pages in the order they were
// first touched over all files, or each page by a coin that the seed throws.
struct PowerCut {
    enum class Keep { none, all, firstPages, sample };
    Keep keep = Keep::none;
    std::int64_t pages = 0;  // firstPages
    std::uint64_t seed = 0;  // sample

    static PowerCut none() { return {}; }
    static PowerCut all() { return {Keep::all}; }
    static PowerCut firstPages(std::int64_t count) { return {Keep::firstPages, count}; }
    static PowerCut sample(std::uint64_t seed) { return {Keep::sample, 0, seed}; }
};
// "none", "all", "first 2 pages", "sample 7": for test messages.
std::string describe(const PowerCut& cut);
// The states a sweep tries at each cut point: none, all, the first 1, 2 and 4 pages, and the samples
// of seeds 1 to samples.
std::vector<PowerCut> powerCutStates(int samples);

// From arming on, what is on disk counts as durable; each file's writes and truncations since its
// last flush (platform::DiskFile::flush) are not, nor are creations, renames and removals since their
// folder's last flush (flushFolderOf, replaceFile). Before the n-th write the power fails: the pages
// that the keep rule leaves out go back to what they held at the file's last flush, the file to its
// length then (or to the end of its last kept page, when that is more and within the file), the
// unflushed folder operations are undone newest first; then the process is killed.
void armPowerCut(std::int64_t nthWrite, PowerCut keep);
// The fault point at the file moves in place of the writes: before the n-th rename or removal of a
// file the process ends as the action says, at once, killed or by a power cut that keeps what keep
// keeps; no write is counted. A failure is no action here.
void armFolderChangeFault(std::int64_t nthChange, WriteFaultAction action, PowerCut keep = PowerCut::none());
// The same cut at once, after the last write of an operation; needs a power cut armed, else it is a
// plain kill.
[[noreturn]] void cutPowerNow(PowerCut keep);

// What platform/disk_file.cpp tells the fault point; the functions are called only while armed().
namespace platform::write_fault {

extern std::atomic<bool> armedFlag;
inline bool armed() { return armedFlag.load(std::memory_order_relaxed); }

// Counts the write; the errno it is to fail with, 0 for none, or the process ends here.
int beforeWrite(int fd, bool writable, std::uint64_t position, std::size_t count);
void beforeTruncate(int fd, std::uint64_t size);
void flushed(int fd);
void created(const std::string& path);
// A removal, or a rename that replaces the file of the path, comes next: its content is kept in case
// the folder is not flushed.
void beforeRemoval(const std::string& path);
void removed(const std::string& path);
void renamed(const std::string& from, const std::string& to);
void folderFlushed(const std::string& path);
// A rename or removal of a file comes next; the process may end here.
void beforeFolderChange();

}  // namespace platform::write_fault
