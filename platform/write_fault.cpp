// The fault point (write_fault.h). For a power cut it keeps, per file, the bytes each 4 KiB page held
// at the file's last flush before the page is first written or cut away, and, per folder, what it
// takes to undo each creation, rename and removal; at the cut it puts back what the keep rule drops.
#include "platform/write_fault.h"

#include "platform/disk_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

namespace platform::write_fault {

// Counts the writes and folder changes reported by the hooks and, at the chosen one, returns an
// errno or ends the process, for a power cut after first putting the disk back to its durable
// state. One State under one mutex carries everything: hooks called before a change save old bytes
// or images in it, the flush hooks drop what has become durable, and cut uses what is left. So a
// before-hook must run ahead of its disk operation, and the others once theirs is done. Arming and
// disarming replace the whole State, so counts and tracked files do not carry over.
std::atomic<bool> armedFlag{false};

namespace {

constexpr std::uint64_t pageSize = 4096;

using FileKey = std::pair<dev_t, ino_t>;

// Invariant: a page within the durable length that is absent from before is unchanged since the
// flush, so before and durableLength suffice to rebuild the durable file.
struct UnflushedFile {
    int fd = -1;  // of the fault point's own, so the file is reached after renames and closes
    std::uint64_t durableLength = 0;
    // Page number to its bytes at the last flush, clipped to the durable length.
    std::map<std::uint64_t, std::string> before;
};

struct PageTouched {
    FileKey file;
    std::uint64_t page;
};

// The file that stood at a path, as its folder holds it durably.
struct FileImage {
    std::string content;
    mode_t mode = 0600;
};

struct FolderChange {
    enum class Kind { created, removed, renamed } kind;
    std::string path;  // the created or removed file, or where a rename came from
    std::string to;
    std::optional<FileImage> image;  // the removed file, or the file the rename replaced
};

struct State {
    // Compared after seen is incremented, so 0 never fires.
    std::int64_t nthWrite = 0;
    std::int64_t seen = 0;
    // Folder changes are counted in place of writes from 1 on.
    std::int64_t nthFolderChange = 0;
    std::int64_t folderChangesSeen = 0;
    WriteFaultAction action = WriteFaultAction::failWrite;
    int error = 0;
    PowerCut keep;
    std::map<FileKey, UnflushedFile> files;
    std::vector<PageTouched> touched;  // in the order of the first touch since the file's flush
    std::vector<FolderChange> folderChanges;
    // One slot, filled before a removal or replacing rename and emptied by the hook that follows
    // it; the path ties the two together.
    std::optional<std::pair<std::string, FileImage>> leaving;  // what beforeRemoval saw
};

std::mutex section;
State state;

// Only a power cut needs old contents; for the other actions the hooks save nothing and the files
// stay as the process left them.
bool tracking() { return state.action == WriteFaultAction::powerCut; }

std::optional<FileKey> keyOf(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return FileKey{st.st_dev, st.st_ino};
}

std::uint64_t lengthOf(int fd) {
    struct stat st;
    return ::fstat(fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

// Returns fewer bytes than asked when the file ends first or a read fails, so the result's size
// tells how much was really there.
std::string readAll(int fd, std::uint64_t from, std::uint64_t count) {
    std::string bytes(count, '\0');
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd, bytes.data() + done, count - done, static_cast<off_t>(from + done));
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return bytes;
}

void writeAll(int fd, std::uint64_t at, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(at + done));
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "write fault point: %s\n", what);
    std::abort();
}

// Finds the file's entry by device and inode, so several descriptors of one file share it. The
// first call takes the present length as durable and must therefore come before the change. The
// descriptor opened here stays open until reset, which also keeps the inode number from being
// reused by another file while the entry lives.
UnflushedFile& unflushed(int fd) {
    const std::optional<FileKey> key = keyOf(fd);
    if (!key) fail("a written file cannot be examined");
    auto [entry, fresh] = state.files.try_emplace(*key);
    if (fresh) {
        // A description of our own: a dup would share the engine's flock and hold it past its close.
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        entry->second.fd = ::open(self.c_str(), O_RDWR | O_CLOEXEC);
        if (entry->second.fd < 0) fail("a written file cannot be opened again");
        entry->second.durableLength = lengthOf(fd);
    }
    return entry->second;
}

// Keeps the durable bytes of the pages from first to last before they change.
void touch(int fd, std::uint64_t first, std::uint64_t last) {
    UnflushedFile& file = unflushed(fd);
    const FileKey key = *keyOf(fd);
    for (std::uint64_t page = first; page <= last; ++page) {
        // Only the first touch since a flush sees durable bytes; saving again would store
        // unflushed ones.
        if (file.before.count(page) != 0) continue;
        const std::uint64_t start = page * pageSize;
        // With a durable length of 5000, page 1 starts at 4096 and saves 904 bytes, and page 2
        // saves none. The empty entry still matters: it marks the page as touched, so the keep
        // rule decides on it.
        const std::uint64_t durable = file.durableLength > start ? std::min(pageSize, file.durableLength - start) : 0;
        file.before.emplace(page, readAll(file.fd, start, durable));
        state.touched.push_back({key, page});
    }
}

// Rebuilds what the file at the path would hold after a power cut that keeps nothing: its present
// content, set to the durable length and overlaid with the saved pages. A file with no entry has
// not changed since arming as far as the hooks know, so its present content counts as durable.
// Gives nothing when the path cannot be opened.
std::optional<FileImage> durableImage(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    FileImage image;
    if (::fstat(fd, &st) == 0) image.mode = st.st_mode & 07777;
    image.content = readAll(fd, 0, lengthOf(fd));
    const auto tracked = state.files.find({st.st_dev, st.st_ino});
    ::close(fd);
    if (tracked != state.files.end()) {
        const UnflushedFile& file = tracked->second;
        // Resizing comes before the overlay: it drops unflushed growth and makes room for pages
        // that a truncation cut away, and replace needs its start to lie within the string.
        image.content.resize(file.durableLength, '\0');
        for (const auto& [page, bytes] : file.before) {
            if (!bytes.empty()) image.content.replace(page * pageSize, bytes.size(), bytes);
        }
    }
    return image;
}

void putFile(const std::string& path, const FileImage& image) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, image.mode);
    if (fd < 0) return;
    writeAll(fd, 0, image.content);
    ::close(fd);
}

