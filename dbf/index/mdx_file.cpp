// DZobjMDXTag and DZobjMDXFile (mdx_file.h): tag headers and pages, the file header and its tag
// table. The byte layout is stated in mdx_format.h.
#include "dbf/index/mdx_file.h"

#include "dbf/base/byte_order.h"
#include "dbf/base/dbf_date.h"
#include "dbf/base/engine_errors.h"
#include "dbf/base/float_text.h"
#include "dbf/base/text_helpers.h"
#include "dbf/expr/exp_value.h"
#include "dbf/index/mdx_build.h"
#include "dbf/index/mdx_format.h"
#include "dbf/table/field_layer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

using namespace mdx_format;

namespace {

// A field filled to its last byte has no terminator, so the length is bounded by the field as well
// as by a zero byte.
std::string fixedText(const std::uint8_t* bytes, std::size_t field) {
    const auto* text = reinterpret_cast<const char*>(bytes);
    return std::string(text, strnlen(text, field));
}

// Longer text is cut at most bytes; shorter text gets neither terminator nor padding, so the
// caller prepares the rest of the field.
void putText(std::uint8_t* out, const std::string& text, std::size_t most) {
    std::memcpy(out, text.data(), std::min(text.size(), most));
}

// A text of a tag header with its terminator; what follows stays as it is.
void putEndedText(std::uint8_t* out, const std::string& text, std::size_t most) {
    putText(out, text, most);
    // The terminator comes on top of most, so the field needs most + 1 bytes.
    out[std::min(text.size(), most)] = 0;
}

std::string upperCase(std::string text) {
    UpperPChar(text.data(), text.size());
    return text;
}

// Today as year mod 100, month and day.
void putToday(std::uint8_t* out) {
    // The text is read as YYYYMMDD: "20240315" gives the bytes 24, 3 and 15.
    const std::string day = GlobalDBFDate.JulianToDTOS(GlobalDBFDate.TodayJulian());
    out[0] = static_cast<std::uint8_t>(std::stoi(day.substr(2, 2)));
    out[1] = static_cast<std::uint8_t>(std::stoi(day.substr(4, 2)));
    out[2] = static_cast<std::uint8_t>(std::stoi(day.substr(6, 2)));
}

void putTableName(std::uint8_t* header, const std::string& path) {
    // The whole field is cleared first, or a shorter name put in by Rename would keep the tail of
    // the longer one.
    std::memset(header + hTableName, 0, tableNameField);
    putText(header + hTableName, upperCase(FileBaseName(path)), tableNameLength);
}

}  // namespace

// ---- DZobjMDXTag ----

DZobjMDXTag::DZobjMDXTag(DZobjMDXFile* indexFile, std::int32_t headerBlock, const std::string& tagName)
    : DZobjIndexTag(indexFile, headerBlock, tagName, {indexFile->BlockBytes, thRoot}),
      BlockBytes(indexFile->BlockBytes) {
    TakeHeader();
}

// Virtual calls made from a base class destructor no longer reach this class, so the release has
// to happen here.
DZobjMDXTag::~DZobjMDXTag() { ReleaseQuietly(); }

// Brings a key into the form that ReadPage gives the keys of a page, so that both can be compared:
// a day as a double, a number in its memory form, or text. The trim flag matters for text alone.
void DZobjMDXTag::AdjustKey(DZobjIndexKeyData& key, bool trim) {
    switch (KeyType) {
        case 'D': {
            // A stored key is the day as a double already; anything else is read as a date.
            const bool stored = key.ValueType() == VariantType::Number || key.ValueType() == VariantType::Binary;
            const double day = stored ? key.AsFloat() : static_cast<double>(key.AsJulian());
            // A day below 0.1, such as the 0 of a blank date, becomes emptyDateKey, so that blank
            // dates share one key value.
            key.SetFloat(day < 0.1 ? emptyDateKey : day);
            break;
        }
        case 'N': {
            // Binary keys come from the tree and are in its form already.
            if (key.ValueType() == VariantType::Binary && key.DataLength() == numberKeyLength) break;
            std::uint8_t disk[numberKeyLength];
            std::uint8_t memory[numberKeyLength];
            const double value = key.AsFloat();
            // NumberToBCD gives the disk form, which is then turned into the memory form;
            // StoredKey goes the other way when the page is written. A number that does not fit is
            // reported, and the key keeps the value it came with.
            if (!NumberToBCD(value, disk)) {
                IndexFile->ReportError(engine_error::numberTooLarge, subcode::none,
                                       TagName + " - " + floatToText(value));
                return;
            }
            NumberKeyFromDisk(disk, memory);
            key.SetBinary(memory, numberKeyLength);
            break;
        }
        default: {
            std::string text = key.AsString();
            // Control characters at the end go as well as blanks, since everything up to the
            // blank's code is dropped. A text of blanks alone becomes the empty key.
            if (trim) {
                while (!text.empty() && static_cast<std::uint8_t>(text.back()) <= ' ') text.pop_back();
            }
            key.SetString(text);
        }
    }
}

