// DZobjIndexFile (index_file.h): reporting errors through the owning table, reading and writing
// pages through the password cipher, and the file locks of writers.
#include "dbf/index/index_file.h"

#include "dbf/base/byte_order.h"
#include "dbf/base/engine_errors.h"
#include "dbf/base/lock_protocol.h"
#include "dbf/base/text_helpers.h"
#include "dbf/table/field_layer.h"
#include "dbf/table/password_cipher.h"
#include "platform/file_error_code.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {

// The cipher works on pages of this size; positions restart at 0 in every piece.
constexpr std::int32_t cipherPiece = 512;
constexpr std::int32_t largestCipheredPage = 32768;
// The unit of the block numbers of ReadBlock and WriteBlock.
constexpr std::int64_t blockBytes = 512;

// The path up to its last "." (the whole path when its file name has none).
std::string_view withoutExtension(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    const std::size_t folderEnd = path.find_last_of("\\:/");
    if (dot == std::string_view::npos || (folderEnd != std::string_view::npos && dot < folderEnd)) return path;
    return path.substr(0, dot);
}

void cipherPieces(const std::string& password, const std::uint8_t* source, std::uint8_t* target, bool encipher,
                  std::int32_t count) {
    for (std::int32_t at = 0; at < count; at += cipherPiece) {
        CipherBuffer(password, source + at, target + at, encipher, std::min(cipherPiece, count - at));
    }
}

}  // namespace

DZobjIndexFile::DZobjIndexFile(DZO_dBaseFld* owner)
    : Owner(owner), ExactSearch(owner != nullptr ? owner->ExactMatch : true) {
    SetLockProtocol(static_cast<std::uint8_t>(TdzLokProtocol::Default));
}

DZobjIndexFile::~DZobjIndexFile() = default;

bool DZobjIndexFile::AddTag(const std::string&, const std::string&, const std::string&, bool, bool) { return false; }

bool DZobjIndexFile::DeleteTag(const std::string&) { return false; }

void DZobjIndexFile::ReportError(std::int32_t code, std::int32_t subcode, const std::string& information) {
    if (Owner != nullptr) {
        Owner->RaiseError(code, subcode, information);
    } else {
        EngineErrorHook(code, subcode, information);
    }
}

std::int32_t DZobjIndexFile::AllocPage() { return -1; }

std::int32_t DZobjIndexFile::ResetEnd() { return -1; }

bool DZobjIndexFile::ReadPage(std::int32_t position, void* buffer, std::int32_t count) {
    if (!Disk) return false;
    const std::int32_t got = Disk->ReadAt(position, buffer, count);
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    if (Owner != nullptr && Owner->Encrypted) {
        cipherPieces(Owner->ReadKey, bytes, bytes, false, std::min(count, largestCipheredPage));
    }
    // Only a shared file can change under a page that was read.
    const bool kept = got == count && Disk->Shared;
    LastReadPosition = kept ? position : -1;
    if (kept) LastReadBytes.assign(bytes, bytes + count);
    return got == count;
}

void DZobjIndexFile::WritePage(std::int32_t position, const void* buffer, std::int32_t count) {
    if (!Disk) return;
    if (Owner == nullptr || !Owner->Encrypted) {
        Disk->WriteAt(position, buffer, count);
        return;
    }
    const std::int32_t length = std::min(count, largestCipheredPage);
    std::vector<std::uint8_t> copy(static_cast<std::size_t>(length));
    cipherPieces(Owner->WriteKey, static_cast<const std::uint8_t*>(buffer), copy.data(), true, length);
    Disk->WriteAt(position, copy.data(), length);
}

std::int32_t DZobjIndexFile::blockPosition(std::int32_t block) {
    const std::int64_t position = std::int64_t(block) * blockBytes;
    if (block < 0 || position > std::numeric_limits<std::int32_t>::max()) {
        // Only a damaged header, tag table or page leads here.
        ReportError(engine_error::notAnIndex, subcode::none, Disk ? Disk->FileName : IndexName);
        return -1;
    }
    return static_cast<std::int32_t>(position);
}

bool DZobjIndexFile::ReadBlock(std::int32_t block, void* buffer, std::int32_t count) {
    const std::int32_t position = blockPosition(block);
    return position >= 0 && DZobjIndexFile::ReadPage(position, buffer, count);
}

void DZobjIndexFile::WriteBlock(std::int32_t block, const void* buffer, std::int32_t count) {
    const std::int32_t position = blockPosition(block);
    if (position >= 0) DZobjIndexFile::WritePage(position, buffer, count);
}

