// The bulk build of an NTX tag (ntx_build.h); the page layout is stated in ntx_format.h.
#include "dbf/index/ntx_build.h"

#include "dbf/base/byte_order.h"
#include "dbf/index/ntx_file.h"
#include "dbf/index/ntx_format.h"
#include "dbf/table/field_layer.h"

#include <cstring>
#include <string>

using namespace ntx_format;

namespace {

using Page = std::array<std::uint8_t, pageSize>;

}  // namespace

DZobjSortNTX::DZobjSortNTX(DZO_dBaseFld& table, DZobjNTXTag& tag)
    : TdzSort(tag.KeyLength + 1, tag.Unique, true, reinterpret_cast<const CollationTable*>(table.CollationTable)),
      OwnerTable(table),
      BuildTag(tag),
      RecordCount(static_cast<std::uint32_t>(table.RecordCount)) {}

void DZobjSortNTX::Build() {
    // Every record that passes the FOR condition, deleted ones too.
    BuildTag.SortTableKeys(*this, BuildTag.HasFor);
    OwnerTable.StatusUpdate(status_report::start, build_status::writingKeys, static_cast<std::int32_t>(RecordCount));
    std::int32_t recordNumber = 0;
    Page key{};
    while (NextKey(CurrentKey, recordNumber)) {
        ++KeysWritten;
        OwnerTable.StatusUpdate(build_status::writingKeys, KeysWritten, 0);
        BuildTag.StoredKey(CurrentKey, key.data());
        addToLevel(0, recordNumber, key.data(), 0);
    }
    OwnerTable.StatusUpdate(status_report::end, 0, 0);
    finish();
}

namespace {

std::uint8_t* slotOf(std::uint8_t* page, const DZobjNTXTag& tag, std::int32_t i) {
    return page + slotOffset(tag.MaxKeys, tag.EntrySize, i);
}

void layOut(std::uint8_t* page, const DZobjNTXTag& tag) { layOutPage(page, tag.MaxKeys, tag.EntrySize); }

}  // namespace

void DZobjSortNTX::addToLevel(int level, std::int32_t recordNumber, const std::uint8_t* key, std::int32_t child) {
    auto& node = LevelNodes.at(static_cast<std::size_t>(level));
    if (!node) {
        node = std::make_unique<Page>();
        layOut(node->data(), BuildTag);
    }
    std::uint8_t* page = node->data();
    const auto keyLength = static_cast<std::size_t>(BuildTag.KeyLength);
    std::int32_t count = byte_order::getLe16(page + pCount);
    if (count == BuildTag.MaxKeys) {
        const std::int32_t written = BuildTag.IndexFile->AllocPage();
        if (level == 0) {
            // The full leaf goes out as it is; the new key becomes the separator above it.
            BuildTag.IndexFile->WritePage(written, page, pageSize);
            layOut(page, BuildTag);
            addToLevel(1, recordNumber, key, written);
            return;
        }
        // The page's last key moves up; its child stays as the page's rightmost child.
        std::uint8_t* last = slotOf(page, BuildTag, count - 1);
        Page lastKey{};
        std::memcpy(lastKey.data(), last + iKey, keyLength);
        const auto lastRecord = static_cast<std::int32_t>(byte_order::getLe32(last + iRecord));
        byte_order::putLe32(last + iRecord, 0);
        byte_order::putLe16(page + pCount, static_cast<std::uint16_t>(count - 1));
        BuildTag.IndexFile->WritePage(written, page, pageSize);
        layOut(page, BuildTag);
        addToLevel(level + 1, lastRecord, lastKey.data(), written);
        count = 0;
    }
    std::uint8_t* slot = slotOf(page, BuildTag, count);
    byte_order::putLe32(slot + iChild, static_cast<std::uint32_t>(child));
    byte_order::putLe32(slot + iRecord, static_cast<std::uint32_t>(recordNumber));
    std::memcpy(slot + iKey, key, keyLength);
    byte_order::putLe16(page + pCount, static_cast<std::uint16_t>(count + 1));
}

void DZobjSortNTX::finish() {
    Finishing = true;
    const auto keyLength = static_cast<std::size_t>(BuildTag.KeyLength);
    // Each page above the leaves takes the page just written below it as its rightmost child, in the
    // item slot behind its keys, which a full page has as well: splitting a full page here would
    // leave a page without keys, which other readers take for an empty one.
    std::int32_t below = 0;
    Page belowKey{};
    for (std::size_t level = 0; level < LevelNodes.size() && LevelNodes[level]; ++level) {
        std::uint8_t* page = LevelNodes[level]->data();
        const std::int32_t count = byte_order::getLe16(page + pCount);
        if (level > 0) {
            std::uint8_t* rightmost = slotOf(page, BuildTag, count);
            byte_order::putLe32(rightmost + iChild, static_cast<std::uint32_t>(below));
            byte_order::putLe32(rightmost + iRecord, 0);
            std::memcpy(rightmost + iKey, belowKey.data(), keyLength);
        }
        const std::int32_t written = BuildTag.IndexFile->AllocPage();
        const bool higher = level + 1 < LevelNodes.size() && LevelNodes[level + 1];
        if (!higher) BuildTag.RootPage = written;
        BuildTag.IndexFile->WritePage(written, page, pageSize);
        // The rightmost item above carries this page's last key (none for a leaf emptied by a
        // full-page flush, which goes there as an empty leaf).
        std::memset(belowKey.data(), ' ', keyLength);
        const std::int32_t lastItem = level == 0 ? count - 1 : count;
        if (lastItem >= 0) std::memcpy(belowKey.data(), slotOf(page, BuildTag, lastItem) + iKey, keyLength);
        below = written;
    }
}