bool DZobjMDXTag::InitTag(const std::string& tagName, const std::string& keyText, const std::string& forText,
                          bool ascending, bool unique) {
    DZobjIndexTag::InitTag(tagName, keyText, forText, ascending, unique);
    Descending = !Ascending;
    DZobjIndexKeyData value;
    bool done = false;
    // The key is evaluated once as a sample: its type decides KeyType, and for text its length
    // becomes KeyLength. A sample of 10 characters fixes the tag at 10, and longer keys are cut to
    // that later. When it cannot be evaluated, the tag is left without a tree and the caller has
    // to drop it.
    if (!EvaluateKey(value, done)) return false;
    const std::uint8_t type = KeyHandler->ResultType();
    if (type == exp_type::date) {
        KeyType = 'D';
        KeyLength = dateKeyLength;
    } else if (exp_type::isNumeric(type)) {
        KeyType = 'N';
        KeyLength = numberKeyLength;
    } else {
        KeyType = 'C';
        KeyLength = static_cast<std::int16_t>(value.AsString().size());
    }
    // EntrySize follows from KeyLength and MaxKeys from EntrySize, so the order matters, and all
    // three must stand before a sorter or a page is made.
    EntrySize = entrySizeFor(KeyLength);
    MaxKeys = static_cast<std::uint16_t>(maxKeysFor(BlockBytes, EntrySize));
    IndexFile->WritePage(HeaderPage, zeroBlock().data(), BlockBytes);
    if (Table()->RecordCount == 0) {
        // A key the sorter refuses would fail every later rebuild: refused now as a build would.
        DZobjSortMDX refusesLongKeys(*Table(), *this);
        MakeEmptyRoot();
        WriteHeader();
    } else {
        // Build makes the root and writes the header itself, also when the FOR condition lets no
        // record through.
        Build();
    }
    return true;
}

// Works on a copy, so the caller's key stays whole. The cut makes the key in memory equal to what
// ReadPage would later return for it; without it, a key longer than KeyLength would compare
// differently before and after a reload.
bool DZobjMDXTag::InsertKey(const DZobjIndexKeyData& key) {
    DZobjIndexKeyData entry;
    entry.Assign(&key);
    entry.AuxRecNo = 0;
    cutToKeyLength(entry);
    return DZobjIndexTag::InsertKey(entry);
}

// Needs KeyType, KeyLength, EntrySize and MaxKeys in place. The header comes last, because only
// Finish, or MakeEmptyRoot when there are no keys, knows the root.
void DZobjMDXTag::Build() {
    DZO_dBaseFld* table = Table();
    if (table == nullptr) return;
    DZobjSortMDX builder(*table, *this);
    const std::int32_t total = builder.RecordCount;
    SortTableKeys(builder, HasFor && !ForExpr.empty());
    table->StatusUpdate(status_report::start, build_status::writingKeys, total);
    builder.Drain();
    table->StatusUpdate(status_report::end, 0, 0);
    builder.Finish();
    // No record passed the FOR condition: the tree still needs its root.
    if (builder.KeysWritten == 0) MakeEmptyRoot();
    HeaderDirty = true;
    WriteHeader();
}

void DZobjMDXTag::cutToKeyLength(DZobjIndexKeyData& key) const {
    // The tree holds what the page will hold.
    if (KeyType == 'C' && key.DataLength() > KeyLength) {
        key.SetString(key.AsString().substr(0, static_cast<std::size_t>(KeyLength)));
    }
}

