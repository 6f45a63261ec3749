// DZobjFXMemo20 (memo_fox.h): the FoxPro block size and data length, and the memo file's rename.
#include "dbf/table/memo_fox.h"

#include "dbf/base/byte_order.h"
#include "dbf/base/engine_errors.h"

using namespace memo_format;

DZobjFXMemo20::DZobjFXMemo20(DZO_dBaseDBF* owner, const std::string& tableFileName, const std::string& password,
                             bool readWrite, bool shared, std::uint8_t version)
    : DZobjMemo(owner, tableFileName, password, readWrite, shared, version) {
    HeadLength = memoHeadLength;
    ReadHeader();
    UseBlockSize(byte_order::getBe16(BlockHead.data() + foxBlockSizeOffset));
}

std::int64_t DZobjFXMemo20::BlockDataLength() {
    const std::uint32_t type = byte_order::getBe32(BlockHead.data());
    if (type != foxTypePicture && type != foxTypeText) {
        MemoFormatError(subcode::memoBlockInvalid);
        return memoHeadLength;
    }
    return static_cast<std::int64_t>(byte_order::getBe32(BlockHead.data() + 4)) + memoHeadLength;
}

void DZobjFXMemo20::WriteEndMark(std::uint8_t*) {}

bool DZobjFXMemo20::RenameMemo(const std::string& newTableName) {
    return RenameFile(memoFileName(newTableName, MemoKind));
}
