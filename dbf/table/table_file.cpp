// DZO_dBaseDBF (table_file.h): opening and checking the header, positioning, reading, writing and
// appending records, and the table locks. The layout is stated in table_format.h.
#include "dbf/table/table_file.h"

#include "dbf/base/byte_order.h"
#include "dbf/base/engine_errors.h"
#include "dbf/base/text_helpers.h"
#include "dbf/table/memo_file4.h"
#include "dbf/table/memo_fox.h"
#include "dbf/table/password_change.h"
#include "dbf/table/password_cipher.h"
#include "platform/file_error_code.h"

#include <algorithm>
#include <chrono>
#include <ctime>

using namespace table_format;

namespace {

std::string tableFileName(const std::string& name) {
    std::string trimmed = name;
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
    while (!trimmed.empty() && trimmed.front() == ' ') trimmed.erase(trimmed.begin());
    return AddDefaultExt(trimmed, ".DBF");
}

}  // namespace

DZO_dBaseDBF::DZO_dBaseDBF(const std::string& fileName, const std::string& password, bool readWrite, bool shared)
    : DZO_DiskFile(tableFileName(fileName), readWrite, shared), ReadKey(password), WriteKey(password) {
    SetLockProtocol(static_cast<std::uint8_t>(TdzLokProtocol::Default));
    // A password change cut short: before any file is read, it is finished or undone.
    if (const std::int32_t code = password_change::settle(FileName); code != platform::file_error::none) {
        CheckError(code, subcode::open);
        // A hook that comes back: the files may be under two passwords.
        RaiseEngineError(code, subcode::open, FileName);
    }
    OpenFile();
    if (ReadAt(0, HeaderImage.data(), headerSize) < headerSize) {
        RefuseTable();
    }
    VersionByte = HeaderImage[hVersion];
    if (!isAcceptedVersion(VersionByte)) {
        RefuseTable();
    }
    HeaderLength = byte_order::getLe16(&HeaderImage[hHeaderLength]);
    RecordLength = byte_order::getLe16(&HeaderImage[hRecordLength]);
    HeaderFlag1 = (HeaderImage[hFlags] & flagProductionIndex) != 0;
    HeaderFlag2 = (HeaderImage[hFlags] & flagMemo) != 0;
    HeaderFlag4 = (HeaderImage[hFlags] & flagKept) != 0;
    ChangeStamp = byte_order::getLe32(&HeaderImage[hChangeStamp]);
    Encrypted = HeaderImage[hEncrypted] != 0;
    if (Encrypted && password.empty()) {
        throw EDozidorEncryption(formatEngineText(engine_text::noPasswordForEncrypted, {FileName}));
    }
    if (!Encrypted && !password.empty()) {
        throw EDozidorEncryption(formatEngineText(engine_text::passwordForUnencrypted, {FileName}));
    }
    HasMemo = VersionByte == versionDb3Memo || VersionByte == versionDb4Memo || VersionByte == versionFoxMemo ||
              (VersionByte == versionVisualFox && HeaderFlag2);
    CurrentRecNo = 0;
    AtEOF = false;
    AtBOF = true;

    const std::int64_t fileSize = FileSize();
    // A length that the header cannot hold its own parts in, or no room for a record, is no table.
    if (HeaderLength < headerOverhead(VersionByte) || RecordLength < 1 || fileSize > maxFileSize ||
        fileSize < HeaderLength - 1 - (VersionByte == versionVisualFox ? visualFoxExtra : 0)) {
        RefuseTable();
    }
    CountRecords(fileSize);
    dropTornAppend();
    ReadDescriptors();

    ownRecord_.assign(static_cast<std::size_t>(RecordLength) + 1, liveMark);
    ownRecord_.back() = endOfFile;
    OwnRecordBuffer = ownRecord_.data();
    RecordBuffer = OwnRecordBuffer;
    SavedRecord.assign(static_cast<std::size_t>(RecordLength) + 1, liveMark);
    EncodeBuffer.assign(static_cast<std::size_t>(RecordLength) + 1, liveMark);
    FieldChanged.assign(static_cast<std::size_t>(FieldCount) + 1, 0);
    HeaderDirty = false;
    TableMode = table_mode::normal;
    UserID = 0;
    RefreshHeader();
    RecordEvent(record_event::opened, 0);
}

