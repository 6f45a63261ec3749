// DZobjMemo (memo_file.h): the header, reading and writing memos under the memo lock, and the dBASE
// III blocks and end marks that the other kinds replace. The formats are stated in memo_format.h.
#include "dbf/table/memo_file.h"

#include "dbf/base/byte_order.h"
#include "dbf/base/engine_errors.h"
#include "dbf/base/lock_protocol.h"
#include "dbf/base/text_helpers.h"
#include "dbf/table/password_cipher.h"
#include "dbf/table/table_file.h"
#include "dbf/table/table_format.h"
#include "platform/codepage.h"
#include "platform/file_error_code.h"

#include <algorithm>
#include <cstring>

using namespace memo_format;

namespace {

// A memo read asks for at most this much data at once with the head; a longer memo takes a second read.
constexpr std::int32_t firstReadLimit = 16 * 1024;

}  // namespace

std::string memoFileName(const std::string& tableFileName, std::uint8_t version) {
    std::string name = tableFileName;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    const std::size_t slash = name.find_last_of('/');
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.resize(dot);
    const bool fox = version == table_format::versionVisualFox || version == table_format::versionFoxMemo;
    return name + (fox ? ".FPT" : ".DBT");
}

DZobjMemo::DZobjMemo(DZO_dBaseDBF* owner, const std::string& tableFileName, const std::string& password, bool readWrite,
                     bool shared, std::uint8_t version)
    : DZO_DiskFile(memoFileName(tableFileName, version), readWrite, shared),
      OwnerTable(owner),
      MemoKind(version),
      MemoLockOffset(lock_protocol::defaultRegions.appendLockOffset),
      MemoEncrypted(!password.empty()),
      ReadKey(password),
      WriteKey(password) {
    if (!ExistedAtCreate) {
        RaiseError(platform::file_error::fileNotFound, subcode::memoFileMissing, FileName);
        return;
    }
    OpenFile();
}

DZobjMemo::~DZobjMemo() = default;

void DZobjMemo::RaiseError(std::int32_t code, std::int32_t subcode, const std::string& information) {
    if (OwnerTable != nullptr) {
        OwnerTable->RaiseError(code, subcode, information);
    } else {
        DZO_DiskFile::RaiseError(code, subcode, information);
    }
}

void DZobjMemo::MemoFormatError(std::int32_t subcode) { RaiseError(engine_error::memoFormatError, subcode, FileName); }

bool DZobjMemo::PasswordPrefix(bool writing) const {
    return HeadLength == 0 && !(writing ? WriteKey : ReadKey).empty();
}

std::int32_t DZobjMemo::DataOffset(bool writing) const {
    return PasswordPrefix(writing) ? db3LengthPrefix : HeadLength;
}

std::int32_t DZobjMemo::BlocksFor(std::int64_t dataLength, bool writing) const {
    const std::int64_t endMarks = HeadLength == 0 ? db3EndMarks : 0;
    const std::int64_t bytes = DataOffset(writing) + dataLength + endMarks;
    return static_cast<std::int32_t>((bytes + BlockSize - 1) / BlockSize);
}

std::int64_t DZobjMemo::BlocksInFile() {
    // A last block cut short still holds a memo: some writers do not pad the last one.
    return (FileSize() + BlockSize - 1) / BlockSize;
}

std::int64_t DZobjMemo::BlockPosition(std::int64_t block) {
    const std::int64_t position = block * BlockSize;
    if (block < 0 || position > table_format::maxFileSize) MemoFormatError(subcode::memoBlockInvalid);
    return position;
}

void DZobjMemo::ReadHeader() {
    BlockHead.fill(0);
    ReadAt(0, BlockHead.data(), headImageSize);
}

void DZobjMemo::WriteHeader(std::int32_t count) { WriteAt(0, BlockHead.data(), count); }

void DZobjMemo::UseBlockSize(std::uint32_t size) {
    if (size < static_cast<std::uint32_t>(minBlockSize) || size > static_cast<std::uint32_t>(maxBlockSize)) {
        MemoFormatError(subcode::memoBlockInvalid);
        return;
    }
    BlockSize = static_cast<std::int32_t>(size);
}

std::int32_t DZobjMemo::NextFreeFromHeader(bool bigEndian) {
    ReadHeader();
    const std::uint32_t next =
        bigEndian ? byte_order::getBe32(BlockHead.data()) : byte_order::getLe32(BlockHead.data());
    // The next memo goes at the end of the file; a header that points into the header block, or
    // beyond any file, would overwrite it or grow the file by that much.
    if (next < 1) MemoFormatError(subcode::memoBlockInvalid);
    BlockPosition(next);
    // A writer that ended between advancing the header and writing its memo leaves the header
    // beyond the end: the blocks there were never written, so the end of the file is free.
    const std::int64_t endBlock = std::max<std::int64_t>((FileSize() + BlockSize - 1) / BlockSize, 1);
    return static_cast<std::int32_t>(std::min<std::int64_t>(next, endBlock));
}