std::uint64_t mixed(std::uint64_t value) {
    value += 0x9e3779b97f4a7c15ULL;
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
    return value ^ (value >> 31);
}

// order is the page's place in the touched list at the cut, across all files. The sample coin
// depends on seed and order alone, so the same seed over the same sequence of touches drops the
// same pages again.
bool kept(const PowerCut& keep, std::size_t order) {
    switch (keep.keep) {
        case PowerCut::Keep::none: return false;
        case PowerCut::Keep::all: return true;
        case PowerCut::Keep::firstPages: return static_cast<std::int64_t>(order) < keep.pages;
        case PowerCut::Keep::sample: return (mixed(keep.seed * 0x100000001b3ULL + order) & 1) != 0;
    }
    return false;
}

// Sets the length first, then each saved page. Say 5000 bytes were durable, the file is now 12000
// long, page 1 is dropped and page 2 kept: the length becomes min(12000, 12288) = 12000, page 1
// gets its 904 old bytes back at 4096, and 5000 to 8192 is filled with zeros.
void restoreFile(UnflushedFile& file, const std::map<std::uint64_t, bool>& keptPages) {
    const std::uint64_t current = lengthOf(file.fd);
    std::uint64_t length = file.durableLength;
    for (const auto& [page, keepIt] : keptPages) {
        if (keepIt) length = std::max(length, std::min(current, (page + 1) * pageSize));
    }
    if (::ftruncate(file.fd, static_cast<off_t>(length)) != 0) fail("a file cannot be put back to its length");
    for (const auto& [page, bytes] : file.before) {
        const std::uint64_t start = page * pageSize;
        // at finds every saved page because touch adds to before and to touched together, and
        // flushed clears both together.
        if (!keptPages.at(page)) {
            writeAll(file.fd, start, bytes);
            // Written beyond the durable length and not kept: a hole, if the file still reaches there.
            const std::uint64_t holeStart = start + bytes.size();
            const std::uint64_t holeEnd = std::min(start + pageSize, length);
            if (holeEnd > holeStart) writeAll(file.fd, holeStart, std::string(holeEnd - holeStart, '\0'));
        } else if (current < start + bytes.size()) {
            // A kept page that a truncation cut: the length came back, so its cut bytes come back too.
            const std::uint64_t from = std::max(current, start);
            // If 10000 durable bytes were truncated to 5000 and page 1 is kept, the length returns
            // to 10000 and the saved bytes from offset 904 of the page are written at 5000.
            writeAll(file.fd, from, bytes.substr(from - start));
        }
    }
}

