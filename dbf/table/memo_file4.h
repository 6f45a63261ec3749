#pragma once
// A dBASE IV memo file: block size from the header, an 8-byte head on each memo, and freed space kept
// in a chain of runs that new memos take first-fit.

#include "dbf/table/memo_file.h"

class DZobjMemo4 : public DZobjMemo {
public:
    DZobjMemo4(DZO_dBaseDBF* owner, const std::string& tableFileName, const std::string& password, bool readWrite,
               bool shared, std::uint8_t version);

    // Pushes the memo's blocks onto the free chain; refuses (1005) a block that holds no memo head.
    void ReleaseBlocks(std::int32_t block) override;
    void CommitReplacedBlocks() override;

protected:
    void ReserveBlocks(std::int32_t length) override;
    void WriteEndMark(std::uint8_t* position) override;
    std::int64_t BlockDataLength() override;

private:
    void LinkRun(std::int64_t run, std::uint32_t next);
    // The head of a memo of length bytes in that many blocks, taken at CurrentBlock.
    void SetBlockHead(std::int32_t length, std::int32_t blocks);
};
