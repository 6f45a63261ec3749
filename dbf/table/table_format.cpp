// The table format's accepted versions, header sizes, change stamp and field descriptor reads
// (table_format.h).
#include "dbf/table/table_format.h"

#include "dbf/base/byte_order.h"

namespace table_format {

bool isAcceptedVersion(std::uint8_t version) {
    return version == versionPlain || version == versionVisualFox || version == versionDb3Memo ||
           version == versionDb4Memo || version == versionFoxMemo;
}

std::int32_t headerOverhead(std::uint8_t version) {
    return headerSize + 1 + (version == versionVisualFox ? visualFoxExtra : 0);
}

std::uint32_t changeStamp(int hour, int minute, int second, int millisecond) {
    return ((static_cast<std::uint32_t>(hour) * 64 + static_cast<std::uint32_t>(minute)) * 64 +
            static_cast<std::uint32_t>(second)) *
               1024 +
           static_cast<std::uint32_t>(millisecond);
}

}  // namespace table_format

using namespace table_format;

std::string FieldDescriptor::name() const {
    std::string text;
    for (int i = dName; i < dName + dNameSize && bytes[i] != 0; ++i) text += static_cast<char>(bytes[i]);
    return text;
}

std::int32_t FieldDescriptor::length() const { return bytes[dLength] + (type() == 'C' ? 256 * bytes[dDecimals] : 0); }

std::int32_t FieldDescriptor::decimals() const { return type() == 'C' ? 0 : bytes[dDecimals]; }

std::int32_t FieldDescriptor::offset() const { return static_cast<std::int32_t>(byte_order::getLe32(&bytes[dOffset])); }

std::int32_t FieldDescriptor::number() const { return byte_order::getLe16(&bytes[dNumber]); }

void FieldDescriptor::setPlace(std::int32_t fieldNumber, std::int32_t fieldOffset) {
    byte_order::putLe16(&bytes[dNumber], static_cast<std::uint16_t>(fieldNumber));
    byte_order::putLe32(&bytes[dOffset], static_cast<std::uint32_t>(fieldOffset));
}