// A block of zeros is a valid empty leaf: its count is 0, and the zero link in its first entry
// makes ReadPage take it for a leaf. The page chain starts anew with this page. The header is only
// marked dirty here; writing it is left to the callers.
void DZobjMDXTag::MakeEmptyRoot() {
    RootPage = IndexFile->AllocPage();
    IndexFile->WritePage(RootPage, zeroBlock().data(), BlockBytes);
    FirstPage = LastPage = RootPage;
    HeaderDirty = true;
}

// Gives out a page number and puts the link to the previous chain page into the image, but does
// not write the image: the caller must do so afterwards, or the link is lost. With LastPage 20 and
// a new page 24, the image gets 20 and LastPage becomes 24, so the chain runs backwards from
// LastPage.
std::int32_t DZobjMDXTag::AllocChainPage(std::uint8_t* image) {
    byte_order::putLe32(image + pChain, static_cast<std::uint32_t>(LastPage));
    const std::int32_t page = IndexFile->AllocPage();
    if (FirstPage == 0) FirstPage = page;
    LastPage = page;
    HeaderDirty = true;
    return page;
}

bool DZobjMDXTag::ReadHeader() {
    DZobjIndexTag::ReadHeader();
    // Starts from zeros: were the image left unfilled, key type and root would be 0, which
    // HeaderFits refuses.
    std::vector<std::uint8_t> header = zeroBlock();
    ReadHeaderImage(header.data());
    RootPage = static_cast<std::int32_t>(byte_order::getLe32(&header[thRoot]));
    KeyLength = static_cast<std::int16_t>(byte_order::getLe16(&header[thKeyLength]));
    MaxKeys = byte_order::getLe16(&header[thMaxKeys]);
    EntrySize = byte_order::getLe16(&header[thEntrySize]);
    KeyType = static_cast<char>(header[thKeyType]);
    FirstPage = static_cast<std::int32_t>(byte_order::getLe32(&header[thFirstPage]));
    LastPage = static_cast<std::int32_t>(byte_order::getLe32(&header[thLastPage]));
    // Uniqueness is taken from its own byte, the direction from a bit of the options; PutHeader
    // writes Unique to both places.
    Unique = header[thUnique] != 0;
    Ascending = (header[thOptions] & optionDescending) == 0;
    Descending = !Ascending;
    KeyExpr = fixedText(&header[thKeyExpression], maxKeyExpressionLength);
    MakeKeyExpression();
    HasFor = header[thHasFor] != 0;
    // The FOR text may run to the end of the block, so that is the bound when no terminator is
    // found.
    ForExpr = HasFor ? fixedText(&header[thForExpression], static_cast<std::size_t>(BlockBytes - thForExpression))
                     : std::string();
    MakeForExpression();
    return true;
}

// Checks values that come from the disk before any page is read with them: ReadPage relies on the
// link behind MaxKeys entries lying within the block. The product is taken in 64 bits because two
// 16-bit fields can give 65535 * 65535, which is more than 32 bits with a sign can hold.
bool DZobjMDXTag::HeaderFits() const {
    const bool typeFits = (KeyType == 'C' && KeyLength > 0) || (KeyType == 'N' && KeyLength == numberKeyLength) ||
                          (KeyType == 'D' && KeyLength == dateKeyLength);
    // A page of one key is no tree: its splits would never end. Other writers fill a page with
    // keys up to the zero link behind a full leaf, one key more than this engine puts there.
    return typeFits && RootPage > 0 && EntrySize >= KeyLength + linkBytes && MaxKeys >= 2 &&
           pEntries + MaxKeys * std::int64_t(EntrySize) + linkBytes <= BlockBytes;
}