void DZobjIndexFile::WriteOut() {
    for (DZobjIndexTag* tag : Tags) tag->Release();
    if (Disk) Disk->FlushFile();
}

void DZobjIndexFile::Reindex() {}

void DZobjIndexFile::DiscardForRebuild() {}

bool DZobjIndexFile::Rename(const std::string& newTableName) {
    if (!Disk) return false;
    const std::size_t dot = IndexName.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : IndexName.substr(dot);
    std::string newName = newTableName;
    const std::size_t tableDot = newName.rfind('.');
    const std::size_t folderEnd = newName.find_last_of("\\:/");
    if (tableDot != std::string::npos && (folderEnd == std::string::npos || tableDot > folderEnd)) {
        newName.erase(tableDot);
    }
    newName += extension;
    if (!Disk->RenameFile(newName)) return false;
    IndexName = std::string(FileNameWithoutFolder(newName));
    return true;
}

bool DZobjIndexFile::RecordChanged(std::int32_t recordNumber, bool appended) {
    NextPage = -1;
    for (DZobjIndexTag* tag : Tags) tag->KeyUpdate(recordNumber, appended);
    return true;
}

void DZobjIndexFile::BeginRecordWrite(bool appended, bool writeThrough) {
    if (!Disk || !Disk->ReadWrite) return;
    for (DZobjIndexTag* tag : Tags) {
        if (appended || tag->WriteChangesKey()) tag->BeginRecordWrite(writeThrough);
    }
}

void DZobjIndexFile::EndRecordWrite() {
    for (DZobjIndexTag* tag : Tags) tag->EndRecordWrite();
}

void DZobjIndexFile::ForgetRecord(std::int32_t recordNumber) noexcept {
    for (DZobjIndexTag* tag : Tags) {
        try {
            tag->ForgetKey(recordNumber);
        } catch (...) {
        }
    }
}

bool DZobjIndexFile::ChangedByOther() { return false; }

void DZobjIndexFile::SetLockProtocol(std::uint8_t protocol) {
    LockProtocol = protocol;
    const lock_protocol::TableRegions regions = lock_protocol::regionsOf(protocol);
    LockBase = regions.lockBase;
    LockTop = regions.appendLockOffset;
    LockSpan = regions.tableLockLength;
}

void DZobjIndexFile::ReEncrypt() {
    if (!Disk || Owner == nullptr) return;
    const std::int32_t blocks = Disk->FileSize() / cipherPiece;
    std::vector<std::uint8_t> block(cipherPiece);
    for (std::int32_t i = 0; i < blocks; ++i) {
        Disk->ReadAt(i * cipherPiece, block.data(), cipherPiece);
        CipherBuffer(Owner->ReadKey, block.data(), block.data(), false, cipherPiece);
        CipherBuffer(Owner->WriteKey, block.data(), block.data(), true, cipherPiece);
        Disk->WriteAt(i * cipherPiece, block.data(), cipherPiece);
    }
}

std::unique_ptr<DZO_DiskFile> DZobjIndexFile::OpenDisk(DZO_dBaseFld* owner, const std::string& fileName,
                                                       std::string_view defaultExtension, bool readWrite, bool shared,
                                                       bool create, bool overwrite) {
    std::string name = fileName;
    TrimPChar(name);
    name.erase(0, name.find_first_not_of(' '));
    name = AddDefaultExt(name, defaultExtension);
    // Folders keep their spelling (the resolver finds them); the file's own name is upper case.
    std::string folder(FolderOfPath(name));
    std::string base(FileNameWithoutFolder(name));
    UpperPChar(base.data(), base.size());
    IndexName = base;
    if (folder.empty() && owner != nullptr) folder = std::string(FolderOfPath(owner->FileName));
    const std::string path = folder + base;
    if (create) {
        auto probe = std::make_unique<DZO_DiskFile>(path, true, false);
        if (overwrite || !probe->ExistedAtCreate) {
            probe->CreateNew();
            return probe;
        }
    }
    auto disk = std::make_unique<DZO_DiskFile>(path, readWrite, shared);
    if (!disk->ExistedAtCreate) return nullptr;
    disk->OpenFile();
    return disk;
}

bool DZobjIndexFile::TryLockIndex() {
    if (!Disk) return false;
    if (!Disk->Shared) return true;
    const bool clipper = LockProtocol == static_cast<std::uint8_t>(TdzLokProtocol::ClipLock);
    const std::uint32_t start = clipper ? LockBase : LockTop - 1;
    const std::uint32_t length = LockProtocol == static_cast<std::uint8_t>(TdzLokProtocol::DB4Lock) ? 2 : 1;
    return Disk->LockRegion(start, length);
}

