#pragma once
// A FoxPro memo file: big-endian numbers, block size from the header, an 8-byte head of type and
// length on each memo; space is allocated at the end and never reused.

#include "dbf/table/memo_file.h"

class DZobjFXMemo20 : public DZobjMemo {
public:
    DZobjFXMemo20(DZO_dBaseDBF* owner, const std::string& tableFileName, const std::string& password, bool readWrite,
                  bool shared, std::uint8_t version);

    bool RenameMemo(const std::string& newTableName) override;

protected:
    void WriteEndMark(std::uint8_t* position) override;
    std::int64_t BlockDataLength() override;
};
