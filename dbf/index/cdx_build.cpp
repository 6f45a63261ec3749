// The bulk build of a CDX tag (cdx_build.h) and the empty root a new tag starts with; the node
// layout is stated in cdx_format.h.
#include "dbf/index/cdx_build.h"

#include "dbf/base/byte_order.h"
#include "dbf/base/engine_errors.h"
#include "dbf/index/cdx_file.h"
#include "dbf/table/field_layer.h"
#include "dbf/table/password_cipher.h"
#include "platform/file_error_code.h"

#include <cstring>

using namespace cdx_format;

using build_status::readingRecords;
using build_status::writingKeys;

// Makes a page that is root and leaf at once. RootPage changes in memory alone, so the tag's
// header has to be written afterwards, as Build does.
void DZobjCDXTag::WriteEmptyRoot() {
    RootPage = IndexFile->AllocPage();
    std::array<std::uint8_t, pageSize> node{};
    byte_order::putLe16(&node[nAttributes], attributeRoot | attributeLeaf);
    byte_order::putLe32(&node[nLeft], static_cast<std::uint32_t>(noSibling));
    byte_order::putLe32(&node[nRight], static_cast<std::uint32_t>(noSibling));
    const LeafPacker empty(node.data(), KeyLength, leafWidthsFor(KeyLength, 0));
    IndexFile->WritePage(RootPage, node.data(), pageSize);
}

void DZobjCDXTag::Build() {
    DZO_dBaseFld* table = Table();
    if (IsDirectory() || table == nullptr) {
        WriteEmptyRoot();
    } else {
        DZobjSortCDX builder(*table, *this);
        builder.Build();
    }
    HeaderDirty = true;
    WriteHeader();
}

DZobjSortCDX::DZobjSortCDX(DZO_dBaseFld& table, DZobjCDXTag& tag)
    : TdzSort(tag.KeyLength + 1, tag.Unique, true, reinterpret_cast<const CollationTable*>(table.CollationTable)),
      OwnerTable(table),
      BuildTag(tag),
      RecordCount(table.RecordCount) {}

// Runs in two passes: each record that passes the tag's condition hands a key to the sorter, then
// Drain packs the sorted keys into pages. The table's RecordBuffer and CurrentRecNo stay on the
// last record read, so the table has to be positioned again afterwards, as DZO_dBHandler::Reindex
// does at its end.
void DZobjSortCDX::Build() {
    // Record images straight from the file by position, deleted records too.
    std::int32_t keysAdded = 0;
    OwnerTable.StatusUpdate(status_report::start, readingRecords, RecordCount);
    const bool filtered = BuildTag.HasFor && !BuildTag.ForExpr.empty();
    for (std::int32_t n = 1; n <= RecordCount; ++n) {
        // Record numbers start at 1: with a header of 321 bytes and records of 50, record 3 begins
        // at 321 + 2 * 50 = 421.
        const std::int32_t position = OwnerTable.HeaderLength + (n - 1) * OwnerTable.RecordLength;
        if (OwnerTable.ReadAt(position, OwnerTable.RecordBuffer, OwnerTable.RecordLength) < OwnerTable.RecordLength) {
            OwnerTable.RaiseError(platform::file_error::shortRead, subcode::recordRead, OwnerTable.FileName);
        }
        if (OwnerTable.Encrypted) {
            CryptBuffer(OwnerTable.ReadKey, OwnerTable.RecordBuffer, OwnerTable.RecordBuffer, false,
                        OwnerTable.RecordLength);
        }
        OwnerTable.CurrentRecNo = n;
        if (!filtered || BuildTag.EvaluateFor()) {
            DZobjIndexKeyData key;
            bool done = false;
            BuildTag.EvaluateKey(key, done);
            BuildTag.AdjustKey(key, true);
            if (BuildTag.HasGeneralKeys()) {
                // As bytes: the sorter would take a final 0x20 weight for a blank and drop it.
                const std::string weights = BuildTag.StoredKey(key);
                key.SetBinary(weights.data(), static_cast<std::int32_t>(weights.size()));
            }
            AddKey(key, n);
            ++keysAdded;
        }
        OwnerTable.StatusUpdate(readingRecords, n, 0);
    }
    OwnerTable.StatusUpdate(status_report::end, 0, 0);
    OwnerTable.StatusUpdate(status_report::start, writingKeys, RecordCount);
    // Without keys no level was opened, so Finish below finds nothing to write and the empty root
    // stands.
    if (keysAdded == 0) {
        BuildTag.WriteEmptyRoot();
    } else {
        Drain();
    }
    OwnerTable.StatusUpdate(status_report::end, 0, 0);
    Finish();
}

