// DZobjNTXTag and DZobjNTXFile (ntx_file.h): number keys as text, the header, the pages and the
// change counter. The byte layout is stated in ntx_format.h.
#include "dbf/index/ntx_file.h"

#include "dbf/base/byte_order.h"
#include "dbf/base/dbf_date.h"
#include "dbf/base/engine_errors.h"
#include "dbf/base/text_helpers.h"
#include "dbf/expr/exp_registry.h"
#include "dbf/expr/exp_value.h"
#include "dbf/index/ntx_build.h"
#include "dbf/index/ntx_format.h"
#include "dbf/table/field_layer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

using namespace ntx_format;

namespace {

using Page = std::array<std::uint8_t, pageSize>;

std::int16_t signed16(const std::uint8_t* p) { return static_cast<std::int16_t>(byte_order::getLe16(p)); }

// Walking up, the path stays rightmost while each ancestor's last entry leads to the page below.
bool onRightmostPath(const DZobjIndexKey& page) {
    const DZobjIndexKey* below = &page;
    for (const DZobjIndexKey* above = page.Parent; above != nullptr; below = above, above = above->Parent) {
        if (above->Count() > 0 && above->Entry(above->Count() - 1).EntryLink != below->PageNo) return false;
    }
    return true;
}

// The absolute value right-aligned in width with zeros for blanks; a negative value's digits d
// become the character 44 - d.
std::string numberKeyText(double value, std::int32_t width, std::int32_t decimals) {
    std::array<char, 400> digits{};
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), std::fabs(value),
                                      std::chars_format::fixed, std::max(decimals, 0));
    std::string text(digits.data(), result.ptr);
    if (static_cast<std::int32_t>(text.size()) < width)
        text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
    if (value < 0) {
        for (char& c : text) {
            if (c >= '0' && c <= '9') c = static_cast<char>(44 - (c - '0'));
        }
    }
    return text;
}

}  // namespace

DZobjNTXTag::DZobjNTXTag(DZobjIndexFile* indexFile, std::int32_t headerOffset, const std::string& tagName)
    : DZobjIndexTag(indexFile, headerOffset, tagName, {pageSize, hRoot}) {
    HeaderValid = TakeHeader();
}

DZobjNTXTag::~DZobjNTXTag() { ReleaseQuietly(); }

void DZobjNTXTag::AdjustKey(DZobjIndexKeyData& key, bool trim) {
    // A key in the stored form (read from a page) stays as it is.
    if (key.ValueType() == VariantType::Binary) return;
    switch (KeyType) {
        case 'D':
            if (key.ValueType() != VariantType::Text) {
                const std::int32_t day = key.AsJulian();
                key.SetString(day > 0 ? GlobalDBFDate.JulianToDTOS(day) : std::string(dateKeyLength, '0'));
            }
            break;
        case 'N':
            if (key.ValueType() == VariantType::Text) {
                // A search text that reads as a number is searched as that number; any other text
                // (a stored negative key, say) is taken as it stands.
                try {
                    key.SetString(numberKeyText(key.AsFloat(), KeyLength, KeyDecimals));
                } catch (const std::exception&) {
                }
            } else {
                key.SetString(numberKeyText(key.AsFloat(), KeyLength, KeyDecimals));
            }
            break;
        default: {
            std::string text = key.AsString();
            if (trim) TrimPChar(text);
            key.SetString(text);
            if (IndexFile->GeneralCollation) {
                const DZO_dBaseFld* table = Table();
                key.UpperText(table != nullptr ? reinterpret_cast<const CollationTable*>(table->UpperCaseTable)
                                               : nullptr);
            }
        }
    }
}

void DZobjNTXTag::setGeometry() {
    EntrySize = static_cast<std::uint16_t>(KeyLength + itemHead);
    HalfPage = halfPageFor(KeyLength);
    MaxKeys = static_cast<std::uint16_t>(2 * HalfPage);
}

bool DZobjNTXTag::settleKeyType() {
    DZobjIndexKeyData value;
    bool done = false;
    if (!EvaluateKey(value, done)) return false;
    const std::uint8_t type = KeyHandler->ResultType();
    if (type == exp_type::date) {
        KeyType = 'D';
        KeyLength = dateKeyLength;
        KeyDecimals = 0;
    } else if (exp_type::isNumeric(type)) {
        KeyType = 'N';
        KeyLength = static_cast<std::int16_t>(KeyHandler->MaxLength);
        KeyDecimals = KeyHandler->MaxDecimals;
    } else {
        KeyType = 'C';
        KeyLength = static_cast<std::int16_t>(value.DataLength());
        KeyDecimals = 0;
    }
    setGeometry();
    return true;
}