// Sets only the fields it knows, and the other bytes keep what the image held. The root is the one
// passed in; RootPage is not consulted.
void DZobjMDXTag::PutHeader(std::uint8_t* header, std::int32_t root) {
    byte_order::putLe32(&header[thRoot], static_cast<std::uint32_t>(root));
    header[thOptions] =
        static_cast<std::uint8_t>(optionAlways | (Unique ? optionUnique : 0) | (Ascending ? 0 : optionDescending));
    header[thKeyType] = static_cast<std::uint8_t>(KeyType);
    byte_order::putLe16(&header[thKeyLength], static_cast<std::uint16_t>(KeyLength));
    byte_order::putLe16(&header[thMaxKeys], MaxKeys);
    byte_order::putLe16(&header[thEntrySize], EntrySize);
    header[thUnique] = Unique ? optionUnique : 0;
    putEndedText(&header[thKeyExpression], KeyExpr, maxKeyExpressionLength);
    // Without a FOR condition neither the flag nor the text is touched, so the image passed in
    // must already have them clear.
    if (HasFor) {
        header[thHasFor] = 1;
        putEndedText(&header[thForExpression], ForExpr, static_cast<std::size_t>(BlockBytes - thForExpression - 1));
    }
    header[thByte246] = 1;
    byte_order::putLe32(&header[thFirstPage], static_cast<std::uint32_t>(FirstPage));
    byte_order::putLe32(&header[thLastPage], static_cast<std::uint32_t>(LastPage));
}

// Fills exactly KeyLength bytes of out. Text is padded with blanks, so "AB" at KeyLength 5 is
// stored with three blanks behind it, and ReadPage trims them again. A number must come in its
// memory form, as AdjustKey and ReadPage leave it.
void DZobjMDXTag::StoredKey(const TdzVariant& key, std::uint8_t* out) const {
    const auto length = static_cast<std::size_t>(KeyLength);
    if (KeyType == 'C') {
        std::memset(out, ' ', length);
        putText(out, key.AsString(), length);
        return;
    }
    std::memset(out, 0, length);
    if (KeyType == 'D') {
        // A binary date was copied from a page and is in disk form already; any other is a double
        // still to be put in byte order.
        if (key.ValueType() == VariantType::Binary)
            key.CopyTo(out, dateKeyLength);
        else
            byte_order::putLeDouble(out, key.AsFloat());
        return;
    }
    std::uint8_t memory[numberKeyLength] = {};
    key.CopyTo(memory, numberKeyLength);
    NumberKeyToDisk(memory, out);
}

// Turns a block into entries in memory. On failure the page passed in has not been touched.
bool DZobjMDXTag::ReadPage(std::int32_t pageNo, DZobjIndexKey& page) {
    std::vector<std::uint8_t> block = zeroBlock();
    if (!IndexFile->ReadPage(pageNo, block.data(), BlockBytes)) {
        // Every page is written when its block is given out: one beyond the end is damage, and
        // writing it back would grow the file to wherever the link points.
        IndexFile->ReportError(engine_error::notAnIndex, subcode::none,
                               IndexFile->Disk ? IndexFile->Disk->FileName : IndexFile->IndexName);
        return false;
    }
    page.LeftPage = static_cast<std::int32_t>(byte_order::getLe32(&block[pChain]));
    // A damaged count never reads beyond the page: the link behind MaxKeys keys always fits.
    const std::int32_t keys =
        std::clamp(static_cast<std::int32_t>(byte_order::getLe32(&block[pCount])), 0, std::int32_t{MaxKeys});
    const auto entryAt = [&](std::int32_t i) { return &block[static_cast<std::size_t>(pEntries + i * EntrySize)]; };
    // The block has no kind field: the link behind the last key decides. With a count of 3, a link
    // other than zero in the fourth entry makes an interior page of 4 entries, and a zero there
    // makes a leaf of 3.
    const bool interior = byte_order::getLe32(entryAt(keys)) != 0;
    page.Kind = interior ? page_kind::interior : page_kind::leaf;
    const std::int32_t count = keys + (interior ? 1 : 0);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = entryAt(i);
        const std::uint8_t* stored = entry + linkBytes;
        auto data = std::make_unique<DZobjIndexKeyData>();
        if (i == keys) {
            // The keyless last link: after every key in the tag's order.
            if (KeyType == 'C') {
                data->SetString(Ascending ? std::string(1, '\xFF') : std::string());
            } else if (KeyType == 'D') {
                data->SetFloat(Ascending ? 1.7E308 : 1.7E-308);
            } else {
                const std::uint8_t sentinel = Ascending ? 3 : 0;
                data->SetBinary(&sentinel, 1);
            }
        } else if (KeyType == 'C') {
            std::string text(reinterpret_cast<const char*>(stored), static_cast<std::size_t>(KeyLength));
            TrimPChar(text);
            // A zero byte inside the field also ends the key, not just trailing blanks.
            data->SetString(text.substr(0, strnlen(text.c_str(), text.size())));
        } else if (KeyType == 'D') {
            // Dates stay as the raw bytes of the page, which is why AdjustKey and StoredKey have a
            // branch for binary dates.
            data->SetBinary(stored, dateKeyLength);
        } else {
            std::uint8_t memory[numberKeyLength];
            NumberKeyFromDisk(stored, memory);
            data->SetBinary(memory, numberKeyLength);
        }
        data->EntryLink = static_cast<std::int32_t>(byte_order::getLe32(entry));
        data->AuxRecNo = 0;
        // The page takes over the entry; until this call the unique_ptr frees it should a step
        // above throw.
        page.Add(data.release());
    }
    return true;
}