// Stays one key ahead, because Place has to know through moreKeys_ whether the key it gets is the
// last. NextKey overwrites sorted, so the current key is kept in its stored form before the next
// is fetched.
void DZobjSortCDX::Drain() {
    TdzVariant sorted(256);
    std::int32_t record = 0;
    bool have = NextKey(sorted, record);
    std::string key = have ? BuildTag.StoredKey(sorted) : std::string();
    while (have) {
        std::int32_t nextRecord = 0;
        moreKeys_ = NextKey(sorted, nextRecord);
        ++KeysWritten;
        OwnerTable.StatusUpdate(writingKeys, KeysWritten, 0);
        Place(0, record, key, record);
        LastRecord = record;
        PreviousKey = key;
        have = moreKeys_;
        if (have) {
            key = BuildTag.StoredKey(sorted);
            record = nextRecord;
        }
    }
}

// Adds one entry to the open node of a level; link is the record number in a leaf and the child's
// page above it. A full node is written and entered one level up under the key just added, its
// highest, which may fill that node in turn.
void DZobjSortCDX::Place(int level, std::int32_t link, const std::string& key, std::int32_t record) {
    auto& slot = LevelNodes.at(static_cast<std::size_t>(level));
    const bool leafLevel = level == 0;
    if (!slot) {
        slot = std::make_unique<std::array<std::uint8_t, pageSize>>();
        std::uint8_t* fresh = slot->data();
        byte_order::putLe16(fresh + nAttributes, leafLevel ? attributeLeaf : 0);
        byte_order::putLe32(fresh + nLeft, static_cast<std::uint32_t>(noSibling));
        // An open node keeps its own page number in the right link until it is written.
        byte_order::putLe32(fresh + nRight, static_cast<std::uint32_t>(BuildTag.IndexFile->AllocPage()));
        if (leafLevel) {
            leaf_.emplace(fresh, BuildTag.KeyLength,
                          leafWidthsFor(BuildTag.KeyLength, static_cast<std::uint32_t>(RecordCount)));
        }
    }
    std::uint8_t* node = slot->data();
    bool full = false;
    if (leafLevel) {
        leaf_->Add(key, static_cast<std::uint32_t>(link), false);
        // Room is left for later inserts; the last key never closes its leaf.
        const std::int32_t keep = 2 * (leaf_->Widths().entryBytes + BuildTag.KeyLength + 8);
        // With 3 entry bytes and a key length of 10, a leaf closes once fewer than 2 * (3 + 10 +
        // 8) = 42 bytes are free. If the last key closed it too, Finish would meet an empty leaf,
        // and the page before would link to one never written.
        full = leaf_->Free() < keep && moreKeys_;
    } else {
        const std::int32_t count = byte_order::getLe16(node + nCount);
        if (count == 0) std::memset(node + interiorEntries, 0, interiorArea);
        putInteriorEntry(node, count, BuildTag.KeyLength, key, BuildTag.KeyType == 'C', false,
                         static_cast<std::uint32_t>(record), static_cast<std::uint32_t>(link));
        byte_order::putLe16(node + nCount, static_cast<std::uint16_t>(count + 1));
        // While the open nodes are written each level gets one more entry, which always fits.
        full = count + 1 >= BuildTag.MaxKeys && !Finishing;
    }
    if (!full) return;
    const auto own = static_cast<std::int32_t>(byte_order::getLe32(node + nRight));
    // The page allocated here is the next node's own: when the node on page 1024 closes and 1536
    // comes back, 1024 is written with right link 1536, and the reused buffer goes on as page 1536
    // with left link 1024.
    byte_order::putLe32(node + nRight, static_cast<std::uint32_t>(BuildTag.IndexFile->AllocPage()));
    BuildTag.IndexFile->WritePage(own, node, pageSize);
    byte_order::putLe32(node + nLeft, static_cast<std::uint32_t>(own));
    Place(level + 1, own, key, record);
    if (leafLevel) {
        leaf_->Start();
    } else {
        byte_order::putLe16(node + nCount, 0);
    }
}

void DZobjSortCDX::Finish() {
    // Set first: an entry added below may bring a parent to MaxKeys, and it must stay open until
    // the loop reaches and writes it.
    Finishing = true;
    for (std::size_t level = 0; level < LevelNodes.size() && LevelNodes[level]; ++level) {
        std::uint8_t* node = LevelNodes[level]->data();
        const auto own = static_cast<std::int32_t>(byte_order::getLe32(node + nRight));
        byte_order::putLe32(node + nRight, static_cast<std::uint32_t>(noSibling));
        if (byte_order::getLe16(node + nCount) == 0) continue;
        // A level above exists only once a node of this one was closed, so the topmost open node
        // is the root; a single leaf is both root and leaf.
        const bool higher = level + 1 < LevelNodes.size() && LevelNodes[level + 1];
        if (!higher) {
            BuildTag.RootPage = own;
            byte_order::putLe16(node + nAttributes,
                                static_cast<std::uint16_t>(byte_order::getLe16(node + nAttributes) | attributeRoot));
        }
        BuildTag.IndexFile->WritePage(own, node, pageSize);
        // PreviousKey is the last key of the whole build and so the highest at every level. After
        // two closed leaves the parent holds two entries and gets its third here, before the loop
        // writes it.
        if (higher) Place(static_cast<int>(level) + 1, own, PreviousKey, LastRecord);
    }
}
