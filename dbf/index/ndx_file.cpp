// DZobjNDXTag and DZobjNDXFile (ndx_file.h): key types, the header and the pages. The byte layout
// is stated in ndx_format.h.
#include "dbf/index/ndx_file.h"

#include "dbf/base/byte_order.h"
#include "dbf/base/engine_errors.h"
#include "dbf/base/text_helpers.h"
#include "dbf/expr/exp_value.h"
#include "dbf/index/ndx_build.h"
#include "dbf/index/ndx_format.h"
#include "dbf/table/field_layer.h"

#include <algorithm>
#include <array>
#include <cstring>

using namespace ndx_format;

namespace {

using Block = std::array<std::uint8_t, blockSize>;

}  // namespace

// Translates between the tree's pages and keys in memory and the blocks of an NDX file, which
// holds a header in block 0 and a single tag. The tag part settles key type and entry geometry,
// either from the key expression for a new tag or from the header of an existing one, and page
// reading and writing depend on that geometry. The file part gives out block numbers from NextPage
// and rebuilds or empties the tree. Each number given out marks the header dirty, since the header
// records the next free block.
DZobjNDXTag::DZobjNDXTag(DZobjIndexFile* indexFile, std::int32_t headerBlock, const std::string& tagName)
    : DZobjIndexTag(indexFile, headerBlock, tagName, {blockSize, hRoot}) {
    HeaderValid = TakeHeader();
}

// Once the base destructor runs, virtual calls no longer reach this class's WritePage and
// PutHeader, so the release is done here.
DZobjNDXTag::~DZobjNDXTag() { ReleaseQuietly(); }

void DZobjNDXTag::AdjustKey(DZobjIndexKeyData& key, bool trim) {
    switch (KeyType) {
        case 'D': {
            // A stored key is the day as a double already; anything else is read as a date.
            const bool stored = key.ValueType() == VariantType::Number || key.ValueType() == VariantType::Binary;
            const double day = stored ? key.AsFloat() : static_cast<double>(key.AsJulian());
            // A day number below 0.1 counts as no date and takes the one value emptyDateKey, so
            // all such keys compare equal.
            key.SetFloat(day < 0.1 ? emptyDateKey : day);
            break;
        }
        case 'N': key.SetFloat(key.AsFloat()); break;
        default: {
            std::string text = key.AsString();
            if (trim) TrimPChar(text);
            key.SetString(text);
        }
    }
}

// KeyLength must be set first. The division drops the remainder, so MaxKeys counts whole entries.
void DZobjNDXTag::setGeometry() {
    EntrySize = entrySizeFor(KeyLength);
    MaxKeys = static_cast<std::uint16_t>(pageEntryBytes / EntrySize);
}

// Evaluates the key expression once and takes the type from its result. KeyLength and the geometry
// change only when creating; for an existing tag they stay as the header gave them. A new text tag
// gets the length of the value evaluated here, and StoredKey pads or cuts later keys to it. False,
// with the type untouched, when the expression cannot be evaluated.
bool DZobjNDXTag::SettleKeyType(bool creating) {
    DZobjIndexKeyData value;
    bool done = false;
    if (!EvaluateKey(value, done)) return false;
    const std::uint8_t type = KeyHandler->ResultType();
    if (type == exp_type::date) {
        KeyType = 'D';
        if (creating) KeyLength = dateKeyLength;
    } else if (exp_type::isNumeric(type)) {
        KeyType = 'N';
        if (creating) KeyLength = numberKeyLength;
    } else {
        KeyType = 'C';
        if (creating)
            KeyLength =
                static_cast<std::int16_t>(std::min<std::int32_t>(value.DataLength(), pageEntryBytes - entryHead));
    }
    if (creating) setGeometry();
    return true;
}

bool DZobjNDXTag::InitTag(const std::string& tagName, const std::string& keyText, const std::string& forText,
                          bool ascending, bool unique) {
    DZobjIndexTag::InitTag(tagName, keyText, forText, ascending, unique);
    // This must precede the build, because DZobjSortNdx takes its key length from the tag on
    // construction and fills blocks by EntrySize and MaxKeys.
    if (!SettleKeyType(true)) return false;
    StartSingleTag<DZobjSortNdx, blockSize>(*this);
    return true;
}