std::int64_t DZobjMemo::BlockDataLength() { return 0; }

std::int32_t DZobjMemo::MemoSpan(std::int32_t block) {
    std::int32_t got = 0;
    // A dBASE III memo without a length in front is measured by its end mark: read a block at once.
    return ReadMemoStart(block, HeadLength == 0 && !PasswordPrefix(false) ? BlockSize : headImageSize, got);
}

std::int32_t DZobjMemo::ReadMemoStart(std::int32_t block, std::int32_t wanted, std::int32_t& got) {
    got = 0;
    if (block == 0) return HeadLength;
    const std::int64_t position = BlockPosition(block);
    wanted = std::max(wanted, headImageSize);
    if (memoStart_.size() < static_cast<std::size_t>(wanted)) memoStart_.resize(static_cast<std::size_t>(wanted));
    got = ReadAt(static_cast<std::int32_t>(position), memoStart_.data(), wanted);
    if (got == 0) {
        MemoFormatError(subcode::memoBlockInvalid);
        return HeadLength;
    }
    BlockHead.fill(0);
    std::copy_n(memoStart_.begin(), std::min(got, headImageSize), BlockHead.begin());
    // A read that came short tells where the file ends; only a memo longer than what was read needs
    // the file's size to show that it does not reach past the end.
    const auto pastTheEnd = [&](std::int64_t bytes) {
        return bytes > got && (got < wanted || bytes > FileSize() - position);
    };
    std::int64_t span = 0;
    if (HeadLength > 0) {
        span = BlockDataLength();
    } else if (PasswordPrefix(false)) {
        span = byte_order::getLe32(BlockHead.data());
        if (pastTheEnd(span + db3LengthPrefix)) {
            MemoFormatError(subcode::memoBlockInvalid);
            return HeadLength;
        }
    } else {
        const auto end = memoStart_.begin() + got;
        const auto mark = std::find(memoStart_.begin(), end, db3EndMark);
        span = mark - memoStart_.begin();
        bool ended = mark != end || got < wanted;
        std::vector<std::uint8_t> page;
        for (std::int64_t at = position + got; !ended && span < db3MaxLength; at += BlockSize) {
            page.resize(static_cast<std::size_t>(BlockSize));
            const std::int32_t more = ReadAt(static_cast<std::int32_t>(at), page.data(), BlockSize);
            const auto pageEnd = page.begin() + more;
            const auto pageMark = std::find(page.begin(), pageEnd, db3EndMark);
            span += pageMark - page.begin();
            ended = pageMark != pageEnd || more < BlockSize;
        }
        span = std::min<std::int64_t>(span, db3MaxLength);
    }
    // A head must count itself and may not reach past the end of the file.
    if (HeadLength > 0 && (span < HeadLength || pastTheEnd(span))) {
        MemoFormatError(subcode::memoBlockInvalid);
        return HeadLength;
    }
    return static_cast<std::int32_t>(span);
}

std::int32_t DZobjMemo::MemoLength(std::int32_t block) { return MemoSpan(block) - HeadLength; }

void DZobjMemo::ReadMemo(std::uint8_t* buffer, std::int32_t block, std::int32_t& size) {
    if (size == 0) return;
    CurrentBlock = block;
    BlockCount = 0;
    if (block == 0) {
        size = 0;
        buffer[0] = 0;
        return;
    }
    // One read brings the head and a memo of up to the size asked for, end marks included; only a
    // longer one needs more.
    const std::int32_t offset = DataOffset(false);
    std::int32_t got = 0;
    const std::int32_t length =
        ReadMemoStart(block, offset + std::clamp(size, 0, firstReadLimit) + (HeadLength == 0 ? db3EndMarks : 0), got) -
        HeadLength;
    size = std::max(0, std::min(size, length));
    BlockCount = BlocksFor(length, false);
    const std::int32_t inStart = std::clamp(got - offset, 0, size);
    std::copy_n(memoStart_.begin() + offset, inStart, buffer);
    std::int32_t delivered = inStart;
    if (inStart < size) {
        const std::int64_t rest = BlockPosition(block) + offset + inStart;
        delivered += ReadAt(static_cast<std::int32_t>(rest), buffer + inStart, size - inStart);
    } else {
        // The start may have come short at the end of the file; the memo itself came whole.
        LastError = platform::file_error::none;
    }
    size = delivered;
    if (MemoEncrypted) CipherBuffer(ReadKey, buffer, buffer, false, size);
}

void DZobjMemo::LockMemo() {
    std::uint32_t start = MemoLockOffset - 1;
    std::uint32_t length = 1;
    switch (static_cast<TdzLokProtocol>(LockProtocol)) {
        case TdzLokProtocol::DB4Lock: length = 2; break;
        case TdzLokProtocol::ClipLock: start = MemoLockOffset; break;
        default: break;
    }
    if (!lock_protocol::WaitForLock([&] { return LockRegion(start, length); })) {
        RaiseError(LastError, subcode::memoLock, FileName);
    }
}

