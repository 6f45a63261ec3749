#pragma once
// A table's memo file: DZobjMemo is the dBASE III kind and the base of the other two kinds.

#include "dbf/base/disk_file.h"
#include "dbf/table/memo_format.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class DZO_dBaseDBF;

class DZobjMemo : public DZO_DiskFile {
public:
    // Opens the memo file beside the table file; a missing file is error 2 with subcode 6101.
    DZobjMemo(DZO_dBaseDBF* owner, const std::string& tableFileName, const std::string& password, bool readWrite,
              bool shared, std::uint8_t version);
    ~DZobjMemo() override;

    void RaiseError(std::int32_t code, std::int32_t subcode, const std::string& information) override;

    // Reads at most size bytes of the memo at block into buffer; size becomes the bytes delivered.
    void ReadMemo(std::uint8_t* buffer, std::int32_t block, std::int32_t& size);
    // Writes size bytes as the memo that was at block (0: a new memo) and answers its first block,
    // also stored into block. Size 0 on block 0 writes nothing.
    std::int32_t WriteMemo(const std::uint8_t* data, std::int32_t& block, std::int32_t& size);
    std::int32_t MemoLength(std::int32_t block);

    virtual void ReleaseBlocks(std::int32_t block);
    virtual void SetLockProtocol(std::uint8_t protocol);
    virtual bool RenameMemo(const std::string& newTableName);

    // The table calls these around record writes: a kind that reuses freed space gives up the blocks
    // of a replaced memo only once the record pointing at its successor is stored.
    virtual void CommitReplacedBlocks();
    virtual void DiscardReplacedBlocks();

    // Set for a password change, which stores each record at once: a memo is rewritten in its own
    // blocks when it fits there, so no copy under the old password stays behind.
    bool RewriteInPlace = false;

    DZO_dBaseDBF* OwnerTable;
    std::uint8_t MemoKind;
    std::int32_t CurrentBlock = 0;
    std::int32_t BlockCount = 0;
    std::int32_t BlockSize = memo_format::db3BlockSize;
    std::array<std::uint8_t, memo_format::headImageSize> BlockHead{};
    std::uint8_t LockProtocol = 0;
    std::uint32_t MemoLockOffset;
    std::int32_t HeadLength = 0;
    bool MemoEncrypted;
    std::string ReadKey;
    std::string WriteKey;

protected:
    virtual void ReserveBlocks(std::int32_t length);
    virtual void WriteEndMark(std::uint8_t* position);
    virtual std::int64_t BlockDataLength();

    // The bytes the memo at block spans, its head included; raises 1005 for a damaged one.
    std::int32_t MemoSpan(std::int32_t block);
    // MemoSpan, reading the first bytes of the memo (wanted, never fewer than the 32 of a head image)
    // into memoStart_ and its head into BlockHead; got: the bytes read.
    std::int32_t ReadMemoStart(std::int32_t block, std::int32_t wanted, std::int32_t& got);
    // Blocks a memo of this data length occupies, with its head and end marks.
    std::int32_t BlocksFor(std::int64_t dataLength, bool writing) const;
    // The byte position of a block, refused (1005) when it lies outside what a file may hold.
    std::int64_t BlockPosition(std::int64_t block);
    // Blocks the file holds, a shorter last one counted.
    std::int64_t BlocksInFile();
    void ReadHeader();
    void WriteHeader(std::int32_t count);
    void StoreBaseName(const std::string& tableName);
    // Takes the block size a header states; refused (1005) when no memo file has blocks of that size.
    void UseBlockSize(std::uint32_t size);
    // Damaged or foreign content: error 1005.
    void MemoFormatError(std::int32_t subcode);
    std::int32_t NextFreeFromHeader(bool bigEndian);

    // First blocks of memos that a rewrite moved away from while their records are not stored yet.
    std::vector<std::int32_t> replacedBlocks_;

    // Holds the memo lock of a shared file for its lifetime; raises (subcode 1112) when every try fails.
    class MemoLock {
    public:
        explicit MemoLock(DZobjMemo& memo);
        ~MemoLock();
        MemoLock(const MemoLock&) = delete;
        MemoLock& operator=(const MemoLock&) = delete;

    private:
        DZobjMemo& memo_;
    };

private:
    // The start of the memo last measured, as read.
    std::vector<std::uint8_t> memoStart_;
    // First blocks of memos written since the last record store or read: no stored record points
    // at them, so only they may be rewritten in place.
    std::vector<std::int32_t> unstoredBlocks_;

    void LockMemo();
    std::int32_t DataOffset(bool writing) const;
    bool PasswordPrefix(bool writing) const;
};

// The memo file beside a table file: its name with ".FPT" for versions 0x30 and 0xF5, else ".DBT".
std::string memoFileName(const std::string& tableFileName, std::uint8_t version);
