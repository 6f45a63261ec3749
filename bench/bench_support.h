#pragma once
// What the table benchmarks share: reading every field of an examination record, the bare read floor
// that every engine read is printed beside, and the peers that time their own loops.

#include <cstdint>
#include <string>
#include <vector>

class DZO_dBaseFld;

namespace bench {

// Reads each field of the current examination record by name, as the programs name them, and its
// memo into memo (size: the capacity); answers the bytes of text and memo delivered.
long readExamination(DZO_dBaseFld& table, std::vector<std::uint8_t>& memo);

struct BareRead {
    long records = 0;
    long memoBytes = 0;
    double seconds = 0;
};

// The floor of a sequential read of a dBASE IV table with its memo file: the table read in 64 KiB
// pieces and each record's memo with one pread of its head and at most memoCapacity bytes, nothing
// decoded. Timed from opening the files to closing them; the engine finds the files' names.
BareRead bareRead(const std::string& tablePath, std::int32_t memoCapacity);

// Runs a peer that times its own loop and prints the seconds as its last line on standard output,
// so its interpreter's start-up stays out of the figure; 0 when it fails.
double peerLoopSeconds(const std::vector<std::string>& command);

}  // namespace bench
