// DZobjMemo4 (memo_file4.h): the dBASE IV block heads and the chain of free runs that new memos
// take first.
#include "dbf/table/memo_file4.h"

#include "dbf/base/byte_order.h"
#include "dbf/base/engine_errors.h"
#include "dbf/table/table_file.h"

#include <algorithm>

using namespace memo_format;

DZobjMemo4::DZobjMemo4(DZO_dBaseDBF* owner, const std::string& tableFileName, const std::string& password,
                       bool readWrite, bool shared, std::uint8_t version)
    : DZobjMemo(owner, tableFileName, password, readWrite, shared, version) {
    HeadLength = memoHeadLength;
    ReadHeader();
    UseBlockSize(byte_order::getLe32(BlockHead.data() + db4BlockSizeOffset));
    // Builders write only the header's 24 bytes; the file is made one whole block on first open, but a
    // reader must not change it.
    if (ReadWrite && FileSize() < BlockSize) {
        std::vector<std::uint8_t> block(static_cast<std::size_t>(BlockSize), 0);
        std::copy_n(BlockHead.begin(), std::min<std::int32_t>(headImageSize, BlockSize), block.begin());
        WriteAt(0, block.data(), BlockSize);
    }
}

std::int64_t DZobjMemo4::BlockDataLength() {
    if (BlockHead[0] != db4HeadMark || BlockHead[1] != db4HeadMark) {
        MemoFormatError(subcode::memoBlockInvalid);
        return memoHeadLength;
    }
    return byte_order::getLe32(BlockHead.data() + 4);
}

void DZobjMemo4::WriteEndMark(std::uint8_t*) {}

void DZobjMemo4::LinkRun(std::int64_t run, std::uint32_t next) {
    std::uint8_t bytes[4];
    byte_order::putLe32(bytes, next);
    WriteAt(static_cast<std::int32_t>(BlockPosition(run)), bytes, 4);
}

void DZobjMemo4::ReserveBlocks(std::int32_t length) {
    const auto needed =
        static_cast<std::int32_t>((memoHeadLength + static_cast<std::int64_t>(length) + BlockSize - 1) / BlockSize);
    if (RewriteInPlace && CurrentBlock > 0 && (MemoSpan(CurrentBlock) + BlockSize - 1) / BlockSize >= needed) {
        SetBlockHead(length, needed);
        return;
    }

    ReadHeader();
    std::int64_t end = BlocksInFile();
    if (end == 0) {
        end = 1;
        WriteHeader(headImageSize);
    }
    std::int64_t previous = 0;
    std::int64_t run = byte_order::getLe32(BlockHead.data());
    std::int64_t taken = -1;
    // Every run holds at least one block of the file, so a longer walk means a cycle.
    for (std::int64_t steps = 0; run < end && taken < 0; ++steps) {
        if (steps >= end || run < 1) {
            MemoFormatError(subcode::memoBlockInvalid);
            return;
        }
        std::uint8_t head[8] = {};
        ReadAt(static_cast<std::int32_t>(BlockPosition(run)), head, 8);
        // A header left pointing at a live memo (as by writers that keep no chain) ends the chain
        // there: taking that "run" would overwrite the memo.
        if (head[0] == db4HeadMark && head[1] == db4HeadMark) break;
        const std::uint32_t next = byte_order::getLe32(head);
        const std::uint32_t runLength = byte_order::getLe32(head + 4);
        if (run + runLength > end) {
            MemoFormatError(subcode::memoBlockInvalid);
            return;
        }
        if (runLength >= static_cast<std::uint32_t>(needed)) {
            std::uint32_t link = next;
            if (runLength > static_cast<std::uint32_t>(needed)) {
                const std::int64_t rest = run + needed;
                byte_order::putLe32(head + 4, runLength - static_cast<std::uint32_t>(needed));
                WriteAt(static_cast<std::int32_t>(BlockPosition(rest)), head, 8);
                link = static_cast<std::uint32_t>(rest);
            }
            LinkRun(previous, link);
            taken = run;
        } else {
            previous = run;
            run = next;
        }
    }
    if (taken < 0) {
        taken = end;
        LinkRun(previous, static_cast<std::uint32_t>(end + needed));
    }
    CurrentBlock = static_cast<std::int32_t>(taken);
    SetBlockHead(length, needed);
}

void DZobjMemo4::SetBlockHead(std::int32_t length, std::int32_t blocks) {
    BlockCount = blocks;
    BlockHead.fill(0);
    BlockHead[0] = db4HeadMark;
    BlockHead[1] = db4HeadMark;
    byte_order::putLe16(BlockHead.data() + 2, static_cast<std::uint16_t>(memoHeadLength));
    byte_order::putLe32(BlockHead.data() + 4, static_cast<std::uint32_t>(length + memoHeadLength));
}

void DZobjMemo4::ReleaseBlocks(std::int32_t block) {
    if (block < 1 || block >= BlocksInFile()) {
        MemoFormatError(subcode::memoBlockInvalid);
        return;
    }
    const std::int64_t span = MemoSpan(block);
    const auto runLength = static_cast<std::uint32_t>((span + BlockSize - 1) / BlockSize);
    ReadHeader();
    std::uint8_t head[8];
    byte_order::putLe32(head, byte_order::getLe32(BlockHead.data()));
    byte_order::putLe32(head + 4, runLength);
    WriteAt(static_cast<std::int32_t>(BlockPosition(block)), head, 8);
    byte_order::putLe32(BlockHead.data(), static_cast<std::uint32_t>(block));
    byte_order::putLe32(BlockHead.data() + 4, 0);
    WriteHeader(8);
}

void DZobjMemo4::CommitReplacedBlocks() {
    std::vector<std::int32_t> blocks;
    blocks.swap(replacedBlocks_);
    DZobjMemo::CommitReplacedBlocks();
    if (blocks.empty()) return;
    // A replaced memo stays readable until the record that points at its successor, and the
    // successor itself, are on the disk: through a power cut the record may still point at it.
    FlushFile();
    if (OwnerTable != nullptr) OwnerTable->DZO_DiskFile::FlushFile();
    MemoLock lock(*this);
    for (const std::int32_t block : blocks) ReleaseBlocks(block);
}