bool DZobjMDXTag::WritePage(DZobjIndexKey& page) {
    // All writes for one page, including those of a split, run inside a single WriteOrLoseTree
    // call. The result is true whenever the call returns, so it tells the caller nothing about a
    // failure.
    WriteOrLoseTree([&] { writePieces(page); });
    return true;
}

// Writes a page that may hold more entries than fit. Lower parts move to new pages and are
// announced to the parent, while the highest part keeps PageNo, so the parent's present link to
// this page stays right.
void DZobjMDXTag::writePieces(DZobjIndexKey& page) {
    // Kept from the start, since page.Kind is changed inside the loop while each part must be
    // written as the page came in.
    const std::uint8_t kind = page.Kind;
    const bool interior = kind != page_kind::leaf;
    const std::int32_t n = page.Count();
    if (n > MaxKeys) MarkSplitUnderWay();
    std::vector<std::uint8_t> block = zeroBlock();
    std::int32_t start = 0;
    while (true) {
        const std::int32_t remaining = n - start;
        // An overflowing page is halved, the first half rounded up; no part exceeds a page.
        const std::int32_t size = std::min<std::int32_t>(start == 0 && n > MaxKeys ? n - n / 2 : remaining, MaxKeys);
        std::fill(block.begin(), block.end(), 0);
        for (std::int32_t j = 0; j < size; ++j) {
            const DZobjIndexKeyData& entry = page.Entry(start + j);
            std::uint8_t* slot = &block[static_cast<std::size_t>(pEntries + j * EntrySize)];
            byte_order::putLe32(slot, static_cast<std::uint32_t>(entry.EntryLink));
            // Only the very last entry of an interior page lacks a key. The last entry of an
            // earlier part still stores its own, but the count leaves it out, so it is read back
            // as the link behind the keys.
            const bool keyless = interior && start + j == n - 1;
            if (!keyless) StoredKey(entry, slot + linkBytes);
        }
        // In an interior page the last link is not counted: 3 entries are stored as 2 keys. The
        // lower bound keeps an interior page without entries from storing -1.
        byte_order::putLe32(&block[pCount], static_cast<std::uint32_t>(std::max(size - (interior ? 1 : 0), 0)));
        if (size == remaining) break;
        // The first part goes to a new page, whose last key goes into the parent.
        const std::int32_t part = AllocChainPage(block.data());
        DZobjIndexKeyData promoted;
        promoted.Assign(&page.Entry(start + size - 1));
        promoted.EntryLink = part;
        page.PromoteKey(promoted);
        // A new root that has split now has a parent above it, so it goes on as an ordinary
        // interior page.
        page.Kind = kind == page_kind::newRoot ? page_kind::interior : kind;
        IndexFile->WritePage(part, block.data(), BlockBytes);
        start += size;
    }
    // A page made in memory has no chain link yet.
    byte_order::putLe32(&block[pChain], static_cast<std::uint32_t>(std::max(page.LeftPage, 0)));
    IndexFile->WritePage(page.PageNo, block.data(), BlockBytes);
}

// ---- DZobjMDXFile ----

DZobjMDXFile::DZobjMDXFile(DZO_dBaseFld* owner, const std::string& fileName, bool readWrite, bool shared, bool create,
                           bool overwrite)
    : DZobjIndexFile(owner) {
    // There are three outcomes: without a disk file neither Opened nor HeaderError is set here, an
    // unreadable header or tag sets HeaderError, and otherwise the index is opened.
    Disk = OpenDisk(owner, fileName, ".MDX", readWrite, shared, create, overwrite);
    if (!Disk) return;
    // Creating without overwrite on a file that already existed does not wipe it; its tags are
    // read as in a normal opening.
    if (create && (overwrite || !Disk->ExistedAtCreate)) {
        createHeader();
    } else if (!readTags()) {
        HeaderError = true;
        return;
    }
    MarkProductionIndex();
    Opened = true;
}