void undo(const FolderChange& change) {
    switch (change.kind) {
        case FolderChange::Kind::created: ::unlink(change.path.c_str()); break;
        case FolderChange::Kind::removed:
            if (change.image) putFile(change.path, *change.image);
            break;
        case FolderChange::Kind::renamed:
            ::rename(change.to.c_str(), change.path.c_str());
            // Must follow the rename back: written earlier, the image would truncate and overwrite
            // the very file that is to be moved back.
            if (change.image) putFile(change.to, *change.image);
            break;
    }
}

[[noreturn]] void endProcess() {
    ::kill(::getpid(), SIGKILL);
    // SIGKILL runs no handlers, destructors or stdio flushes; the loop keeps this thread from
    // going on should kill return before the signal takes effect.
    for (;;) ::pause();
}

// Runs with section held, so other threads stop at their next hook while the files are put back.
// Keeping all pages also keeps all folder changes, so nothing is restored then.
[[noreturn]] void cut(const PowerCut& keep) {
    if (keep.keep != PowerCut::Keep::all) {
        std::map<FileKey, std::map<std::uint64_t, bool>> keptPages;
        for (std::size_t order = 0; order < state.touched.size(); ++order) {
            const PageTouched& page = state.touched[order];
            keptPages[page.file][page.page] = kept(keep, order);
        }
        // A file that was only lengthened by truncation has no touched pages; the subscript gives
        // it an empty map and it is still cut back to its durable length.
        for (auto& [key, file] : state.files) restoreFile(file, keptPages[key]);
        // Newest first, since changes build on each other: after creating a.tmp and renaming it to
        // a, the rename must be reversed before a.tmp can be unlinked.
        for (auto change = state.folderChanges.rbegin(); change != state.folderChanges.rend(); ++change) {
            undo(*change);
        }
    }
    endProcess();
}

// Empties the slot even when the path differs, so an image is used at most once and not for a
// later change.
std::optional<FileImage> leavingImage(const std::string& path) {
    std::optional<FileImage> image;
    if (state.leaving && state.leaving->first == path) image = std::move(state.leaving->second);
    state.leaving.reset();
    return image;
}

void reset(State fresh) {
    // The old descriptors are closed here because UnflushedFile has no destructor to do it.
    for (auto& [key, file] : state.files) ::close(file.fd);
    state = std::move(fresh);
}

}  // namespace

// The chosen write is not tracked, as it never reaches the disk. seen keeps rising past nthWrite,
// so just one write fails and the following ones go through.
int beforeWrite(int fd, bool writable, std::uint64_t position, std::size_t count) {
    std::lock_guard<std::mutex> guard(section);
    if (!armed()) return 0;
    if (++state.seen == state.nthWrite) {
        switch (state.action) {
            case WriteFaultAction::exitProcess: ::_exit(0);
            case WriteFaultAction::killProcess: endProcess();
            case WriteFaultAction::powerCut: cut(state.keep);
            case WriteFaultAction::failWrite: return state.error;
        }
    }
    // The last page comes from the last byte: 200 bytes at 4000 end at byte 4199 and touch pages 0
    // and 1. A count of 0 is kept out because the subtraction would give a wrong last page.
    if (tracking() && writable && count > 0) touch(fd, position / pageSize, (position + count - 1) / pageSize);
    return 0;
}

void beforeTruncate(int fd, std::uint64_t size) {
    std::lock_guard<std::mutex> guard(section);
    if (!armed() || !tracking()) return;
    // Called even if no page is touched below, so that the length before the truncation is on
    // record.
    const UnflushedFile& file = unflushed(fd);
    const std::uint64_t from = std::min(size, lengthOf(fd));
    // Only bytes the file held at its flush change; beyond them a cut or a growth leaves zeros.
    if (from < file.durableLength) touch(fd, from / pageSize, (file.durableLength - 1) / pageSize);
}

// Makes the present state the new durable one: length taken anew, saved pages and their places in
// the touched order dropped. The entry and its descriptor stay for later writes.
void flushed(int fd) {
    std::lock_guard<std::mutex> guard(section);
    if (!armed() || !tracking()) return;
    const std::optional<FileKey> key = keyOf(fd);
    if (!key) return;
    const auto file = state.files.find(*key);
    if (file == state.files.end()) return;
    file->second.durableLength = lengthOf(fd);
    file->second.before.clear();
    std::erase_if(state.touched, [&](const PageTouched& page) { return page.file == *key; });
}

void created(const std::string& path) {
    std::lock_guard<std::mutex> guard(section);
    if (armed() && tracking()) state.folderChanges.push_back({FolderChange::Kind::created, path, {}, {}});
}

