// The table test helpers (table_test_support.h). Another process's locks are read from /proc/locks.
#include "tests/dbf/table/table_test_support.h"

#include "dbf/base/name_list.h"
#include "dbf/table/password_cipher.h"
#include "dbf/table/table_builder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace table_test {

// Stream buffer iterators take the bytes unformatted, so whitespace is kept. A file that cannot be
// opened gives an empty vector, not an error.
std::vector<std::uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Takes the folder from the environment if it exists, otherwise climbs from the source folder.
// From /a/b it tries /a/b/shared/fixtures, /a/shared/fixtures, then /shared/fixtures. The path
// returned is not checked, so a missing fixture shows up when the caller opens or copies it.
std::string fixturePath(const std::string& relativePath) {
    namespace fs = std::filesystem;
    const char* given = std::getenv("VARNEX_FIXTURES_DIR");
    fs::path root = given == nullptr ? fs::path() : fs::path(given);
    // A worktree of the repository lies one folder deeper than the clone the variable is set for:
    // the nearest shared/fixtures above the sources is the same folder.
    const char* source = std::getenv("VARNEX_TEST_SOURCE_DIR");
    for (fs::path up = source == nullptr ? fs::path() : fs::path(source); !fs::is_directory(root) && !up.empty();
         up = up.parent_path()) {
        root = up / "shared" / "fixtures";
        // The parent of the root folder is the root itself, so without this the climb would not
        // end there.
        if (up == up.parent_path()) break;
    }
    return (root / "dbf" / relativePath).string();
}

std::string copyFixture(const TemporaryFolder& folder, const std::string& relativePath) {
    const std::filesystem::path source = fixturePath(relativePath);
    // Just the file name is kept, so fixtures of the same name from different subfolders replace
    // each other in the folder.
    const std::string target = folder.file(source.filename().string());
    std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing);
    // copy_file carries the permissions over, so a read-only fixture would give a copy that cannot
    // be opened for writing.
    std::filesystem::permissions(target, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    return target;
}

void buildTable(BuilderKind kind, const std::string& fileName, const std::vector<std::string>& fieldLines) {
    std::unique_ptr<DZO_DBFBuild> builder;
    switch (kind) {
        case BuilderKind::DBaseIII: builder = std::make_unique<DZO_DBFBuild>(fileName); break;
        case BuilderKind::DBaseIV: builder = std::make_unique<DZO_DB4Build>(fileName); break;
        case BuilderKind::FoxPro: builder = std::make_unique<DZO_DBFoxBuild>(fileName); break;
    }
    for (const std::string& line : fieldLines) {
        // NextListItem moves this 1-based position on, so the four calls must stay in the order of
        // the line: "Age;N;3;0" gives Age, N, 3, 0.
        std::int32_t position = 1;
        std::string name, type, length, decimals;
        NextListItem(line, position, name);
        NextListItem(line, position, type);
        NextListItem(line, position, length);
        NextListItem(line, position, decimals);
        // An empty type falls back to C, but length and decimals must be numbers, because
        // std::stoi throws on empty text.
        builder->AddField(name, type.empty() ? 'C' : type[0], std::stoi(length), std::stoi(decimals));
    }
    builder->CreateTable();
}

void encipherTable(const std::string& path, const std::string& password) {
    std::vector<std::uint8_t> bytes = readFile(path);
    // Header and record lengths are two-byte little-endian numbers in the dBase header, at offsets
    // 8 and 10.
    const std::int32_t headerLength = bytes[8] | (bytes[9] << 8);
    const std::int32_t length = bytes[10] | (bytes[11] << 8);
    // The first 32 bytes stay plain so the lengths remain readable, and so does the last header
    // byte, the terminator; hence 33 less. With five fields of 32 bytes the header is 193 long and
    // 160 bytes are enciphered.
    CryptBuffer(password, &bytes[32], &bytes[32], true, headerLength - 33);
    // Every record is enciphered on its own, starting with its deletion flag. Bytes after the last
    // whole record, such as an end-of-file mark, are left as they are.
    for (std::size_t at = static_cast<std::size_t>(headerLength); at + static_cast<std::size_t>(length) <= bytes.size();
         at += static_cast<std::size_t>(length)) {
        CryptBuffer(password, &bytes[at], &bytes[at], true, length);
    }
    bytes[15] = 1;
    writeFile(path, bytes);
}

const std::vector<std::string>& examinationFields() {
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    static const std::vector<std::string> fields = {
        "Name;C;50;0", "Age;C;30;0",  "Sex;L;1;0",   "Eye;L;1;0",  "Diagn;C;250;0", "MDate;C;10;0",
        "MTime;C;8;0", "Flg1;L;1;0",  "Flg2;L;1;0",  "Fon;N;2;0",  "Point;N;1;0",   "PAmpl;N;2;0",
        "Ampl;N;2;0",  "Sound;L;1;0", "Delay;N;2;0", "Res;M;10;0",
    };
    return fields;
}