DZobjMDXFile::~DZobjMDXFile() {
    // While this object's page writers still exist; their last pages may move the end.
    try {
        // The count is taken before FreeAll empties the list, because the header must still name
        // the tags. The stamp follows the freeing, when the end of the file is final. An exception
        // leaving a destructor would end the program, so it stops here.
        const auto tagCount = static_cast<std::uint16_t>(Tags.Count());
        Tags.FreeAll();
        if (HeaderChanged) stampChangedHeader(tagCount);
    } catch (...) {
    }
}

// The tags go first, since their pending pages can still move the end of the file that the header
// then records. The flush comes last, to cover both.
void DZobjMDXFile::WriteOut() {
    for (DZobjIndexTag* tag : Tags) tag->Release();
    if (HeaderChanged) stampChangedHeader(static_cast<std::uint16_t>(Tags.Count()));
    if (Disk) Disk->FlushFile();
}

// The count is a parameter because the destructor calls this when the tag list is already empty.
void DZobjMDXFile::stampChangedHeader(std::uint16_t tagCount) {
    std::vector<std::uint8_t> area = readHeaderArea();
    putToday(&area[hChanged]);
    byte_order::putLe16(&area[hTagCount], tagCount);
    // A negative NextPage means that the end is not known yet and has to be taken from the file
    // size.
    if (NextPage < 0) ResetEnd();
    byte_order::putLe32(&area[hNextFree], static_cast<std::uint32_t>(NextPage));
    writeHeaderArea(area);
    HeaderChanged = false;
}

// The sizes are set first, because the header area and the first free page are computed from them.
// Page numbers count units of unitBytes, so the first free one lies right behind the header. The
// tag count stays 0.
void DZobjMDXFile::createHeader() {
    BlockBytes = blockBytes;
    HeaderBytes = headerBytes;
    BlockUnits = blockUnits;
    std::vector<std::uint8_t> area(HeaderBytes, 0);
    area[hVersion] = version;
    putToday(&area[hChanged]);
    putToday(&area[hCreated]);
    if (Owner != nullptr) putTableName(area.data(), Owner->FileName);
    byte_order::putLe16(&area[hBlockUnits], BlockUnits);
    byte_order::putLe16(&area[hBlockBytes], BlockBytes);
    area[hByte24] = 1;
    area[hByte25] = 48;
    byte_order::putLe16(&area[hTagEntryLength], tagEntryBytes);
    NextPage = HeaderBytes / unitBytes;
    byte_order::putLe32(&area[hNextFree], static_cast<std::uint32_t>(NextPage));
    writeHeaderArea(area);
}

bool DZobjMDXFile::readTags() {
    std::vector<std::uint8_t> first(unitBytes, 0);
    // Only one unit is read at first: the size of the whole header area is not known until these
    // fields are.
    if (!ReadPage(0, first.data(), unitBytes)) return false;
    BlockBytes = byte_order::getLe16(&first[hBlockBytes]);
    BlockUnits = byte_order::getLe16(&first[hBlockUnits]);
    // Pages of other sizes are not read.
    if (BlockBytes != blockBytes || BlockUnits != blockUnits) return false;
    HeaderBytes = static_cast<std::uint16_t>(BlockUnits * BlockBytes);
    const std::vector<std::uint8_t> area = readHeaderArea();
    // The next free page is taken from the file size, not from the header field.
    ResetEnd();
    const std::int32_t count = byte_order::getLe16(&area[hTagCount]);
    // Checked before the loop, as the count comes from the disk and decides how far into the area
    // the entries are read.
    if (count > maxTags) return false;
    for (std::int32_t k = 1; k <= count; ++k) {
        const std::uint8_t* entry = &area[static_cast<std::size_t>(tagTable + k * tagEntryBytes)];
        const auto block = static_cast<std::int32_t>(byte_order::getLe32(entry + tHeaderBlock));
        auto tag = std::make_unique<DZobjMDXTag>(this, block, upperCase(fixedText(entry + tName, maxTagNameLength)));
        if (!tag->HeaderFits()) {
            // A refused header must not be written back when the tag is destroyed. One bad tag
            // refuses the whole file, and the tags read before it are freed.
            tag->HeaderDirty = false;
            Tags.FreeAll();
            return false;
        }
        Tags.Add(tag.release());
    }
    return true;
}