bool DZobjNTXTag::InitTag(const std::string& tagName, const std::string& keyText, const std::string& forText,
                          bool ascending, bool unique) {
    DZobjIndexTag::InitTag(tagName, keyText, forText, ascending, unique);
    if (!settleKeyType()) return false;
    StartSingleTag<DZobjSortNTX, pageSize>(*this);
    return true;
}

void DZobjNTXTag::MakeKeyExpression() {
    DZobjIndexTag::MakeKeyExpression();
    if (KeyHandler && KeyHandler->Link != nullptr) KeyHandler->Link->StrWidth = -1;
}

bool DZobjNTXTag::ReadHeader() {
    DZobjIndexTag::ReadHeader();
    Page header{};
    HeaderValid = ReadHeaderImage(header.data());
    RootPage = static_cast<std::int32_t>(byte_order::getLe32(&header[hRoot]));
    static_cast<DZobjNTXFile*>(IndexFile)->ChangeCount = signed16(&header[hChangeCount]);
    const std::int16_t keyLength = signed16(&header[hKeyLength]);
    const std::int16_t maxKeys = signed16(&header[hMaxKeys]);
    const std::int16_t halfPage = signed16(&header[hHalfPage]);
    const std::int16_t itemSize = signed16(&header[hItemSize]);
    // Geometry that would read or lay out item slots or keys outside a page, or a root outside the
    // file, is no header this engine can use; nor is a page of one key, whose splits would never end.
    HeaderValid = HeaderValid && RootPage > 0 && keyLength > 0 && maxKeys > 1 && halfPage >= 0 &&
                  itemSize >= keyLength + itemHead && itemSize <= pageSize - pOffsets &&
                  pOffsets + 2 * (maxKeys + 1) <= pageSize && slotOffset(maxKeys, itemSize, maxKeys + 1) <= pageSize;
    if (!HeaderValid) return false;
    KeyLength = keyLength;
    MaxKeys = static_cast<std::uint16_t>(maxKeys);
    HalfPage = halfPage;
    KeyDecimals = signed16(&header[hDecimals]);
    EntrySize = static_cast<std::uint16_t>(itemSize);
    Unique = (header[hUnique] & 1) != 0;
    const auto* text = reinterpret_cast<const char*>(&header[hExpression]);
    KeyExpr.assign(text, strnlen(text, maxExpressionLength));
    HasFor = (byte_order::getLe16(&header[hSignature]) & 1) != 0;
    ForExpr.clear();
    if (HasFor) {
        const auto* forText = reinterpret_cast<const char*>(&header[hFor]);
        ForExpr.assign(forText, strnlen(forText, maxForLength));
    }
    KeyType = 'C';
    try {
        MakeKeyExpression();
        MakeForExpression();
        DZobjIndexKeyData value;
        bool done = false;
        if (EvaluateKey(value, done)) {
            const std::uint8_t type = KeyHandler->ResultType();
            if (type == exp_type::date)
                KeyType = 'D';
            else if (exp_type::isNumeric(type))
                KeyType = 'N';
        }
    } catch (const EDozidorExpression&) {
        // A file opened for reading whose key this engine cannot evaluate (another program's alias
        // prefix, say) is still searched and walked by its stored keys; it is never kept current.
        if (IndexFile->Disk && IndexFile->Disk->ReadWrite) throw;
        KeyHandler.reset();
        ForHandler.reset();
    }
    return true;
}

void DZobjNTXTag::PutHeader(std::uint8_t* header, std::int32_t root) {
    byte_order::putLe16(&header[hSignature], HasFor ? signatureWithFor : signature);
    byte_order::putLe16(&header[hChangeCount],
                        static_cast<std::uint16_t>(static_cast<DZobjNTXFile*>(IndexFile)->ChangeCount));
    byte_order::putLe32(&header[hRoot], static_cast<std::uint32_t>(root));
    byte_order::putLe16(&header[hItemSize], EntrySize);
    byte_order::putLe16(&header[hKeyLength], static_cast<std::uint16_t>(KeyLength));
    byte_order::putLe16(&header[hDecimals], static_cast<std::uint16_t>(KeyDecimals));
    byte_order::putLe16(&header[hMaxKeys], MaxKeys);
    byte_order::putLe16(&header[hHalfPage], static_cast<std::uint16_t>(HalfPage));
    const std::size_t keyLength = std::min<std::size_t>(KeyExpr.size(), maxExpressionLength);
    std::memcpy(&header[hExpression], KeyExpr.data(), keyLength);
    header[hExpression + keyLength] = 0;
    header[hUnique] = Unique ? 1 : 0;
    header[hDescending] = Ascending ? 0 : 1;
    if (HasFor) {
        const std::size_t forLength = std::min<std::size_t>(ForExpr.size(), maxForLength);
        std::memcpy(&header[hFor], ForExpr.data(), forLength);
        header[hFor + forLength] = 0;
    }
}