// The lock needs a process of its own: fcntl locks belong to a process and do not conflict with
// that process's other requests. One pipe reports whether the child got the lock, the other keeps
// the child waiting until the holder is destroyed.
LockHolder::LockHolder(const std::string& path, std::uint32_t start, std::uint32_t length) {
    int ready[2];
    int release[2];
    if (pipe(ready) != 0 || pipe(release) != 0) throw std::runtime_error("pipe failed");
    child_ = fork();
    if (child_ == 0) {
        close(ready[0]);
        // If the child kept its own copy of this write end, its read below would not see the end
        // of the pipe when the parent closes its copy.
        close(release[1]);
        // Opened and locked after the fork, because a child does not inherit fcntl locks.
        const int fd = open(path.c_str(), O_RDWR);
        struct flock region {};
        region.l_type = F_WRLCK;
        region.l_whence = SEEK_SET;
        region.l_start = static_cast<off_t>(start);
        region.l_len = static_cast<off_t>(length);
        // F_SETLK does not wait, so a range already locked elsewhere is answered with 0 at once.
        const char answer = (fd >= 0 && fcntl(fd, F_SETLK, &region) == 0) ? '1' : '0';
        (void)!write(ready[1], &answer, 1);
        char byte;
        (void)!read(release[0], &byte, 1);
        // Leaves without running the exit handlers or flushing the stream buffers copied from the
        // test process.
        _exit(0);
    }
    // With this end closed, a child that dies early, or a fork that failed, ends the read below
    // and leaves the answer at 0.
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char answer = '0';
    (void)!read(ready[0], &answer, 1);
    close(ready[0]);
    if (answer != '1') throw std::runtime_error("the lock holder could not lock " + path);
}

LockHolder::~LockHolder() {
    // Closing comes first: it ends the child's read and lets it exit. Waiting first would block
    // for good. Once waitpid returns, the child has gone and its lock with it.
    close(release_);
    waitpid(child_, nullptr, 0);
}

namespace {

// One pass over /proc/locks, sorted and without repeats. The kernel hands the file out a page per
// read and lets go of its lock list in between, so while other processes lock and unlock a pass can
// show an entry twice or miss one.
std::vector<SeenLock> readLocksOnce(const struct stat& info) {
    std::vector<SeenLock> seen;
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string id, kind, advisory, mode, pid, device, start, end;
        fields >> id >> kind;
        if (kind == "->") fields >> kind;  // a waiting request
        fields >> advisory >> mode >> pid >> device >> start >> end;
        // Share modes are whole-file flocks; only the byte ranges are of interest here. The file is
        // "major:minor:inode": an inode number alone may be another file system's file.
        unsigned devMajor = 0, devMinor = 0;
        unsigned long long inode = 0;
        // The device numbers are hexadecimal and the inode decimal, as in 08:01:1234.
        if (kind == "FLOCK" || std::sscanf(device.c_str(), "%x:%x:%llu", &devMajor, &devMinor, &inode) != 3) continue;
        if (devMajor != major(info.st_dev) || devMinor != minor(info.st_dev) || inode != info.st_ino) continue;
        // A lock reaching to the end of the file has the word EOF for its end, stored here as the
        // largest 64-bit value.
        seen.push_back({std::stoull(start), end == "EOF" ? ~0ull : std::stoull(end)});
    }
    // The order matters twice: std::unique drops only neighbouring repeats, and locksSeen compares
    // two passes element by element.
    std::sort(seen.begin(), seen.end(), [](const SeenLock& a, const SeenLock& b) {
        return a.start != b.start ? a.start < b.start : a.end < b.end;
    });
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    return seen;
}

}  // namespace

// Reads until two passes in a row are equal: for A, B, B it returns B after the third. After 51
// passes without agreement the last one is returned. A file that cannot be examined gives an empty
// list, the same as one without locks.
std::vector<SeenLock> locksSeen(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return {};
    // Two passes that agree are taken as the truth; the file's own locks do not change meanwhile.
    std::vector<SeenLock> previous = readLocksOnce(info);
    for (int pass = 0; pass < 50; ++pass) {
        std::vector<SeenLock> current = readLocksOnce(info);
        if (current == previous) return current;
        previous = std::move(current);
    }
    return previous;
}

// Catches what derives from std::exception; anything else thrown passes through to the caller.
std::string errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(none)";
}

}  // namespace table_test