std::vector<std::uint8_t> DZobjMDXFile::readHeaderArea() {
    std::vector<std::uint8_t> area(HeaderBytes, 0);
    ReadPage(0, area.data(), HeaderBytes);
    return area;
}

void DZobjMDXFile::writeHeaderArea(const std::vector<std::uint8_t>& area) { WritePage(0, area.data(), HeaderBytes); }

// Rebuilds the entries from the tag list, in its order. Entry 0 belongs to no tag and only starts
// the chain, so the tag at index 0 is entry 1.
void DZobjMDXFile::rewriteTagTable() {
    std::vector<std::uint8_t> area = readHeaderArea();
    const std::int32_t count = Tags.Count();
    byte_order::putLe16(&area[hTagCount], static_cast<std::uint16_t>(count));
    area[tagTable + tNext] = count > 0 ? 1 : 0;
    for (std::int32_t k = 1; k <= count; ++k) {
        const DZobjIndexTag& tag = *Tags.Items(k - 1);
        std::uint8_t* entry = &area[static_cast<std::size_t>(tagTable + k * tagEntryBytes)];
        std::memset(entry, 0, tagEntryBytes);
        // This writes into the entry before, which was cleared one round earlier. With 3 tags,
        // entries 0 to 2 hold 1, 2 and 3, and entry 3 keeps its zero as the end of the chain.
        entry[tNext - tagEntryBytes] = static_cast<std::uint8_t>(k);
        byte_order::putLe32(entry + tHeaderBlock, static_cast<std::uint32_t>(tag.HeaderPage));
        putText(entry + tName, tag.TagName, maxTagNameLength);
        entry[tByte19] = 2;
        entry[tKeyType] = static_cast<std::uint8_t>(tag.KeyType);
    }
    writeHeaderArea(area);
    HeaderChanged = true;
}

// A tag of the same name, whatever its case, is replaced, and then the limit on the number of tags
// does not apply. The lengths are checked before anything is written, as longer texts would be cut
// in the header.
bool DZobjMDXFile::AddTag(const std::string& tagName, const std::string& keyText, const std::string& forText,
                          bool ascending, bool unique) {
    const std::string name = upperCase(tagName);
    if (name.empty() || name.size() > maxNewTagNameLength || keyText.size() > maxKeyExpressionLength ||
        forText.size() > static_cast<std::size_t>(BlockBytes - thForExpression - 1)) {
        return false;
    }
    std::int32_t replaced = -1;
    for (std::int32_t i = 0; i < Tags.Count(); ++i) {
        if (ComparePCharNoCase(Tags.Items(i)->TagName.c_str(), name.c_str()) == 0) replaced = i;
    }
    if (replaced < 0 && Tags.Count() >= maxTags) return false;
    const RebuildHold hold(*this);
    if (!hold) return false;
    // Built first, so that a failure leaves the file with its tags as they were.
    auto tag = std::make_unique<DZobjMDXTag>(this, -1, name);
    bool built = false;
    try {
        built = tag->InitTag(name, keyText, forText, ascending, unique);
    } catch (...) {
        // Without this the destructor of the abandoned tag could still write its header.
        tag->HeaderDirty = false;
        throw;
    }
    if (!built) {
        tag->HeaderDirty = false;
        return false;
    }
    if (replaced >= 0) Tags.RemoveItem(Tags.Items(replaced));
    std::int32_t at = 0;
    while (at < Tags.Count() && ComparePCharNoCase(Tags.Items(at)->TagName.c_str(), name.c_str()) <= 0) ++at;
    Tags.Insert(at, tag.release());
    // The tag on the disk before the tag table names it, also through a power cut.
    Disk->FlushFile();
    rewriteTagTable();
    return true;
}