void DZobjNTXTag::StoredKey(const TdzVariant& key, std::uint8_t* out) const {
    const auto length = static_cast<std::size_t>(KeyLength);
    std::memset(out, ' ', length);
    if (!key.IsEmpty())
        std::memcpy(out, key.ValueBytes(), std::min(static_cast<std::size_t>(key.DataLength()), length));
}

namespace {

// Reads the items of an NTX page through its offset list; an offset that points outside the page
// ends the page there, so a damaged page is never read beyond its end.
class PageItems {
public:
    PageItems(const Page& page, std::int32_t maxKeys, std::int32_t entrySize)
        : page_(page), entrySize_(entrySize), count_(std::clamp<std::int32_t>(signed16(&page[pCount]), 0, maxKeys)) {}

    std::int32_t Count() const { return count_; }
    const std::uint8_t* Item(std::int32_t i) const {
        const std::int32_t offset = byte_order::getLe16(&page_[static_cast<std::size_t>(pOffsets + 2 * i)]);
        return offset + entrySize_ <= pageSize ? &page_[static_cast<std::size_t>(offset)] : nullptr;
    }
    bool Interior() const {
        const std::uint8_t* first = Item(0);
        return first != nullptr && byte_order::getLe32(first + iChild) != 0;
    }

private:
    const Page& page_;
    std::int32_t entrySize_;
    std::int32_t count_;
};

std::uint32_t childOf(const std::uint8_t* item) { return byte_order::getLe32(item + iChild); }
std::int32_t recordOf(const std::uint8_t* item) {
    return static_cast<std::int32_t>(byte_order::getLe32(item + iRecord));
}

}  // namespace

void DZobjNTXTag::readItemKey(const std::uint8_t* item, DZobjIndexKeyData& key) const {
    if (KeyType == 'C') {
        std::string text(reinterpret_cast<const char*>(item + iKey), static_cast<std::size_t>(KeyLength));
        TrimPChar(text);
        key.SetString(text);
    } else {
        key.SetBinary(item + iKey, KeyLength);
    }
}

bool DZobjNTXTag::ReadPage(std::int32_t pageNo, DZobjIndexKey& page) {
    Page block{};
    const bool whole = IndexFile->ReadPage(pageNo, block.data(), pageSize);
    if (!whole) {
        // Every page is written when its offset is given out: one beyond the end is damage, and
        // writing it back would grow the file to wherever the link points.
        IndexFile->ReportError(engine_error::notAnIndex, subcode::none,
                               IndexFile->Disk ? IndexFile->Disk->FileName : IndexFile->IndexName);
        return false;
    }
    const PageItems items(block, MaxKeys, EntrySize);
    const bool interior = items.Interior();
    page.Kind = interior ? page_kind::interior : page_kind::leaf;
    // An item slot outside the page is damage: read as an empty page, the tree would be lost.
    for (std::int32_t i = 0; i < items.Count() + (interior ? 1 : 0); ++i) {
        if (items.Item(i) == nullptr) {
            IndexFile->ReportError(engine_error::notAnIndex, subcode::none,
                                   IndexFile->Disk ? IndexFile->Disk->FileName : IndexFile->IndexName);
            return false;
        }
    }
    std::int32_t i = 0;
    for (; i < items.Count(); ++i) {
        const std::uint8_t* item = items.Item(i);
        auto data = std::make_unique<DZobjIndexKeyData>();
        readItemKey(item, *data);
        data->AuxRecNo = recordOf(item);
        data->EntryLink = interior ? static_cast<std::int32_t>(childOf(item)) : data->AuxRecNo;
        page.Add(data.release());
    }
    const DZobjIndexKey* parent = page.Parent;
    const DZobjIndexKeyData* bound = parent != nullptr && parent->Current >= 0 && parent->Current < parent->Count()
                                         ? &parent->Entry(parent->Current)
                                         : nullptr;
    if (interior) {
        // The rightmost child: on the root under a key above every key; elsewhere under the key
        // that bounds this page from above, so its last leaf ends with that key.
        const std::uint8_t* item = items.Item(i);
        auto data = std::make_unique<DZobjIndexKeyData>();
        if (bound != nullptr) {
            data->Assign(bound);
        } else {
            data->SetString(std::string(1, highTextKey));
            data->AuxRecNo = 0;
        }
        data->EntryLink = static_cast<std::int32_t>(childOf(item));
        page.Add(data.release());
    } else if (bound != nullptr && !onRightmostPath(page)) {
        // The interior key that follows this leaf's keys is a record of its own.
        auto data = bound->Clone();
        data->EntryLink = data->AuxRecNo;
        page.Add(data.release());
    }
    return true;
}