bool DZobjNDXTag::ReadHeader() {
    DZobjIndexTag::ReadHeader();
    Block header{};
    HeaderValid = ReadHeaderImage(header.data());
    RootPage = static_cast<std::int32_t>(byte_order::getLe32(&header[hRoot]));
    KeyLength = static_cast<std::int16_t>(byte_order::getLe16(&header[hKeyLength]));
    // Read as signed numbers, so a stored value of 0x8000 or more turns negative and fails the
    // checks below: 0xFFFF becomes -1, which is not above 1.
    const auto maxKeys = static_cast<std::int16_t>(byte_order::getLe16(&header[hMaxKeys]));
    const auto entrySize = static_cast<std::int16_t>(byte_order::getLe16(&header[hEntrySize]));
    // Geometry that would read entries outside a page, or a root outside the file, is no header
    // this engine can use; nor is a page of one key, whose splits would never end.
    const std::int32_t blocks = IndexFile->Disk ? IndexFile->Disk->FileSize() / blockSize : 0;
    // Block 0 is the header, so a file of three blocks can have its root in block 1 or 2. Without
    // a Disk the block count is 0 and every root is refused.
    HeaderValid = HeaderValid && RootPage > 0 && RootPage < blocks && KeyLength > 0 && maxKeys > 1 &&
                  entrySize >= KeyLength + entryHead && pEntries + maxKeys * entrySize <= blockSize;
    if (!HeaderValid) return false;
    MaxKeys = static_cast<std::uint16_t>(maxKeys);
    EntrySize = static_cast<std::uint16_t>(entrySize);
    Unique = (header[hUnique] & 1) != 0;
    const auto* text = reinterpret_cast<const char*>(&header[hExpression]);
    KeyExpr.assign(text, strnlen(text, maxExpressionLength));
    // PutHeader stores no FOR condition, so a tag read from the file has none.
    HasFor = false;
    ForExpr.clear();
    MakeKeyExpression();
    // The header's type field is 1 for numbers and dates alike, so a date tag is recognized by
    // evaluating its expression. The field decides only when that fails, and a date tag then
    // counts as numeric.
    if (!SettleKeyType(false)) KeyType = byte_order::getLe16(&header[hKeyType]) == 1 ? 'N' : 'C';
    // Number and date keys are 8-byte doubles: a shorter key would read beyond the last entry.
    HeaderValid = KeyType == 'C' || KeyLength >= storedNumericKeyLength;
    return HeaderValid;
}

// The root comes as an argument, so a caller can write a header naming another root than RootPage;
// ReadHeader refuses one that names 0. A negative NextPage means the end of the file is not yet
// known and is settled first, as it goes into the header.
void DZobjNDXTag::PutHeader(std::uint8_t* header, std::int32_t root) {
    if (IndexFile->NextPage < 0) IndexFile->ResetEnd();
    byte_order::putLe32(&header[hRoot], static_cast<std::uint32_t>(root));
    byte_order::putLe32(&header[hNextBlock], static_cast<std::uint32_t>(IndexFile->NextPage));
    byte_order::putLe16(&header[hKeyLength],
                        static_cast<std::uint16_t>(KeyType == 'C' ? KeyLength : storedNumericKeyLength));
    byte_order::putLe16(&header[hMaxKeys], MaxKeys);
    byte_order::putLe16(&header[hKeyType], KeyType == 'C' ? 0 : 1);
    byte_order::putLe16(&header[hEntrySize], EntrySize);
    header[hUnique] = Unique ? 1 : 0;
    const std::size_t length = std::min<std::size_t>(KeyExpr.size(), maxExpressionLength);
    std::memcpy(&header[hExpression], KeyExpr.data(), length);
    header[hExpression + length] = 0;
}

// Writes exactly KeyLength bytes, so the buffer needs that much room. With KeyLength 5, "AB" is
// stored with three blanks after it and "ABCDEFG" as "ABCDE".
void DZobjNDXTag::StoredKey(const TdzVariant& key, std::uint8_t* out) const {
    const auto length = static_cast<std::size_t>(KeyLength);
    if (KeyType == 'C') {
        std::memset(out, ' ', length);
        const std::string text = key.AsString();
        std::memcpy(out, text.data(), std::min(text.size(), length));
        return;
    }
    std::memset(out, 0, length);
    // A key that ReadEntry took from a page is still in its stored bytes and goes back unchanged.
    if (key.ValueType() == VariantType::Binary && key.DataLength() >= 8) {
        std::memcpy(out, key.ValueBytes(), 8);
    } else {
        byte_order::putLeDouble(out, key.AsFloat());
    }
}

