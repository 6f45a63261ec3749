#pragma once
// Helpers of the table tests: a temporary folder, whole-file reads and writes, tables built from
// "name;type;length;decimals" lines, and the message of the engine error an action raises.

#include "tests/support/temporary_folder.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace table_test {

using testing_support::TemporaryFolder;

std::vector<std::uint8_t> readFile(const std::string& path);
void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
// A copy of a fixture of VARNEX_FIXTURES_DIR/dbf in the folder, for tests that open it for writing.
std::string copyFixture(const TemporaryFolder& folder, const std::string& relativePath);
std::string fixturePath(const std::string& relativePath);

enum class BuilderKind { DBaseIII, DBaseIV, FoxPro };

// Creates the table from lines "Name;C;50;0" with the builder of that kind.
void buildTable(BuilderKind kind, const std::string& fileName, const std::vector<std::string>& fieldLines);

// Enciphers a plain table in place with the password: descriptors, records and the header mark.
void encipherTable(const std::string& path, const std::string& password);

// The examination table's 16 field lines.
const std::vector<std::string>& examinationFields();

// Another process that holds a write lock on a byte range of a file for its lifetime.
class LockHolder {
public:
    LockHolder(const std::string& path, std::uint32_t start, std::uint32_t length);
    ~LockHolder();
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

private:
    int child_ = -1;
    int release_ = -1;
};

struct SeenLock {
    std::uint64_t start;
    std::uint64_t end;  // the last byte
    bool operator==(const SeenLock&) const = default;
};

// The byte-range locks on the file as another process reads them in /proc/locks.
std::vector<SeenLock> locksSeen(const std::string& path);

// The message of the EDozidorError, EDozidorEncryption or other exception the action raised;
// "(none)" when it raised nothing.
std::string errorOf(const std::function<void()>& action);

}  // namespace table_test