void DZobjIndexFile::WaitForIndexLock(lock_protocol::Waiter waiter) {
    if (!Disk || !Disk->Shared) return;
    if (!lock_protocol::WaitForLock([this] { return TryLockIndex(); }, waiter)) {
        throw EDozidorError(
            formatEngineText(engine_text::errorInLock, {std::to_string(Disk->LastError), Disk->FileName}));
    }
}

bool DZobjIndexFile::LockIndex(lock_protocol::Waiter waiter) {
    if (!Disk) return false;
    if (!Disk->Shared) return true;
    WaitForIndexLock(waiter);
    // A split mark nobody holds the lock over is a dead writer's: refused before anything is written.
    try {
        for (DZobjIndexTag* tag : Tags) tag->ReadRoot(true);
    } catch (...) {
        Disk->UnlockRegion();
        throw;
    }
    return true;
}

bool DZobjIndexFile::holdForRebuild() {
    if (rebuildHolds_ > 0 || !Disk || !Disk->Shared) {
        ++rebuildHolds_;
        return true;
    }
    if (!Disk->Handle || Disk->Handle->holdAlone() != platform::file_error::none) {
        ReportError(platform::file_error::accessDenied, subcode::sharedTableRefused, Disk->FileName);
        return false;
    }
    // Nobody else has the file open now: only another object of this process can hold a region.
    if (!Disk->LockAll()) {
        (void)Disk->Handle->shareAgain();
        ReportError(platform::file_error::accessDenied, subcode::sharedTableRefused, Disk->FileName);
        return false;
    }
    ++rebuildHolds_;
    return true;
}

void DZobjIndexFile::endRebuildHold() noexcept {
    if (--rebuildHolds_ > 0 || !Disk || !Disk->Shared) return;
    Disk->UnlockRegion();
    if (Disk->Handle) (void)Disk->Handle->shareAgain();
}

ReaderLock::ReaderLock(DZobjIndexFile& file) {
    if (!file.Disk || !file.Disk->Shared || file.Disk->LockCount > 0) return;
    file.WaitForIndexLock(lock_protocol::Waiter::reader);
    taken_ = file.Disk.get();
}

ReaderLock::~ReaderLock() {
    if (taken_ != nullptr) taken_->UnlockRegion();
}

RebuildHold::RebuildHold(DZobjIndexFile& file) : file_(file), held_(file.holdForRebuild()) {}

RebuildHold::~RebuildHold() {
    if (held_) file_.endRebuildHold();
}

bool DZobjIndexFile::IsNamed(std::string_view name) const {
    const std::string bare(FileNameWithoutFolder(name));
    return ComparePCharNoCase(bare.c_str(), IndexName.c_str()) == 0;
}

DZobjIndexTag* DZobjIndexFile::TagAt(std::int32_t index) const {
    return index >= 0 && index < Tags.Count() ? Tags.Items(index) : nullptr;
}

DZobjIndexTag* DZobjIndexFile::FindTag(const std::string& name) const {
    for (DZobjIndexTag* tag : Tags) {
        if (ComparePCharNoCase(tag->TagName.c_str(), name.c_str()) == 0) return tag;
    }
    return nullptr;
}

bool DZobjIndexFile::ReadSettledHeader(std::int32_t page, std::uint8_t* header, std::int32_t count, std::int32_t rootAt,
                                       bool othersMark) {
    const auto named = [&](bool whole) { return whole && byte_order::getLe32(header + rootAt) != 0; };
    const bool whole = ReadPage(page, header, count);
    if (!othersMark || named(whole)) return whole;
    // A live writer marks the header only while it holds the writers' lock: read again under it.
    if (Disk->LockCount == 0) {
        const ReaderLock lock(*this);
        if (named(ReadPage(page, header, count))) return true;
    }
    // The writer that marked it died: nobody may take the file for whole until it is rebuilt. A file
    // being opened is refused by its header check.
    if (Opened) ReportError(engine_error::notAnIndex, subcode::none, Disk->FileName);
    return false;
}

void DZobjIndexFile::MarkProductionIndex() {
    if (Owner == nullptr || !Disk || Owner->HeaderFlag1) return;
    // The whole name must match: T.CDX is no production index of TAB.DBF.
    if (ComparePCharNoCase(std::string(withoutExtension(Disk->FileName)).c_str(),
                           std::string(withoutExtension(Owner->FileName)).c_str()) != 0) {
        return;
    }
    Owner->HeaderFlag1 = true;
    Owner->HeaderDirty = true;
    Owner->WriteHeader();
}