DZO_dBaseDBF::~DZO_dBaseDBF() {
    try {
        if (HeaderDirty) {
            RefreshHeader();
            WriteHeader();
        }
    } catch (const std::exception&) {
        // A destructor cannot report; the header is rewritten by the next writer.
    }
}

void DZO_dBaseDBF::RefuseTable() {
    RaiseError(engine_error::headerInvalid, subcode::headerCheck, FileName);
    // A hook that comes back cannot make a table of a file that is none.
    RaiseEngineError(engine_error::headerInvalid, subcode::headerCheck, FileName);
}

void DZO_dBaseDBF::ReadDescriptors() {
    const std::int32_t area = HeaderLength - headerOverhead(VersionByte);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(area));
    if (ReadAt(headerSize, bytes.data(), area) < area) {
        RefuseTable();
    }
    if (Encrypted) CryptBuffer(ReadKey, bytes.data(), bytes.data(), false, area);
    // Some writers leave room behind the terminator; the list ends there, as other readers have it.
    FieldTable.clear();
    for (std::int32_t at = 0;
         at + descriptorSize <= area && bytes[static_cast<std::size_t>(at)] != descriptorTerminator;
         at += descriptorSize) {
        FieldDescriptor field;
        std::copy_n(bytes.begin() + at, descriptorSize, field.bytes.begin());
        FieldTable.push_back(field);
    }
    FieldCount = static_cast<std::int32_t>(FieldTable.size());
}

void DZO_dBaseDBF::CountRecords(std::int64_t fileSize) {
    RecordCount = fileSize <= HeaderLength ? 0 : static_cast<std::int32_t>((fileSize - HeaderLength) / RecordLength);
}

void DZO_dBaseDBF::dropTornAppend() {
    if (RecordCount == 0) return;
    const std::int64_t position = RecordPosition(RecordCount);
    std::vector<std::uint8_t> record(static_cast<std::size_t>(RecordLength));
    if (ReadAt(static_cast<std::int32_t>(position), record.data(), RecordLength) < RecordLength) return;
    // A power cut in an append can keep a later page of the record and lose the first: the record
    // then starts with the end mark it was written over. It never was one.
    if (record[0] != endOfFile) return;
    if (Encrypted) CryptBuffer(ReadKey, record.data(), record.data(), false, RecordLength);
    if (record[0] == liveMark || record[0] == deletedMark) return;
    --RecordCount;
    if (!ReadWrite) return;
    // Cut off where the file is opened alone: others could otherwise still count it.
    const bool alone = !Shared || Handle->holdAlone() == platform::file_error::none;
    if (!alone) return;
    {
        std::lock_guard<std::mutex> guard(*FileLock);
        (void)Handle->truncate(static_cast<std::uint64_t>(position));
    }
    const std::uint8_t endMark = endOfFile;
    WriteAt(static_cast<std::int32_t>(position), &endMark, 1);
    DZO_DiskFile::FlushFile();
    if (Shared) (void)Handle->shareAgain();
}

std::int64_t DZO_dBaseDBF::RecordPosition(std::int32_t recordNumber) const {
    return HeaderLength + static_cast<std::int64_t>(recordNumber - 1) * RecordLength;
}

void DZO_dBaseDBF::RefreshHeader() {
    storedRecord_ = 0;
    if (!Shared) return;
    if (ReadAt(0, HeaderImage.data(), headerSize) < headerSize) {
        RaiseError(engine_error::headerInvalid, subcode::headerCheck, FileName);
    }
    CountRecords(FileSize());
    ChangeStamp = byte_order::getLe32(&HeaderImage[hChangeStamp]);
}

void DZO_dBaseDBF::AllowStoredRecordRead() { storedRecordToReuse_ = storedRecord_; }

void DZO_dBaseDBF::StampHeader() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    ChangeStamp = changeStamp(local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(millis));
    HeaderImage[hDate] = static_cast<std::uint8_t>((local.tm_year + 1900) % 100);
    HeaderImage[hDate + 1] = static_cast<std::uint8_t>(local.tm_mon + 1);
    HeaderImage[hDate + 2] = static_cast<std::uint8_t>(local.tm_mday);
}