bool DZobjNTXTag::lastStoredKeyBelow(std::int32_t child, DZobjIndexKeyData& key) {
    bool found = false;
    Page block{};
    // Down the rightmost children: the deepest key stored on the way is the subtree's greatest.
    for (int level = 0; level < 32 && child > 0; ++level) {
        IndexFile->ReadPage(child, block.data(), pageSize);
        const PageItems items(block, MaxKeys, EntrySize);
        if (items.Count() > 0) {
            if (const std::uint8_t* item = items.Item(items.Count() - 1)) {
                readItemKey(item, key);
                key.AuxRecNo = recordOf(item);
                found = true;
            }
        }
        if (!items.Interior()) break;
        const std::uint8_t* last = items.Item(items.Count());
        child = last != nullptr ? static_cast<std::int32_t>(childOf(last)) : 0;
    }
    return found;
}

bool DZobjNTXTag::WritePage(DZobjIndexKey& page) {
    WriteOrLoseTree([&] { writePieces(page); });
    return true;
}

void DZobjNTXTag::writePieces(DZobjIndexKey& page) {
    const std::uint8_t kind = page.Kind;
    const bool interior = kind != page_kind::leaf;
    const bool rightmost = onRightmostPath(page);
    const std::int32_t n = page.Count();
    Page block{};
    layOutPage(block.data(), MaxKeys, EntrySize);
    const auto slot = [&](std::int32_t i) {
        return &block[static_cast<std::size_t>(slotOffset(MaxKeys, EntrySize, i))];
    };
    // Items beyond the count hold no record; in an interior page the one behind the last key is
    // the rightmost child only (other readers take a record there for a key).
    const auto storeCount = [&](std::int32_t items) {
        items = std::max(items, 0);
        byte_order::putLe16(&block[pCount], static_cast<std::uint16_t>(items));
        if (interior) byte_order::putLe32(slot(items) + iRecord, 0);
    };
    if (n > MaxKeys) MarkSplitUnderWay();
    std::int32_t pieceStart = 0;
    std::int32_t pieceSize = n > MaxKeys ? n - n / 2 : n;
    for (std::int32_t i = 0; i < n; ++i) {
        const DZobjIndexKeyData& entry = page.Entry(i);
        std::uint8_t* item = slot(i - pieceStart);
        byte_order::putLe32(item + iChild, interior ? static_cast<std::uint32_t>(entry.EntryLink) : 0);
        byte_order::putLe32(item + iRecord, static_cast<std::uint32_t>(interior ? entry.AuxRecNo : entry.EntryLink));
        StoredKey(entry, item + iKey);
        if (i - pieceStart + 1 == pieceSize && i < n - 1) {
            // The piece's last key moves up; its child stays as the piece's rightmost child.
            storeCount(pieceSize - 1);
            const std::int32_t piece = IndexFile->AllocPage();
            DZobjIndexKeyData promoted;
            promoted.Assign(&entry);
            promoted.EntryLink = piece;
            page.PromoteKey(promoted);
            page.Kind = kind;
            if (page.Parent != nullptr && page.Parent->Kind == page_kind::newRoot)
                page.Parent->Kind = page_kind::interior;
            IndexFile->WritePage(piece, block.data(), pageSize);
            layOutPage(block.data(), MaxKeys, EntrySize);
            pieceStart = i + 1;
            pieceSize = MaxKeys;
        }
    }
    std::int32_t stored = n - pieceStart;
    if (interior || !rightmost) --stored;
    if (interior && page.Parent == nullptr && stored >= 0 && n <= MaxKeys) {
        // The root's last entry is a record of its own once the keys after it were deleted; an
        // uncounted item would lose it, so it is stored and an empty leaf becomes the rightmost child.
        const DZobjIndexKeyData& last = page.Entry(n - 1);
        DZobjIndexKeyData below;
        if (last.AuxRecNo > 0 && !(lastStoredKeyBelow(last.EntryLink, below) && below.AuxRecNo == last.AuxRecNo &&
                                   CompareKeys(below, last, -1) == 0)) {
            Page empty{};
            layOutPage(empty.data(), MaxKeys, EntrySize);
            const std::int32_t leaf = IndexFile->AllocPage();
            IndexFile->WritePage(leaf, empty.data(), pageSize);
            stored = n;
            std::uint8_t* rightmostItem = slot(n);
            std::memset(rightmostItem, 0, EntrySize);
            byte_order::putLe32(rightmostItem + iChild, static_cast<std::uint32_t>(leaf));
        }
    }
    if (interior && stored == 0) {
        // Left with its rightmost child alone, a page takes that child's content: other readers
        // take an interior page without keys for an empty one.
        IndexFile->ReadPage(page.Entry(0).EntryLink, block.data(), pageSize);
    } else {
        storeCount(stored);
    }
    IndexFile->WritePage(page.PageNo, block.data(), pageSize);
}