DZobjMemo::MemoLock::MemoLock(DZobjMemo& memo) : memo_(memo) {
    if (memo_.Shared) memo_.LockMemo();
}

DZobjMemo::MemoLock::~MemoLock() {
    if (memo_.Shared) memo_.UnlockRegion();
}

std::int32_t DZobjMemo::WriteMemo(const std::uint8_t* data, std::int32_t& block, std::int32_t& size) {
    if (size == 0 && block == 0) return 0;
    // Without a length prefix a dBASE III memo ends at its first end mark, and readers stop counting
    // at 65519 bytes: a longer one would come back cut.
    if (size < 0 || (HeadLength == 0 && !PasswordPrefix(true) && size > db3MaxLength)) {
        RaiseError(engine_error::memoFormatError, subcode::writeAt, FileName);
        return block;
    }
    MemoLock lock(*this);
    CurrentBlock = block;
    ReserveBlocks(size);
    const std::int64_t imageSize = static_cast<std::int64_t>(BlockCount) * BlockSize;
    const std::int64_t position = BlockPosition(CurrentBlock);
    if (position + imageSize > table_format::maxFileSize) {
        RaiseError(engine_error::memoFormatError, subcode::writeAt, FileName);
        return block;
    }
    std::vector<std::uint8_t> image(static_cast<std::size_t>(imageSize), 0);
    std::int32_t at = 0;
    if (PasswordPrefix(true)) {
        byte_order::putLe32(image.data(), static_cast<std::uint32_t>(size));
        at = db3LengthPrefix;
    } else {
        std::copy_n(BlockHead.begin(), HeadLength, image.begin());
        at = HeadLength;
    }
    if (size > 0) CipherBuffer(WriteKey, data, image.data() + at, true, size);
    WriteEndMark(image.data() + at + size);
    WriteAt(static_cast<std::int32_t>(position), image.data(), static_cast<std::int32_t>(imageSize));
    // Only a memo that was written replaces the stored one; after a failure the field keeps its block.
    if (block != CurrentBlock) {
        if (block != 0) replacedBlocks_.push_back(block);
        unstoredBlocks_.push_back(CurrentBlock);
    }
    block = CurrentBlock;
    return CurrentBlock;
}

void DZobjMemo::ReserveBlocks(std::int32_t length) {
    const std::int32_t needed = BlocksFor(length, true);
    // Of the kinds with a memo head only the FoxPro one allocates here; its header is big-endian.
    const bool fox = HeadLength > 0;
    // A stored record's memo stays as it is until the record pointing at its successor is stored;
    // an abandoned edit finds it unchanged.
    const bool unstored =
        std::find(unstoredBlocks_.begin(), unstoredBlocks_.end(), CurrentBlock) != unstoredBlocks_.end();
    if (CurrentBlock == 0 || !(unstored || RewriteInPlace) || BlocksFor(MemoLength(CurrentBlock), false) < needed) {
        CurrentBlock = NextFreeFromHeader(fox);
        const auto next = static_cast<std::uint32_t>(CurrentBlock + needed);
        if (fox) {
            byte_order::putBe32(BlockHead.data(), next);
            WriteHeader(8);
        } else {
            byte_order::putLe32(BlockHead.data(), next);
            WriteHeader(headImageSize);
        }
    }
    BlockCount = needed;
    BlockHead.fill(0);
    if (fox) {
        byte_order::putBe32(BlockHead.data(), foxTypeText);
        byte_order::putBe32(BlockHead.data() + 4, static_cast<std::uint32_t>(length));
    }
}

void DZobjMemo::CommitReplacedBlocks() {
    replacedBlocks_.clear();
    unstoredBlocks_.clear();
}

void DZobjMemo::DiscardReplacedBlocks() {
    replacedBlocks_.clear();
    unstoredBlocks_.clear();
}

void DZobjMemo::WriteEndMark(std::uint8_t* position) {
    position[0] = db3EndMark;
    position[1] = db3EndMark;
}

void DZobjMemo::ReleaseBlocks(std::int32_t) {}

void DZobjMemo::SetLockProtocol(std::uint8_t protocol) {
    LockProtocol = protocol;
    // An unknown protocol locks in the plain one-byte form at the offset it had.
    if (lock_protocol::isKnown(protocol)) MemoLockOffset = lock_protocol::regionsOf(protocol).appendLockOffset;
}

void DZobjMemo::StoreBaseName(const std::string& tableName) {
    ReadHeader();
    std::fill_n(BlockHead.begin() + baseNameOffset, 9, 0);
    const std::string base = platform::cp1251UpperText(FileBaseName(tableName)).substr(0, baseNameSize);
    std::copy(base.begin(), base.end(), BlockHead.begin() + baseNameOffset);
    WriteHeader(headImageSize);
}

bool DZobjMemo::RenameMemo(const std::string& newTableName) {
    const bool renamed = RenameFile(memoFileName(newTableName, MemoKind));
    if (renamed) StoreBaseName(newTableName);
    return renamed;
}