void beforeRemoval(const std::string& path) {
    std::lock_guard<std::mutex> guard(section);
    if (!armed() || !tracking()) return;
    // Clears an image left by a removal that was announced but not completed.
    state.leaving.reset();
    if (std::optional<FileImage> image = durableImage(path)) state.leaving.emplace(path, std::move(*image));
}

void removed(const std::string& path) {
    std::lock_guard<std::mutex> guard(section);
    if (!armed() || !tracking()) return;
    if (std::optional<FileImage> image = leavingImage(path)) {
        state.folderChanges.push_back({FolderChange::Kind::removed, path, {}, std::move(image)});
    }
}

void renamed(const std::string& from, const std::string& to) {
    std::lock_guard<std::mutex> guard(section);
    // When the rename replaced nothing, the image is empty and undoing it only moves the file
    // back.
    if (armed() && tracking()) state.folderChanges.push_back({FolderChange::Kind::renamed, from, to, leavingImage(to)});
}

void beforeFolderChange() {
    std::lock_guard<std::mutex> guard(section);
    // The zero test stands before the increment, so folder changes are counted only when armed for
    // them.
    if (!armed() || state.nthFolderChange == 0 || ++state.folderChangesSeen != state.nthFolderChange) return;
    switch (state.action) {
        case WriteFaultAction::exitProcess: ::_exit(0);
        case WriteFaultAction::killProcess: endProcess();
        case WriteFaultAction::powerCut: cut(state.keep);
        case WriteFaultAction::failWrite: return;
    }
}

void folderFlushed(const std::string& path) {
    std::lock_guard<std::mutex> guard(section);
    if (!armed() || !tracking()) return;
    const std::string folder = folderOf(path);
    // A rename is the target folder's; the engine moves files within one folder.
    std::erase_if(state.folderChanges, [&](const FolderChange& change) {
        return folderOf(change.kind == FolderChange::Kind::renamed ? change.to : change.path) == folder;
    });
}

}  // namespace platform::write_fault

namespace wf = platform::write_fault;

namespace {

// The state is replaced before the flag is raised. Relaxed order is enough because the hooks test
// the flag again under the mutex, which also makes the new state visible to them.
void arm(std::int64_t nthWrite, WriteFaultAction action, int error, PowerCut keep, std::int64_t nthFolderChange = 0) {
    std::lock_guard<std::mutex> guard(wf::section);
    wf::State fresh;
    fresh.nthWrite = nthWrite;
    fresh.nthFolderChange = nthFolderChange;
    fresh.action = action;
    fresh.error = error;
    fresh.keep = keep;
    wf::reset(std::move(fresh));
    wf::armedFlag.store(true, std::memory_order_relaxed);
}

}  // namespace

void armWriteFault(std::int64_t nthWrite, WriteFaultAction action, int error) {
    arm(nthWrite, action, error, PowerCut::none());
}

void armPowerCut(std::int64_t nthWrite, PowerCut keep) { arm(nthWrite, WriteFaultAction::powerCut, 0, keep); }

void armFolderChangeFault(std::int64_t nthChange, WriteFaultAction action, PowerCut keep) {
    // The largest count as nthWrite keeps writes from firing the fault, while for a power cut
    // their pages are still tracked.
    arm(std::numeric_limits<std::int64_t>::max(), action, 0, keep, nthChange);
}

void disarmWriteFault() {
    std::lock_guard<std::mutex> guard(wf::section);
    wf::armedFlag.store(false, std::memory_order_relaxed);
    wf::reset({});
}

// Reads 0 after disarming, so the count must be taken before.
std::int64_t writesSinceArmed() {
    std::lock_guard<std::mutex> guard(wf::section);
    return wf::state.seen;
}

void cutPowerNow(PowerCut keep) {
    std::lock_guard<std::mutex> guard(wf::section);
    wf::cut(keep);
}

std::string describe(const PowerCut& cut) {
    switch (cut.keep) {
        case PowerCut::Keep::none: return "none";
        case PowerCut::Keep::all: return "all";
        case PowerCut::Keep::firstPages: return "first " + std::to_string(cut.pages) + " pages";
        case PowerCut::Keep::sample: return "sample " + std::to_string(cut.seed);
    }
    return {};
}

// With samples 3 this gives eight states; with 0 or less, just the five fixed ones.
std::vector<PowerCut> powerCutStates(int samples) {
    std::vector<PowerCut> states{PowerCut::none(), PowerCut::all(), PowerCut::firstPages(1), PowerCut::firstPages(2),
                                 PowerCut::firstPages(4)};
    for (int seed = 1; seed <= samples; ++seed) states.push_back(PowerCut::sample(static_cast<std::uint64_t>(seed)));
    return states;
}
