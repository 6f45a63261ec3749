// The bare read floor of bench_support.h in plain POSIX calls, and its self-timing peers.
#include "bench/bench_support.h"

#include "dbf/base/byte_order.h"
#include "dbf/table/field_layer.h"
#include "tests/support/run_program.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace bench {

namespace {

// The upper bound for one table read; bareRead rounds it down to a whole number of records.
constexpr std::size_t pieceBytes = 64 * 1024;
// The length stored at offset 4 of a memo counts these bytes too, so bareRead subtracts them to
// get the data alone.
constexpr std::int32_t memoHeadBytes = 8;

// pread takes its own position and leaves the descriptor's offset alone, so calls need no seek
// between them. Fewer bytes than asked, as at the end of the file, throws.
void readExactly(int fd, void* buffer, std::size_t count, off_t position) {
    if (::pread(fd, buffer, count, position) != static_cast<ssize_t>(count)) throw std::runtime_error("short read");
}

// The block number a memo field holds: digits behind blanks.
long memoBlock(const std::uint8_t* field, std::size_t length) {
    long block = 0;
    for (std::size_t i = 0; i < length; ++i) {
        // Blanks are skipped and an all-blank field gives 0, which bareRead takes as a record
        // without a memo. "   12" goes 1, then 1 * 10 + 2 = 12.
        if (field[i] >= '0' && field[i] <= '9') block = block * 10 + (field[i] - '0');
    }
    return block;
}

}  // namespace

long readExamination(DZO_dBaseFld& table, std::vector<std::uint8_t>& memo) {
    long bytes = 0;
    for (const char* name : {"Name", "Age", "Diagn", "MDate", "MTime"})
        bytes += static_cast<long>(table.StringGetByName(name).size());
    for (const char* name : {"Sex", "Eye", "Flg1", "Flg2", "Sound"}) bytes += table.LogicGetByName(name) ? 1 : 0;
    // Numbers add their value cut to a whole number and true flags add 1, so the total shows that
    // the fields were read but is no exact byte count.
    for (const char* name : {"Fon", "Point", "PAmpl", "Ampl", "Delay"})
        bytes += static_cast<long>(table.NumberGetByName(name));
    auto size = static_cast<std::int32_t>(memo.size());
    if (table.MemoReadByName("Res", memo.data(), size)) bytes += size;
    return bytes;
}

BareRead bareRead(const std::string& tablePath, std::int32_t memoCapacity) {
    std::string tableFile;
    std::string memoFile;
    {
        // The engine lives in this inner block, so it is gone before the clock starts and only the
        // two file names remain.
        DZO_dBaseFld engine(tablePath, "", false, true);
        tableFile = engine.FileName;
        if (DZobjMemo* memo = engine.OpenMemo()) memoFile = memo->FileName;
    }
    BareRead result;
    const auto start = std::chrono::steady_clock::now();
    const int table = ::open(tableFile.c_str(), O_RDONLY | O_CLOEXEC);
    const int memo = ::open(memoFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (table < 0 || memo < 0) throw std::runtime_error("cannot open " + tablePath);

    std::uint8_t header[32];
    readExactly(table, header, sizeof header, 0);
    const std::size_t headerLength = byte_order::getLe16(header + 8);
    const std::size_t recordLength = byte_order::getLe16(header + 10);
    std::vector<std::uint8_t> descriptors(headerLength - 32);
    readExactly(table, descriptors.data(), descriptors.size(), 32);
    std::size_t memoOffset = 0;
    std::size_t memoLength = 0;
    // The offset starts at 1 because a record's first byte is its deletion mark. Fields of 20 and
    // 3 bytes before the memo field put it at 1 + 20 + 3 = 24. The byte 0x0D ends the descriptors.
    for (std::size_t at = 0, offset = 1; at + 32 <= descriptors.size() && descriptors[at] != 0x0D; at += 32) {
        const std::size_t length = descriptors[at + 16];
        if (descriptors[at + 11] == 'M') {
            memoOffset = offset;
            memoLength = length;
            break;
        }
        offset += length;
    }
    if (memoLength == 0) throw std::runtime_error("no memo field in " + tablePath);
    std::uint8_t memoHeader[32];
    readExactly(memo, memoHeader, sizeof memoHeader, 0);
    const off_t blockSize = byte_order::getLe32(memoHeader + 20);

    struct stat status {};
    if (::fstat(table, &status) != 0) throw std::runtime_error("fstat failed");
    // The count comes from the file's size; the division drops a tail shorter than a record, such
    // as an end-of-file byte.
    const std::size_t records = (static_cast<std::size_t>(status.st_size) - headerLength) / recordLength;
    // Whole records only, so none straddles two reads: 1,000-byte records give 65 to a piece,
    // 65,000 bytes.
    const std::size_t piece = std::max<std::size_t>(pieceBytes / recordLength, 1) * recordLength;
    std::vector<std::uint8_t> buffer(piece);
    std::vector<std::uint8_t> memoImage(static_cast<std::size_t>(memoHeadBytes + memoCapacity));
    off_t position = static_cast<off_t>(headerLength);
    for (std::size_t done = 0; done < records;) {
        const std::size_t wanted = std::min(piece, (records - done) * recordLength);
        readExactly(table, buffer.data(), wanted, position);
        position += static_cast<off_t>(wanted);
        for (std::size_t at = 0; at < wanted; at += recordLength, ++done) {
            const long block = memoBlock(&buffer[at + memoOffset], memoLength);
            if (block == 0) continue;
            // A short read is accepted here, since the last memo may end before the capacity does;
            // only its head must be whole.
            const ssize_t got = ::pread(memo, memoImage.data(), memoImage.size(), block * blockSize);
            if (got < memoHeadBytes) throw std::runtime_error("memo beyond the end");
            const std::int64_t length = std::int64_t(byte_order::getLe32(&memoImage[4])) - memoHeadBytes;
            // Counts the smallest of the stored length, the capacity and the bytes that came. A
            // stored length of 998 is 990 bytes of data.
            result.memoBytes += std::min<std::int64_t>({length, memoCapacity, got - memoHeadBytes});
        }
    }
    result.records = static_cast<long>(records);
    ::close(memo);
    ::close(table);
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
}

double peerLoopSeconds(const std::vector<std::string>& command) {
    std::string printed;
    if (runProgram(command, {}, &printed).exitStatus != 0) return 0;
    while (!printed.empty() && (printed.back() == '\n' || printed.back() == ' ')) printed.pop_back();
    // Without a newline find_last_of gives npos, and npos + 1 wraps to 0, so a single line is
    // parsed from its start. Text that is no number gives 0, the same answer as a failed run.
    return std::strtod(printed.c_str() + (printed.find_last_of('\n') + 1), nullptr);
}

}  // namespace bench