bool DZobjNDXTag::ReadPage(std::int32_t pageNo, DZobjIndexKey& page) {
    static_assert(blockSize <= DZobjIndexKey::imageBytes);
    const bool whole = IndexFile->ReadPage(pageNo, page.Image.data(), blockSize);
    if (!whole) {
        // Every page is written when its number is given out: one beyond the end is damage.
        IndexFile->ReportError(engine_error::notAnIndex, subcode::none,
                               IndexFile->Disk ? IndexFile->Disk->FileName : IndexFile->IndexName);
        return false;
    }
    const auto keys = static_cast<std::int16_t>(byte_order::getLe16(&page.Image[pCount]));
    // A nonzero child link in the first entry marks an interior page, so an all-zero block reads
    // as an empty leaf.
    const bool interior = byte_order::getLe32(&page.Image[pEntries + eChild]) != 0;
    page.Kind = interior ? page_kind::interior : page_kind::leaf;
    // A damaged count never reads beyond the page.
    const std::int32_t fits = (blockSize - pEntries) / EntrySize;
    // The stored count is of keys, and an interior page has one entry more for its last child: a
    // count of 5 gives 6 entries there and 5 in a leaf.
    page.KeepImage(std::clamp<std::int32_t>(keys + (interior ? 1 : 0), 0, fits));
    return true;
}

void DZobjNDXTag::ReadEntry(const DZobjIndexKey& page, std::int32_t index, DZobjIndexKeyData& entry) const {
    const std::uint8_t* stored = &page.Image[static_cast<std::size_t>(pEntries + index * EntrySize)];
    const bool interior = !page.IsLeaf();
    // The last child has no key of its own, and whatever its key bytes hold is ignored. The high
    // key takes its place so that a search beyond the other keys ends at this child.
    if (interior && index == page.Count() - 1) {
        if (KeyType == 'C')
            entry.SetString(std::string_view(&highTextKey, 1));
        else
            entry.SetFloat(highNumericKey);
    } else if (KeyType == 'C') {
        entry.SetString(TrimmedPChar(
            std::string_view(reinterpret_cast<const char*>(stored + eKey), static_cast<std::size_t>(KeyLength))));
    } else {
        entry.SetBinary(stored + eKey, 8);
    }
    entry.EntryLink = static_cast<std::int32_t>(byte_order::getLe32(stored + (interior ? eChild : eRecord)));
    entry.AuxRecNo = 0;
}

bool DZobjNDXTag::WritePage(DZobjIndexKey& page) {
    WriteOrLoseTree([&] { writePieces(page); });
    return true;
}