void DZO_dBaseDBF::WriteHeader() {
    if (!ReadWrite || !HeaderDirty || TableLocked) return;
    const table_format::HeaderImage before = HeaderImage;
    UpdateHeaderImage();
    // Only the bytes this engine sets go out, so whatever other writers keep in the rest of the
    // header (bytes 12-14, 24-27, 29-31) stays as they left it. The encrypted mark, change stamp
    // and user number every time: the stamp tells the others of this write. The date and count,
    // and the flags, when they differ from the header as this table last read or wrote it.
    const auto changed = [&](int from, int count) {
        return !std::equal(before.begin() + from, before.begin() + from + count, HeaderImage.begin() + from);
    };
    constexpr int dateAndCount = hRecordCount + 4 - hDate;
    constexpr int markStampAndUser = hUserId + 4 - hEncrypted;
    if (changed(hDate, dateAndCount)) WriteAt(hDate, &HeaderImage[hDate], dateAndCount);
    WriteAt(hEncrypted, &HeaderImage[hEncrypted], markStampAndUser);
    if (changed(hFlags, 1)) WriteAt(hFlags, &HeaderImage[hFlags], 1);
    HeaderDirty = false;
}

void DZO_dBaseDBF::UpdateHeaderImage() {
    StampHeader();
    byte_order::putLe32(&HeaderImage[hRecordCount], static_cast<std::uint32_t>(RecordCount));
    HeaderImage[hFlags] = static_cast<std::uint8_t>((HeaderFlag1 ? flagProductionIndex : 0) |
                                                    (HeaderFlag2 ? flagMemo : 0) | (HeaderFlag4 ? flagKept : 0));
    byte_order::putLe32(&HeaderImage[hChangeStamp], ChangeStamp);
    HeaderImage[hEncrypted] = Encrypted ? 1 : 0;
    byte_order::putLe32(&HeaderImage[hUserId], UserID);
}

void DZO_dBaseDBF::SetUserID(std::uint32_t number) { UserID = number; }

bool DZO_dBaseDBF::IsDeleted() const { return RecordBuffer != nullptr && RecordBuffer[0] == deletedMark; }

bool DZO_dBaseDBF::RecordEvent(std::uint8_t event, std::int32_t) {
    const bool afterAccess = event == record_event::afterRead || event == record_event::afterWrite;
    if (afterAccess && TableMode != table_mode::passwordChange) TableMode = table_mode::normal;
    return true;
}

void DZO_dBaseDBF::SetCollationTables(const std::uint8_t* compare, const std::uint8_t* upperCase,
                                      const std::uint8_t* third) {
    CollationTable = compare;
    UpperCaseTable = upperCase;
    thirdTable_ = third;
}

void DZO_dBaseDBF::ReadRecord(std::int32_t code) {
    // Whatever this read does, the store is behind it now.
    const std::int32_t stored = storedRecordToReuse_ == storedRecord_ ? storedRecord_ : 0;
    storedRecord_ = storedRecordToReuse_ = 0;
    if (RecordCount == 0) {
        RefreshHeader();
        if (RecordCount == 0) {
            AtEOF = AtBOF = true;
            return;
        }
    }
    if (code == 0) return;
    AtEOF = AtBOF = false;
    std::int32_t target = 0;
    switch (code) {
        case positioning::current: target = CurrentRecNo; break;
        case positioning::last: target = RecordCount; break;
        case positioning::first: target = 1; break;
        case positioning::prior:
            target = CurrentRecNo - 1;
            if (target < 1) {
                AtBOF = true;
                return;
            }
            break;
        case positioning::next: target = CurrentRecNo + 1; break;
        default:
            if (code < 0) {
                RaiseError(engine_error::recordBeyondEof, subcode::recordRead, FileName);
                return;
            }
            target = code;
    }
    if (target > RecordCount) {
        RefreshHeader();
        if (target > RecordCount) {
            if (target > RecordCount + 1) {
                RaiseError(engine_error::recordBeyondEof, subcode::recordRead, FileName);
                return;
            }
            AtEOF = true;
            return;
        }
    }
    if (target < 1) {
        // Reading again with no current record would take the header's last bytes for a record.
        AtBOF = true;
        return;
    }
    RecordEvent(record_event::beforeRead, code);
    if (target == stored) {
        std::copy_n(EncodeBuffer.begin(), RecordLength, RecordBuffer);
    } else if (ReadAt(static_cast<std::int32_t>(RecordPosition(target)), RecordBuffer, RecordLength) < RecordLength) {
        RaiseError(platform::file_error::shortRead, subcode::recordRead, FileName);
    }
    if (Encrypted) CryptBuffer(ReadKey, RecordBuffer, RecordBuffer, false, RecordLength);
    if (TableMemo) TableMemo->DiscardReplacedBlocks();
    CurrentRecNo = target;
    RecordEvent(record_event::afterRead, target);
    std::copy_n(RecordBuffer, RecordLength, SavedRecord.begin());
}

