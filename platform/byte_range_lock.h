#pragma once
// Byte-range locks taken through one open file of this process, with the exclusion between holders
// that the kernel does not give: all holders share the one file description, which the kernel's
// open-file-description locks treat as one owner, and an unlock through it would free any holder's
// bytes in the range. Across processes the kernel's locks exclude each other as usual.

#include <cstdint>
#include <mutex>
#include <vector>

namespace platform {

class ByteRangeLocks {
public:
    // Offsets and lengths are unsigned 32-bit, so regions reach up to byte 0xFFFFFFFF. A region of
    // length 0 is recorded and neither excludes nor is excluded. Returns 0, or lockViolation when another holder
    // here or another process holds a byte of the region, or the code of another failure.
    // A descriptor open for reading only takes a shared lock: the kernel allows no other there.
    std::int32_t lock(int fd, bool writable, const void* holder, std::uint32_t start, std::uint32_t length);

    // Frees a region the holder locked with exactly this start and length; notLocked when it holds
    // none such.
    std::int32_t unlock(int fd, const void* holder, std::uint32_t start, std::uint32_t length);

private:
    struct Region {
        const void* holder;
        std::uint64_t start;
        std::uint64_t end;  // one past the last byte
    };

    std::mutex mutex_;
    std::vector<Region> regions_;
};

}  // namespace platform
