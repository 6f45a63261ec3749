#pragma once
// One open dBase table file: header, descriptors, the current record, reads, writes and appends,
// the header kept current for other users, the lock protocols, the cipher and the memo file.

#include "dbf/base/disk_file.h"
#include "dbf/base/lock_protocol.h"
#include "dbf/table/memo_file.h"
#include "dbf/table/table_format.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Positioning codes of ReadRecord; a positive number is a record number.
namespace positioning {
inline constexpr std::int32_t next = -1;
inline constexpr std::int32_t prior = -2;
inline constexpr std::int32_t first = -3;
inline constexpr std::int32_t last = -4;
inline constexpr std::int32_t current = -5;
}  // namespace positioning

// Codes of RecordEvent.
namespace record_event {
inline constexpr std::uint8_t blanked = 0;
inline constexpr std::uint8_t fieldStored = 1;
inline constexpr std::uint8_t opened = 2;
inline constexpr std::uint8_t beforeRead = 4;
inline constexpr std::uint8_t beforeWrite = 5;
inline constexpr std::uint8_t afterRead = 6;
inline constexpr std::uint8_t afterWrite = 7;
inline constexpr std::uint8_t afterFlush = 8;
}  // namespace record_event

// Values of TableMode.
namespace table_mode {
// Reads go through the handler's tag, filter and deleted checks.
inline constexpr std::uint8_t normal = 1;
// An index build or a search walks the table as it stands, past tag, filter and deleted checks.
inline constexpr std::uint8_t plainReads = 4;
// A password change rewrites every record; reads and writes do not end the mode.
inline constexpr std::uint8_t passwordChange = 5;
}  // namespace table_mode

class DZO_dBaseDBF : public DZO_DiskFile {
public:
    // Opens the table; raises on any failure (1001 with subcode 1204 for a file that is no table the
    // engine reads, EDozidorEncryption when the password and the file's mark disagree). A password
    // change cut short is finished or undone first, also for a read-only opening; while another
    // program is in the change or in its recovery, the opening is refused with 32.
    DZO_dBaseDBF(const std::string& fileName, const std::string& password, bool readWrite, bool shared);
    ~DZO_dBaseDBF() override;

    void FlushFile() override;
    // Renames the table and its memo file; false when either rename fails.
    bool RenameFile(std::string_view newName) override;

    virtual void AppendRecord();
    virtual void SetCollationTables(const std::uint8_t* compare, const std::uint8_t* upperCase,
                                    const std::uint8_t* third);
    virtual bool RecordEvent(std::uint8_t event, std::int32_t value);
    virtual void ReadRecord(std::int32_t code);
    virtual bool LockAppend();
    virtual bool LockTable();
    virtual bool LockTableFromStart();
    virtual bool Unlock();
    virtual bool LockRecord();
    virtual void WriteRecord(std::int32_t recordNumber);
    virtual void SetLockProtocol(std::uint8_t protocol);
    virtual bool RecnoLockForm();

    void RefreshHeader();
    // Lets the next ReadRecord take the record just stored from the bytes this table wrote, instead
    // of reading them back, when it reads that record and nothing since the store has read, locked
    // or refreshed. For a caller that shows the record it has just stored again, holding no lock:
    // what the file gives back at that moment tells it no more.
    void AllowStoredRecordRead();
    void WriteHeader();
    void SetUserID(std::uint32_t number);
    bool IsDeleted() const;
    bool LockRange(std::uint32_t offset, std::uint32_t length);
    DZobjMemo* OpenMemo();

    table_format::HeaderImage HeaderImage{};
    bool HeaderDirty = false;
    std::uint8_t TableMode = table_mode::normal;
    std::int32_t RecordCount = 0;
    std::int32_t HeaderLength = 0;
    std::int32_t RecordLength = 0;
    std::int32_t FieldCount = 0;
    std::vector<FieldDescriptor> FieldTable;
    std::int32_t CurrentRecNo = 0;
    std::uint8_t* RecordBuffer = nullptr;
    std::uint8_t* OwnRecordBuffer = nullptr;
    std::vector<std::uint8_t> SavedRecord;
    std::vector<std::uint8_t> EncodeBuffer;
    std::vector<std::uint8_t> FieldChanged;
    bool AtEOF = false;
    bool AtBOF = true;
    std::uint8_t VersionByte = 0;
    bool TableLocked = false;
    bool HeaderFlag1 = false;
    bool HeaderFlag2 = false;
    bool HeaderFlag4 = false;
    std::uint32_t ChangeStamp = 0;
    bool DeletedVisible = true;
    bool ExactMatch = false;
    bool Encrypted = false;
    // Every record write is on the disk when it returns, and a power cut at any moment loses at most
    // the write in flight: the memo first, then the record, then the index entries, each flushed
    // before the next. Off, writes reach the disk at a flush or on closing.
    bool WriteThrough = false;
    std::string ReadKey;
    std::string WriteKey;
    std::uint32_t UserID = 0;
    bool HasMemo = false;
    std::uint32_t LockBase = 0;
    std::uint32_t AppendLockOffset = 0;
    std::uint32_t TableLockLength = 0;
    std::uint8_t LockProtocol = 0;
    const std::uint8_t* CollationTable = nullptr;
    const std::uint8_t* UpperCaseTable = nullptr;
    std::unique_ptr<DZobjMemo> TableMemo;

protected:
    // Byte position of a record, from 1.
    std::int64_t RecordPosition(std::int32_t recordNumber) const;
    // HeaderImage as WriteHeader stores it: today's date, a new change stamp, the record count, the
    // flag bits, the encrypted mark and the user number.
    void UpdateHeaderImage();
    // Error 1001 with subcode 1204: the file is no table the engine opens. Never returns.
    [[noreturn]] void RefuseTable();

private:
    void ReadDescriptors();
    void CountRecords(std::int64_t fileSize);
    // The last record as a power cut in its append may leave it is no record.
    void dropTornAppend();
    // Writes RecordBuffer at the position, enciphered when the table is; withEndOfFile adds the 0x1A.
    void PutRecord(std::int64_t position, bool withEndOfFile);
    void StampHeader();
    // A failed append is undone: the file ends where it ended before the record.
    void TakeBackAppend(std::int32_t recordNumber, std::int32_t earlierRecord, std::int64_t sizeBefore) noexcept;

    std::vector<std::uint8_t> ownRecord_;
    // The record whose bytes EncodeBuffer holds as they were stored, until the next read, lock or
    // refresh; 0 for none. AllowStoredRecordRead hands it to the next read.
    std::int32_t storedRecord_ = 0;
    std::int32_t storedRecordToReuse_ = 0;
    // Given with the collation tables and kept; nothing reads it.
    const std::uint8_t* thirdTable_ = nullptr;
};