void DZO_dBaseDBF::PutRecord(std::int64_t position, bool withEndOfFile) {
    const std::int32_t count = RecordLength + (withEndOfFile ? 1 : 0);
    if (position + count > maxFileSize) {
        RaiseError(platform::file_error::fileTooLarge, subcode::writeAt, FileName);
        return;
    }
    // The image is built aside: a lent record buffer may hold the lender's own data behind the record.
    CryptBuffer(Encrypted ? std::string_view(WriteKey) : std::string_view(), RecordBuffer, EncodeBuffer.data(), true,
                RecordLength);
    EncodeBuffer[static_cast<std::size_t>(RecordLength)] = endOfFile;
    WriteAt(static_cast<std::int32_t>(position), EncodeBuffer.data(), count);
}

void DZO_dBaseDBF::AppendRecord() {
    // While the whole-table lock is held the append takes no region of its own, so it releases none.
    const bool ownLock = !TableLocked;
    if (!lock_protocol::WaitForLock([this] { return LockAppend(); })) {
        RaiseError(platform::file_error::lockViolation, subcode::writeAt, FileName);
        return;
    }
    struct Release {
        DZO_dBaseDBF* table;
        bool active;
        ~Release() {
            if (active) table->Unlock();
        }
    } release{this, ownLock};

    RecordEvent(record_event::beforeWrite, 0);
    storedRecord_ = 0;
    HeaderDirty = true;
    // Records other users appended count: the count comes from the file size. The header itself is
    // not read again: the header write below stores only the bytes this engine sets.
    const std::int64_t sizeBefore = FileSize();
    if (Shared) CountRecords(sizeBefore);
    RecordBuffer[0] = liveMark;
    const std::int32_t recordNumber = RecordCount + 1;
    const std::int32_t earlierRecord = CurrentRecNo;
    try {
        if (WriteThrough && TableMemo) TableMemo->FlushFile();
        PutRecord(RecordPosition(recordNumber), true);
        RecordCount = recordNumber;
        CurrentRecNo = recordNumber;
        WriteHeader();
        if (WriteThrough) DZO_DiskFile::FlushFile();
        if (TableMemo) TableMemo->CommitReplacedBlocks();
        AtEOF = AtBOF = false;
        // Still under the append lock, so that a record whose indexes could not follow it is taken
        // back before anyone appends behind it.
        RecordEvent(record_event::afterWrite, 0);
        storedRecord_ = recordNumber;
    } catch (...) {
        TakeBackAppend(recordNumber, earlierRecord, sizeBefore);
        throw;
    }
    release.active = false;
    if (ownLock) Unlock();
    std::copy_n(RecordBuffer, RecordLength, SavedRecord.begin());
}

void DZO_dBaseDBF::TakeBackAppend(std::int32_t recordNumber, std::int32_t earlierRecord,
                                  std::int64_t sizeBefore) noexcept {
    RecordCount = recordNumber - 1;
    CurrentRecNo = earlierRecord;
    try {
        const std::uint8_t endMark = endOfFile;
        WriteAt(static_cast<std::int32_t>(RecordPosition(recordNumber)), &endMark, 1);
        {
            // Truncate asks a shared file for the whole-file lock; the append lock already keeps
            // every other writer away from the end of the file.
            std::lock_guard<std::mutex> guard(*FileLock);
            (void)Handle->truncate(static_cast<std::uint64_t>(sizeBefore));
        }
        HeaderDirty = true;
        WriteHeader();
    } catch (...) {
        // The failure that made the record go back is the one reported; the count is taken from
        // the file size at the next opening.
    }
}

void DZO_dBaseDBF::WriteRecord(std::int32_t recordNumber) {
    RecordEvent(record_event::beforeWrite, recordNumber);
    if (recordNumber <= 0 || recordNumber > RecordCount) {
        AppendRecord();
        return;
    }
    HeaderDirty = true;
    storedRecord_ = 0;
    if (WriteThrough && TableMemo) TableMemo->FlushFile();
    PutRecord(RecordPosition(recordNumber), false);
    CurrentRecNo = recordNumber;
    // The count from the file size, as in AppendRecord.
    if (Shared) CountRecords(FileSize());
    WriteHeader();
    if (WriteThrough) DZO_DiskFile::FlushFile();
    if (TableMemo) TableMemo->CommitReplacedBlocks();
    RecordEvent(record_event::afterWrite, recordNumber);
    storedRecord_ = recordNumber;
    std::copy_n(RecordBuffer, RecordLength, SavedRecord.begin());
}