DZobjNTXFile::DZobjNTXFile(DZO_dBaseFld* owner, const std::string& fileName, bool readWrite, bool shared, bool create,
                           bool overwrite)
    : DZobjSingleTagFile(owner) {
    OpenSingleTag(owner, fileName, ".NTX", readWrite, shared, create, overwrite);
}

DZobjNTXFile::~DZobjNTXFile() {
    // While this object's page writers still exist.
    Tags.FreeAll();
}

std::int32_t DZobjNTXFile::AllocPage() {
    if (NextPage == -1) ResetEnd();
    const std::int32_t page = NextPage;
    NextPage += pageSize;
    return page;
}

std::int32_t DZobjNTXFile::ResetEnd() {
    NextPage = Disk ? Disk->FileSize() : 0;
    return NextPage;
}

void DZobjNTXFile::Reindex() {
    DZobjNTXTag* tag = Tag();
    if (tag == nullptr) return;
    const RebuildHold hold(*this);
    if (!hold) return;
    const DZO_dBaseFld* table = tag->Table();
    if (table != nullptr && table->RecordCount > 0) {
        // The empty page Zap would leave stays in the finished file.
        DiscardForRebuild();
        NextPage = pageSize;
        writeEmptyPage(AllocPage());
        ChangeCount = 1;
    } else {
        Zap();
    }
    const std::string name = tag->TagName;
    const std::string key = tag->KeyExpr;
    const std::string forText = tag->ForExpr;
    tag->InitTag(name, key, forText, tag->Ascending, tag->Unique);
}

void DZobjNTXFile::writeEmptyPage(std::int32_t offset) {
    const DZobjNTXTag* tag = Tag();
    Page empty{};
    layOutPage(empty.data(), tag->MaxKeys, tag->EntrySize);
    WritePage(offset, empty.data(), pageSize);
}

bool DZobjNTXFile::RecordChanged(std::int32_t recordNumber, bool appended) {
    DZobjNTXTag* tag = Tag();
    if (tag == nullptr) return false;
    ChangeCount = ChangeCount >= lastChangeCount ? 1 : static_cast<std::int16_t>(ChangeCount + 1);
    tag->HeaderDirty = true;
    tag->WriteHeader();
    return DZobjIndexFile::RecordChanged(recordNumber, appended);
}

bool DZobjNTXFile::ChangedByOther() {
    if (!Disk || !Disk->Shared) return false;
    Page header{};
    ReadPage(0, header.data(), pageSize);
    return signed16(&header[hChangeCount]) != ChangeCount;
}

void DZobjNTXFile::Zap() {
    DZobjNTXTag* tag = Tag();
    if (tag == nullptr) return;
    const RebuildHold hold(*this);
    if (!hold) return;
    tag->Release();
    Disk->Truncate(2 * pageSize);
    tag->RootPage = pageSize;
    NextPage = 2 * pageSize;
    ChangeCount = 1;
    tag->SetTreeLost(false);
    tag->HeaderDirty = true;
    tag->WriteHeader();
    writeEmptyPage(pageSize);
}