// Writes a page, split when it has more than MaxKeys entries. Leading pieces go to new blocks and
// their last keys to the parent; the final piece keeps the page's own number, so the parent's
// existing link to it still holds. With MaxKeys 10 and 11 entries, the first 6 move to a new block
// and 5 stay.
void DZobjNDXTag::writePieces(DZobjIndexKey& page) {
    const std::uint8_t kind = page.Kind;
    const bool interior = kind != page_kind::leaf;
    const std::int32_t n = page.Count();
    Block block{};
    const auto storeCount = [&](std::int32_t entries) {
        byte_order::putLe32(&block[pCount], static_cast<std::uint32_t>(std::max(entries - (interior ? 1 : 0), 0)));
    };
    // Marked before any piece is written, because a new block is not part of the tree on disk
    // until the parent linking to it is written too.
    if (n > MaxKeys) MarkSplitUnderWay();
    std::int32_t pieceStart = 0;
    std::int32_t pieceSize = n > MaxKeys ? n - n / 2 : n;
    for (std::int32_t i = 0; i < n; ++i) {
        const DZobjIndexKeyData& entry = page.Entry(i);
        std::uint8_t* slot = &block[static_cast<std::size_t>(pEntries + (i - pieceStart) * EntrySize)];
        byte_order::putLe32(slot + (interior ? eChild : eRecord), static_cast<std::uint32_t>(entry.EntryLink));
        StoredKey(entry, slot + eKey);
        // The page's last entry is excluded: the final piece promotes nothing and is written after
        // the loop.
        if (i - pieceStart + 1 == pieceSize && i < n - 1) {
            storeCount(pieceSize);
            const std::int32_t piece = IndexFile->AllocPage();
            DZobjIndexKeyData promoted;
            promoted.Assign(&entry);
            promoted.EntryLink = piece;
            page.PromoteKey(promoted);
            page.Kind = kind;
            if (page.Parent != nullptr && page.Parent->Kind == page_kind::newRoot)
                page.Parent->Kind = page_kind::interior;
            IndexFile->WritePage(piece, block.data(), blockSize);
            // Clearing keeps entries of the piece just written out of the next one, which may be
            // shorter.
            block.fill(0);
            pieceStart = i + 1;
            pieceSize = MaxKeys;
        }
    }
    Block child{};
    // If the child cannot be read, the page is written with its single link and count 0, which
    // ReadPage still takes for an interior page of one entry.
    if (interior && n - pieceStart == 1 && IndexFile->ReadPage(page.Entry(n - 1).EntryLink, child.data(), blockSize)) {
        // Other readers take an interior page without a key for an empty one. Left with one child,
        // the page takes that child's content instead: everything below a page is written before
        // it, so the file holds the child as it stands.
        block = child;
    } else {
        storeCount(n - pieceStart);
    }
    IndexFile->WritePage(page.PageNo, block.data(), blockSize);
}

DZobjNDXFile::DZobjNDXFile(DZO_dBaseFld* owner, const std::string& fileName, bool readWrite, bool shared, bool create,
                           bool overwrite)
    : DZobjSingleTagFile(owner) {
    // Called in the body, once the base is constructed, so that virtual calls made while opening
    // reach this class.
    OpenSingleTag(owner, fileName, ".NDX", readWrite, shared, create, overwrite);
}

DZobjNDXFile::~DZobjNDXFile() {
    // While this object's page writers still exist.
    Tags.FreeAll();
}

// Gives out a number without growing the file. The caller must write the block before the end is
// measured again, or ResetEnd would lead to the same number being given twice.
std::int32_t DZobjNDXFile::AllocPage() {
    if (NextPage == -1) ResetEnd();
    // The header's next block must cover every page: other readers refuse pages beyond it.
    if (DZobjNDXTag* tag = Tag()) tag->HeaderDirty = true;
    return NextPage++;
}

std::int32_t DZobjNDXFile::ResetEnd() {
    // A partial block at the end is not counted, so the next page overwrites it: with blocks of
    // 512 bytes, a file of 1300 bytes gives 2.
    NextPage = Disk ? Disk->FileSize() / blockSize : 0;
    return NextPage;
}

void DZobjNDXFile::Reindex() {
    DZobjNDXTag* tag = Tag();
    if (tag == nullptr) return;
    const RebuildHold hold(*this);
    if (!hold) return;
    const DZO_dBaseFld* table = tag->Table();
    // Without records the sorter has no key and writes no block, so Zap must supply the empty
    // root. A missing table is treated the same way.
    const bool records = table != nullptr && table->RecordCount > 0;
    if (records) {
        DiscardForRebuild();
    } else {
        Zap();
    }
    // The build's first block is block 1; with no record to index the empty root stays there, and
    // the header's next block must stay beyond it.
    NextPage = records ? 1 : 2;
    tag->WriteOrLoseTree([&] { BuildSingleTag<DZobjSortNdx>(*tag); });
}

// Leaves a header and one empty leaf in block 1. When Reindex calls this, the hold taken here
// nests inside its own.
void DZobjNDXFile::Zap() {
    DZobjNDXTag* tag = Tag();
    if (tag == nullptr) return;
    const RebuildHold hold(*this);
    if (!hold) return;
    tag->Release();
    Disk->Truncate(2 * blockSize);
    tag->RootPage = 1;
    // Set before WriteHeader, since PutHeader copies NextPage and would otherwise store the old
    // end.
    NextPage = 2;
    tag->SetTreeLost(false);
    tag->HeaderDirty = true;
    tag->WriteHeader();
    // An all-zero block has no keys and no child link, which ReadPage takes for an empty leaf.
    const Block empty{};
    WritePage(1, empty.data(), blockSize);
}