bool DZO_dBaseDBF::LockRange(std::uint32_t offset, std::uint32_t length) {
    // What is read under a lock must come from the file.
    storedRecord_ = 0;
    if (TableLocked) return true;
    return LockRegion(offset, length);
}

bool DZO_dBaseDBF::LockAppend() { return LockRange(AppendLockOffset, 1); }

bool DZO_dBaseDBF::LockTable() {
    if (TableLocked) return true;
    TableLocked = LockRange(LockBase, TableLockLength);
    if (TableLocked) RefreshHeader();
    return TableLocked;
}

bool DZO_dBaseDBF::LockTableFromStart() {
    if (TableLocked) return true;
    TableLocked = LockRange(0, TableLockLength);
    if (TableLocked) RefreshHeader();
    return TableLocked;
}

bool DZO_dBaseDBF::Unlock() {
    const bool released = UnlockRegion();
    if (LockCount == 0 && TableLocked) {
        TableLocked = false;
        WriteHeader();
    }
    return released;
}

bool DZO_dBaseDBF::RecnoLockForm() { return false; }

bool DZO_dBaseDBF::LockRecord() {
    const auto recordNumber = static_cast<std::uint32_t>(CurrentRecNo);
    switch (LockProtocol) {
        case static_cast<std::uint8_t>(TdzLokProtocol::Default):
        case static_cast<std::uint8_t>(TdzLokProtocol::FoxLock):
            if (RecnoLockForm()) return LockRange(0x7FFFFFFEu - recordNumber, 1);
            return LockRange(static_cast<std::uint32_t>(0x40000000 + RecordPosition(CurrentRecNo)), 1);
        case static_cast<std::uint8_t>(TdzLokProtocol::DB4Lock): return LockRange(0xEFFFFFFEu - recordNumber, 1);
        case static_cast<std::uint8_t>(TdzLokProtocol::ClipLock): return LockRange(1000000000u + recordNumber, 1);
        default: return false;
    }
}

void DZO_dBaseDBF::SetLockProtocol(std::uint8_t protocol) {
    LockProtocol = protocol;
    if (lock_protocol::isKnown(protocol)) {
        const lock_protocol::TableRegions regions = lock_protocol::regionsOf(protocol);
        LockBase = regions.lockBase;
        AppendLockOffset = regions.appendLockOffset;
        TableLockLength = regions.tableLockLength;
    }
    if (TableMemo) TableMemo->SetLockProtocol(protocol);
}

DZobjMemo* DZO_dBaseDBF::OpenMemo() {
    if (TableMemo) return TableMemo.get();
    switch (VersionByte) {
        case versionDb3Memo:
            TableMemo = std::make_unique<DZobjMemo>(this, FileName, ReadKey, ReadWrite, Shared, VersionByte);
            break;
        case versionDb4Memo:
            TableMemo = std::make_unique<DZobjMemo4>(this, FileName, ReadKey, ReadWrite, Shared, VersionByte);
            break;
        case versionFoxMemo:
            TableMemo = std::make_unique<DZobjFXMemo20>(this, FileName, ReadKey, ReadWrite, Shared, VersionByte);
            break;
        case versionVisualFox:
            if (!HeaderFlag2) return nullptr;
            TableMemo = std::make_unique<DZobjFXMemo20>(this, FileName, ReadKey, ReadWrite, Shared, VersionByte);
            break;
        default: return nullptr;
    }
    TableMemo->SetLockProtocol(LockProtocol);
    TableMemo->MemoEncrypted = Encrypted;
    TableMemo->ReadKey = ReadKey;
    TableMemo->WriteKey = WriteKey;
    return TableMemo.get();
}

void DZO_dBaseDBF::FlushFile() {
    DZO_DiskFile::FlushFile();
    if (DZobjMemo* memo = OpenMemo()) memo->FlushFile();
    RecordEvent(record_event::afterFlush, CurrentRecNo);
}

bool DZO_dBaseDBF::RenameFile(std::string_view newName) {
    DZobjMemo* memo = OpenMemo();
    const bool renamed = DZO_DiskFile::RenameFile(newName);
    if (!renamed || memo == nullptr) return renamed;
    return memo->RenameMemo(std::string(newName));
}