bool DZobjMDXFile::DeleteTag(const std::string& tagName) {
    const RebuildHold hold(*this);
    if (!hold) return false;
    const std::string name = upperCase(tagName);
    DZobjIndexTag* removed = nullptr;
    for (DZobjIndexTag* tag : Tags) {
        if (ComparePCharNoCase(tag->TagName.c_str(), name.c_str()) == 0) removed = tag;
    }
    if (removed != nullptr) Tags.RemoveItem(removed);
    // The table is rewritten even when no tag matched. Once the last tag is gone, Reindex, which
    // takes a hold of its own inside this one, cuts the file back to its header area.
    rewriteTagTable();
    if (Tags.Count() == 0) Reindex();
    return removed != nullptr;
}

// Only hands out a number at the end of the file; the caller must write the block. With NextPage
// 40 and BlockUnits 2 it returns 40 and leaves 42.
std::int32_t DZobjMDXFile::AllocPage() {
    if (NextPage == -1) ResetEnd();
    const std::int32_t page = NextPage;
    NextPage += BlockUnits;
    // The header's next free block must cover every page.
    HeaderChanged = true;
    return page;
}

std::int32_t DZobjMDXFile::ResetEnd() {
    NextPage = Disk ? Disk->FileSize() / unitBytes : 0;
    return NextPage;
}

// Empties the file ahead of a later Reindex. The header area is kept in memory because Reindex
// takes names and key types from it, and the tags are released first so that no pending page lands
// in the emptied file.
void DZobjMDXFile::DiscardForRebuild() {
    if (!Disk) return;
    const RebuildHold hold(*this);
    if (!hold) return;
    for (DZobjIndexTag* tag : Tags) tag->Release();
    discardedArea_ = readHeaderArea();
    Disk->Truncate(0);
    Disk->FlushFile();
}

void DZobjMDXFile::Reindex() {
    if (!Disk) return;
    const RebuildHold hold(*this);
    if (!hold) return;
    for (DZobjIndexTag* tag : Tags) tag->Release();
    std::vector<std::uint8_t> area = discardedArea_.empty() ? readHeaderArea() : std::move(discardedArea_);
    // A moved-from vector has no guaranteed content; cleared, it makes the next Reindex read the
    // header from the file again.
    discardedArea_.clear();
    // An empty file is refused on opening: so it stays, also through a power cut, until the tag
    // table names the rebuilt tags.
    Disk->Truncate(0);
    Disk->FlushFile();
    // Numbering restarts right behind the header area, whose space stays reserved although it is
    // written last.
    NextPage = HeaderBytes / unitBytes;
    for (std::int32_t i = 0; i < Tags.Count(); ++i) {
        DZobjMDXTag& tag = *TagOf(i);
        tag.SetTreeLost(false);
        // Each tag gets a new header page before its tree, so the old block numbers in the tag
        // table are void until the loop below replaces them.
        tag.HeaderPage = AllocPage();
        tag.HeaderDirty = true;
        tag.WriteHeader();
        // Without an owner or records there is nothing to sort, so the tag gets an empty root and
        // its header is written again to name it.
        if (Owner != nullptr && Owner->RecordCount > 0) {
            tag.Build();
        } else {
            tag.MakeEmptyRoot();
            tag.WriteHeader();
        }
    }
    byte_order::putLe16(&area[hTagCount], static_cast<std::uint16_t>(Tags.Count()));
    for (std::int32_t k = 1; k <= Tags.Count(); ++k) {
        // Only the header blocks are replaced; names and key types stay as saved. This requires
        // the tag list to be in the order of the table, as rewriteTagTable leaves it.
        byte_order::putLe32(&area[static_cast<std::size_t>(tagTable + k * tagEntryBytes + tHeaderBlock)],
                            static_cast<std::uint32_t>(TagAt(k - 1)->HeaderPage));
    }
    // The tags on the disk before the header area that names them, also through a power cut.
    Disk->FlushFile();
    writeHeaderArea(area);
}

bool DZobjMDXFile::Rename(const std::string& newTableName) {
    // When the base class cannot rename, the name in the header stays as it was. Otherwise the
    // first tagEntryBytes are read, changed and written back, so the tag table behind them is not
    // touched.
    if (!DZobjIndexFile::Rename(newTableName)) return false;
    std::vector<std::uint8_t> start(tagEntryBytes, 0);
    ReadPage(0, start.data(), tagEntryBytes);
    putTableName(start.data(), newTableName);
    WritePage(0, start.data(), tagEntryBytes);
    return true;
}
