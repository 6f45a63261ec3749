// DZobjCDXTag and DZobjCDXFile (cdx_file.h): keys, nodes and their splits, the tag headers and the
// directory of tag names. The byte layout is stated in cdx_format.h.
#include "dbf/index/cdx_file.h"

#include "dbf/base/byte_order.h"
#include "dbf/base/engine_errors.h"
#include "dbf/base/text_helpers.h"
#include "dbf/expr/exp_value.h"
#include "dbf/index/cdx_format.h"
#include "dbf/table/field_layer.h"

#include <algorithm>
#include <array>
#include <cstring>

using namespace cdx_format;

// Copied into each tag that AddTag creates. Opening a DZobjCDXFile sets it to collationMachine, so
// a caller who wants GENERAL keys sets it after the open and before AddTag.
std::uint8_t NewTagCollation = collationNone;

namespace {

using Node = std::array<std::uint8_t, pageSize>;
using Header = std::array<std::uint8_t, headerSize>;

constexpr char generalName[] = "GENERAL";
constexpr char machineName[] = "MACHINE";
// A leaf splits once its keys need this much; the first part takes the keys that stay below half.
constexpr std::int32_t leafSplitPart = 250;

// Fills in the attributes and both sibling links but not the key count. It has to run after the
// pack step of the writers, which clears the whole node first.
void putNodeHead(Node& node, std::uint16_t attributes, std::int32_t left, std::int32_t right) {
    byte_order::putLe16(&node[nAttributes], attributes);
    byte_order::putLe32(&node[nLeft], static_cast<std::uint32_t>(left));
    byte_order::putLe32(&node[nRight], static_cast<std::uint32_t>(right));
}

// A text made up wholly of filler becomes empty: find_last_not_of then returns npos, and npos + 1
// wraps to 0. For "AB  " it returns 1, and the erase starts at 2.
void trimTrailing(std::string& text, char filler) { text.erase(text.find_last_not_of(filler) + 1); }

const CollationTable* upperCaseOf(const DZO_dBaseFld* table) {
    return table != nullptr ? reinterpret_cast<const CollationTable*>(table->UpperCaseTable) : nullptr;
}

}  // namespace

// An offset of -1 makes a new tag, any other value reads the header found there. A new header
// takes two consecutive pages, of which HeaderPage keeps the first. Its other fields stay unset
// until InitTag.
DZobjCDXTag::DZobjCDXTag(DZobjIndexFile* indexFile, const std::string& tagName, std::int32_t headerOffset)
    : DZobjIndexTag(indexFile, headerOffset, tagName, {headerSize, hRoot}) {
    UpperPChar(TagName.data(), TagName.size());
    if (headerOffset == -1) {
        HeaderPage = IndexFile->AllocPage();
        IndexFile->AllocPage();
        HeaderDirty = true;
        HeaderValid = true;
    } else {
        HeaderValid = ReadHeader();
        // The unique and FOR bits live on in Unique and HasFor and return on write.
        if (HeaderValid) Options = optionsAlways;
    }
}

// The release belongs in this destructor: once it has ended, virtual calls no longer reach this
// class's WritePage and PutHeader, and changed pages could not be put into CDX form.
DZobjCDXTag::~DZobjCDXTag() { ReleaseQuietly(); }

// A comparison by size, not a bit test, so the result depends on Options holding the directory
// bit. The constructor strips that bit after reading a header, and DZobjCDXFile sets it again for
// its directory.
bool DZobjCDXTag::IsDirectory() const { return Options >= optionDirectory; }

bool DZobjCDXTag::HasGeneralKeys() const { return Collation == collationGeneral && KeyType == 'C' && !IsDirectory(); }

// An entry of an interior node is the key, four bytes of record number and four bytes of child
// offset: a 10-byte key makes 18 bytes. MaxKeys is rounded down to whole entries. Call it whenever
// KeyLength changes, since ReadPage and writeInterior step and split by these two values.
void DZobjCDXTag::setGeometry() {
    EntrySize = static_cast<std::uint16_t>(KeyLength + 8);
    MaxKeys = static_cast<std::uint16_t>(interiorArea / (KeyLength + 8));
}

// Brings a key into the form in which ReadPage builds its entries, so that the two compare byte by
// byte. Text keys are trimmed if asked, turned into GENERAL weights and then cut, in that order,
// because KeyLength counts the bytes of the weights and not of the text.
void DZobjCDXTag::AdjustKey(DZobjIndexKeyData& key, bool trim) {
    if (KeyType == 'C') {
        if (key.ValueType() != VariantType::Text) key.SetString(key.AsString());
        if (trim) key.TrimText();
        if (HasGeneralKeys() && !key.IsEmpty()) key.SetString(generalKey(key.AsString()));
        // A key longer than the entries hold is cut: its order among the others stays right. A
        // tag of key length 0 holds only empty keys.
        if (key.DataLength() > KeyLength) key.SetLength(KeyLength);
        return;
    }
    // A binary value is taken to be in stored form already. It goes through the same
    // canonicalNumericKey as the entries ReadPage builds, and is not converted from a number a
    // second time.
    if (key.ValueType() == VariantType::Binary) {
        const std::string stored = canonicalNumericKey(
            {reinterpret_cast<const char*>(key.ValueBytes()), static_cast<std::size_t>(key.DataLength())});
        key.SetBinary(stored.data(), static_cast<std::int32_t>(stored.size()));
        return;
    }
    double value = 0;
    // A date tag also accepts a plain number, which is then used as the day number itself. Other
    // values are converted to a Julian day first.
    if (KeyType == 'D' && key.ValueType() != VariantType::Number) {
        value = static_cast<double>(key.AsJulian());
    } else {
        value = key.AsFloat();
    }
    const std::string stored = numericKey(value);
    key.SetBinary(stored.data(), static_cast<std::int32_t>(stored.size()));
}

// Gives the bytes the writers put into a node. Binary values are copied as they are, and a number
// still held as a number is encoded here. An empty text key gives an empty string, and its filler
// is left to the node writers.
std::string DZobjCDXTag::StoredKey(const TdzVariant& key) const {
    if (KeyType == 'C' || key.ValueType() == VariantType::Binary) {
        if (key.IsEmpty()) return std::string();
        return std::string(reinterpret_cast<const char*>(key.ValueBytes()), static_cast<std::size_t>(key.DataLength()));
    }
    return numericKey(key.AsFloat());
}

// Sets type and key length, puts a blank header in place and builds the tree. Collation must be
// set before the call because the key length depends on it. An empty key expression selects the
// layout of the tag directory.
bool DZobjCDXTag::InitTag(const std::string& tagName, const std::string& keyText, const std::string& forText,
                          bool ascending, bool unique) {
    DZobjIndexTag::InitTag(tagName, keyText, forText, ascending, unique);
    Reversed = !Ascending;
    if (KeyExpr.empty()) {
        KeyType = 'C';
        KeyLength = directoryKeyLength;
    } else {
        DZobjIndexKeyData value;
        bool done = false;
        // One evaluated key supplies both the result type and, for text, the key length. If it
        // cannot be evaluated, the method returns before it has written anything to the file.
        if (!EvaluateKey(value, done)) return false;
        const std::uint8_t type = KeyHandler->ResultType();
        if (type == exp_type::date || exp_type::isNumeric(type)) {
            KeyType = type == exp_type::date ? 'D' : 'N';
            KeyLength = numericKeyLength;
        } else {
            KeyType = 'C';
            const auto length = static_cast<std::int32_t>(value.AsString().size());
            // GENERAL keys get two bytes for each byte of the text: a 10-byte text makes a key
            // length of 20.
            KeyLength = static_cast<std::int16_t>(Collation == collationGeneral ? 2 * length : length);
        }
    }
    setGeometry();
    const Header zero{};
    // Covers the header's place in the file before the nodes are laid behind it. The blank header
    // has root 0, which ReadHeader refuses, so a build that stops halfway does not leave a tag
    // that reads as valid.
    IndexFile->WritePage(HeaderPage, zero.data(), headerSize);
    Build();
    return true;
}

bool DZobjCDXTag::InsertKey(const DZobjIndexKeyData& key) {
    DZobjIndexKeyData entry;
    entry.Assign(&key);
    // On a leaf, record number and link are the same value. Both are needed because a split later
    // replaces the link of the promoted copy with a page offset, while AuxRecNo goes on naming the
    // record.
    entry.AuxRecNo = entry.EntryLink;
    return DZobjIndexTag::InsertKey(entry);
}

// Checks root and key length before taking them over, then derives the remaining fields from the
// header. False means that the tag cannot be used, and the constructor stores that answer in
// HeaderValid.
bool DZobjCDXTag::ReadHeader() {
    DZobjIndexTag::ReadHeader();
    Header header{};
    if (!ReadHeaderImage(header.data())) return false;
    const auto root = static_cast<std::int32_t>(byte_order::getLe32(&header[hRoot]));
    const std::int32_t fileSize = IndexFile->Disk ? IndexFile->Disk->FileSize() : 0;
    const auto keyLength = static_cast<std::int16_t>(byte_order::getLe16(&header[hKeyLength]));
    // The root must start on a page boundary and lie wholly inside the file. In a file of 2048
    // bytes, 1536 is the highest root accepted. Without a disk the size counts as 0, so every root
    // is refused.
    if (root <= 0 || root % pageSize != 0 || root > fileSize - pageSize) return false;
    // The length is read as a signed 16-bit value, so stored values from 32768 up turn negative
    // and fail the first test.
    if (keyLength < 0 || keyLength > maxKeyLength) return false;
    RootPage = root;
    KeyLength = keyLength;
    setGeometry();
    Options = header[hOptions];
    ChangeCount = static_cast<std::int32_t>(byte_order::getLe32(&header[hChangeCount]));
    Unique = (Options & optionUnique) != 0;
    HasFor = (Options & optionFor) != 0;
    Ascending = byte_order::getLe16(&header[hDescending]) == 0;
    Reversed = !Ascending;
    const auto* name = reinterpret_cast<const char*>(&header[hCollationName]);
    // The name may fill its field with no terminator, hence the bounded length. A name that is
    // neither of the two known ones gives collationNone.
    const std::string collation(name, strnlen(name, collationNameSize));
    Collation = ComparePCharNoCase(collation.c_str(), generalName) == 0   ? collationGeneral
                : ComparePCharNoCase(collation.c_str(), machineName) == 0 ? collationMachine
                                                                          : collationNone;
    const auto* expressions = reinterpret_cast<const char*>(&header[hExpressions]);
    const std::size_t keyEnd = strnlen(expressions, pageSize);
    KeyExpr.assign(expressions, keyEnd);
    // Options still holds the byte from the file here, so the directory is recognised by its own
    // bit. It alone may lack a key expression.
    if (!IsDirectory() && KeyExpr.empty()) return false;
    ForExpr.clear();
    // The FOR text starts right after the terminator of the key text. With the key "NAME", keyEnd
    // is 4, the zero is at 4 and FOR begins at 5. Both lengths are bounded by the page, so a
    // missing terminator does not lead the read beyond it.
    if (HasFor && keyEnd + 1 < pageSize) {
        ForExpr.assign(expressions + keyEnd + 1, strnlen(expressions + keyEnd + 1, pageSize - keyEnd - 1));
    }
    MakeKeyExpression();
    MakeForExpression();
    DZobjIndexKeyData value;
    bool done = false;
    // The type is not taken from the header but from evaluating the key expression. If that fails,
    // KeyType keeps the value it had, and the length check below judges by that.
    if (EvaluateKey(value, done)) {
        const std::uint8_t type = KeyHandler->ResultType();
        KeyType = type == exp_type::date ? 'D' : exp_type::isNumeric(type) ? 'N' : 'C';
    }
    // Number and date keys are 8 bytes: other pages could not take them back, and a page that is
    // written back on release has no caller left to tell.
    return KeyType == 'C' || KeyLength == numericKeyLength;
}

// Writes the tag's state into the caller's header buffer. The root is a parameter, so the caller
// decides which root the header names.
void DZobjCDXTag::PutHeader(std::uint8_t* header, std::int32_t root) {
    if (Unique) Options |= optionUnique;
    if (HasFor) Options |= optionFor;
    byte_order::putLe32(&header[hRoot], static_cast<std::uint32_t>(root));
    byte_order::putLe32(&header[hChangeCount], static_cast<std::uint32_t>(ChangeCount));
    byte_order::putLe16(&header[hKeyLength], static_cast<std::uint16_t>(KeyLength));
    header[hOptions] = Options;
    header[hSignature] = 1;
    byte_order::putLe16(&header[hDescending], Ascending ? 0 : 1);
    if (Collation == collationGeneral && !IsDirectory()) {
        // The name goes in without its terminator. ReadHeader finds its end with a bounded length.
        std::memcpy(&header[hCollationName], generalName, sizeof generalName - 1);
        header[hSignature] = 2;
    }
    // Both expressions and their terminators fit the 512 bytes.
    const std::size_t keyLength = std::min<std::size_t>(KeyExpr.size(), pageSize - 2);
    // The key expression has first claim on the space, and FOR gets the rest. With 300 bytes each,
    // FOR is cut to 510 - 300 = 210, and 300 + 1 + 210 + 1 fills the 512 bytes exactly.
    const std::size_t forLength = HasFor ? std::min<std::size_t>(ForExpr.size(), pageSize - 2 - keyLength) : 0;
    std::memcpy(&header[hExpressions], KeyExpr.data(), keyLength);
    header[hExpressions + keyLength] = 0;
    std::memcpy(&header[hExpressions + keyLength + 1], ForExpr.data(), forLength);
    header[hExpressions + keyLength + 1 + forLength] = 0;
    if (keyLength > 0) byte_order::putLe16(&header[hKeyExpressionWord], static_cast<std::uint16_t>(keyLength + 1));
    // The stored lengths count the terminator, so an empty expression has length 1.
    byte_order::putLe16(&header[hKeyExpressionLength], static_cast<std::uint16_t>(keyLength + 1));
    byte_order::putLe16(&header[hForExpressionWord], static_cast<std::uint16_t>(forLength + 1));
}

// Unpacks one node into entries of the page object. Leaves and interior nodes are stored
// differently but end up as the same kind of entry: key, record number in AuxRecNo, and in
// EntryLink the record or the child page.
bool DZobjCDXTag::ReadPage(std::int32_t offset, DZobjIndexKey& page) {
    Node node{};
    if (!IndexFile->ReadPage(offset, node.data(), pageSize)) {
        // Every node is written when its offset is given out: one beyond the end is damage, and
        // writing it back would grow the file to wherever the link points.
        IndexFile->ReportError(engine_error::notAnIndex, subcode::none,
                               IndexFile->Disk ? IndexFile->Disk->FileName : IndexFile->IndexName);
        return false;
    }
    const std::uint16_t attributes = byte_order::getLe16(&node[nAttributes]);
    // A comparison rather than an equality test, because a leaf that is also the root carries the
    // root bit as well.
    page.Kind = attributes < attributeLeaf ? page_kind::interior : page_kind::leaf;
    page.LeftPage = static_cast<std::int32_t>(byte_order::getLe32(&node[nLeft]));
    page.RightPage = static_cast<std::int32_t>(byte_order::getLe32(&node[nRight]));
    const bool general = HasGeneralKeys();
    const auto add = [&](std::string key, std::int32_t record, std::int32_t link) {
        auto entry = std::make_unique<DZobjIndexKeyData>();
        if (KeyType == 'C') {
            // A GENERAL key may end in 0x20, the weight of '/': a leaf gives its exact length, and an
            // interior key keeps its blank filler, which errs high and so never hides its child.
            if (!general) trimTrailing(key, ' ');
            entry->SetString(key);
        } else {
            const std::string stored = canonicalNumericKey(key);
            entry->SetBinary(stored.data(), static_cast<std::int32_t>(stored.size()));
        }
        entry->AuxRecNo = record;
        entry->EntryLink = link;
        // The page takes over the entry. Until this line the unique_ptr frees it if a conversion
        // throws.
        page.Add(entry.release());
    };
    if (page.IsLeaf()) {
        for (LeafEntry& e : unpackLeaf(node.data(), KeyLength, general)) {
            const auto record = static_cast<std::int32_t>(e.record);
            add(std::move(e.key), record, record);
        }
        return true;
    }
    // A damaged count never reads beyond the node.
    const std::int32_t count = std::min<std::int32_t>(byte_order::getLe16(&node[nCount]), MaxKeys);
    const auto keyLength = static_cast<std::size_t>(KeyLength);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint8_t* bytes = &node[static_cast<std::size_t>(interiorEntries + i * EntrySize)];
        std::string key(reinterpret_cast<const char*>(bytes), keyLength);
        if (general) {
            // Finds the last byte that is not a blank, stopping at byte 0 at the lowest. For "AB
            // " with key length 4 it goes from 3 to 1.
            std::int32_t last = KeyLength - 1;
            while (last >= 1 && key[static_cast<std::size_t>(last)] == ' ') --last;
            raiseCollationTail(key, last);
        }
        // Interior keys have a fixed width, and numeric ones are filled with zero bytes. The
        // filler comes off before the key is brought into canonical form.
        if (KeyType != 'C') trimTrailing(key, '\0');
        // Record and child offset are big-endian here, unlike the little-endian fields of the node
        // head. With a 10-byte key they are at bytes 10 and 14 of the entry.
        add(std::move(key), static_cast<std::int32_t>(byte_order::getBe32(bytes + keyLength)),
            static_cast<std::int32_t>(byte_order::getBe32(bytes + keyLength + 4)));
    }
    return true;
}

// The upper bound from which the leaf writer chooses the width of its record numbers. In the
// directory the "records" are offsets of tag headers, so the file size takes the place of the
// record count.
std::uint32_t DZobjCDXTag::LargestRecord() const {
    if (IsDirectory()) return IndexFile->Disk ? static_cast<std::uint32_t>(IndexFile->Disk->FileSize()) : 0;
    const DZO_dBaseFld* table = Table();
    return table != nullptr ? static_cast<std::uint32_t>(table->RecordCount) : 0;
}

// Writes the packed first part to a new page on the left, while the rest stays in the page object.
// The sibling chain L, page becomes L, piece, page. The caller has filled the node except for its
// links.
void DZobjCDXTag::splitOff(DZobjIndexKey& page, std::int32_t lastOfPart, std::uint8_t* node) {
    MarkSplitUnderWay();
    const std::uint8_t kind = page.Kind;
    const std::int32_t piece = IndexFile->AllocPage();
    DZobjIndexKeyData promoted;
    promoted.Assign(&page.Entry(lastOfPart));
    // The parent finds a child by the child's last key, so the last key of the part goes up and
    // points to the new page. Its record number is unchanged.
    promoted.EntryLink = piece;
    page.PromoteKey(promoted);
    // The kind saved at the start is put back after PromoteKey, because the rest must still be
    // written as the same kind of node.
    page.Kind = kind;
    if (page.Parent != nullptr && page.Parent->Kind == page_kind::newRoot) page.Parent->Kind = page_kind::interior;
    // The page number is known only now: growing a new root gives the split page another one.
    byte_order::putLe32(node + nLeft, static_cast<std::uint32_t>(page.LeftPage));
    // The right link leads to the page that keeps the rest. If that page splits again, the
    // left-sibling step below redirects this link to the next piece.
    byte_order::putLe32(node + nRight, static_cast<std::uint32_t>(page.PageNo));
    IndexFile->WritePage(piece, node, pageSize);
    if (page.LeftPage > 0) {
        Node left{};
        // A damaged page's sibling link may point beyond the end: writing there would grow the file
        // to wherever it points.
        if (!IndexFile->ReadPage(page.LeftPage, left.data(), pageSize)) {
            IndexFile->ReportError(engine_error::notAnIndex, subcode::none,
                                   IndexFile->Disk ? IndexFile->Disk->FileName : IndexFile->IndexName);
            return;
        }
        byte_order::putLe32(&left[nRight], static_cast<std::uint32_t>(piece));
        IndexFile->WritePage(page.LeftPage, left.data(), pageSize);
    }
    // Set last, because the steps above still need the old left neighbour. A further split then
    // links its piece behind this one.
    page.LeftPage = piece;
}

// Packs the entries into as many leaves as they need. The record width is chosen once from the
// largest link, so every part of a split uses the same widths.
void DZobjCDXTag::writeLeaf(DZobjIndexKey& page) {
    const std::int32_t n = page.Count();
    std::vector<std::string> keys;
    std::uint32_t largest = LargestRecord();
    for (std::int32_t i = 0; i < n; ++i) {
        keys.push_back(StoredKey(page.Entry(i)));
        largest = std::max(largest, static_cast<std::uint32_t>(page.Entry(i).EntryLink));
    }
    const LeafWidths widths = leafWidthsFor(KeyLength, largest);
    const bool general = HasGeneralKeys();
    Node node{};
    const auto pack = [&](std::int32_t from, std::int32_t to) {
        node.fill(0);
        byte_order::putLe16(&node[nAttributes], attributeLeaf);
        LeafPacker packer(node.data(), KeyLength, widths);
        for (std::int32_t i = from; i < to; ++i) {
            packer.Add(keys[static_cast<std::size_t>(i)], static_cast<std::uint32_t>(page.Entry(i).EntryLink), general);
        }
    };
    // Keys from..: how many stay below the limit, counting shared leading bytes from the first.
    const auto keysBelow = [&](std::int32_t from, std::int32_t limit) {
        std::int32_t total = 0;
        std::string_view previous;
        std::int32_t i = from;
        for (; i < n; ++i) {
            total += leafEntryCost(keys[static_cast<std::size_t>(i)], previous, widths);
            // Reaching the limit exactly already counts as too much. The first key is compared
            // with an empty predecessor and therefore shares no leading bytes, just as it will at
            // the start of its own leaf.
            if (total >= limit) break;
            previous = keys[static_cast<std::size_t>(i)];
        }
        return i - from;
    };
    std::int32_t start = 0;
    while (start + keysBelow(start, leafArea) < n) {
        // If each key costs 30 bytes, eight make 240 and the ninth would make 270, so the part
        // takes eight. The minimum of 1 keeps the loop moving even when a single key reaches the
        // limit.
        const std::int32_t part = std::max(1, keysBelow(start, leafSplitPart));
        pack(start, start + part);
        splitOff(page, start + part - 1, node.data());
        start += part;
    }
    pack(start, n);
    // Parent, PageNo and the links are read after the loop, since a split can give the page a
    // parent, another number and a new left neighbour. A former root then no longer carries the
    // root bit.
    putNodeHead(node, static_cast<std::uint16_t>(attributeLeaf | (page.Parent == nullptr ? attributeRoot : 0)),
                page.LeftPage, page.RightPage);
    IndexFile->WritePage(page.PageNo, node.data(), pageSize);
}

void DZobjCDXTag::writeInterior(DZobjIndexKey& page) {
    const std::int32_t n = page.Count();
    const bool general = HasGeneralKeys();
    Node node{};
    const auto pack = [&](std::int32_t from, std::int32_t to) {
        node.fill(0);
        // Text keys are filled with blanks and numeric keys with zero bytes, the same fillers that
        // ReadPage strips.
        std::memset(&node[interiorEntries], KeyType == 'C' ? ' ' : 0, interiorArea);
        for (std::int32_t i = from; i < to; ++i) {
            const DZobjIndexKeyData& entry = page.Entry(i);
            // Slots count from the start of the part, not of the page. The key is followed by the
            // record and then by the child, in the order ReadPage expects.
            putInteriorEntry(node.data(), i - from, KeyLength, StoredKey(entry), KeyType == 'C', general,
                             static_cast<std::uint32_t>(entry.AuxRecNo), static_cast<std::uint32_t>(entry.EntryLink));
        }
        byte_order::putLe16(&node[nCount], static_cast<std::uint16_t>(to - from));
    };
    std::int32_t start = 0;
    // Splits by count, since interior entries all have one size. With MaxKeys 20 and 21 entries,
    // the first part takes 21 - 10 = 11 and 10 remain in the page.
    while (n - start > MaxKeys) {
        const std::int32_t remaining = n - start;
        const std::int32_t part = remaining - remaining / 2;
        pack(start, start + part);
        splitOff(page, start + part - 1, node.data());
        start += part;
    }
    pack(start, n);
    putNodeHead(node, page.Parent == nullptr ? attributeRoot : 0, page.LeftPage, page.RightPage);
    IndexFile->WritePage(page.PageNo, node.data(), pageSize);
}

bool DZobjCDXTag::WritePage(DZobjIndexKey& page) {
    if (!page.IsLeaf() && page.Count() == 0 && page.Parent == nullptr) {
        // Every key was deleted: the root becomes an empty leaf again, which the next key goes into.
        page.Kind = page_kind::leaf;
    }
    WriteOrLoseTree([&] {
        if (page.IsLeaf()) {
            writeLeaf(page);
        } else {
            writeInterior(page);
        }
    });
    return true;
}

DZobjCDXFile::DZobjCDXFile(DZO_dBaseFld* owner, const std::string& fileName, bool readWrite, bool shared, bool create,
                           bool overwrite)
    : DZobjIndexFile(owner) {
    Disk = OpenDisk(owner, fileName, ".CDX", readWrite, shared, create, overwrite);
    if (!Disk) return;
    RecNoTieBreak = true;
    // A file of at most one page holds no directory and is set up as a new one, so existing
    // content that short is not read as an index.
    if (Disk->FileSize() > pageSize) {
        loadDirectory();
    } else {
        createDirectory();
    }
    NewTagCollation = collationMachine;
    if (!HeaderError) MarkProductionIndex();
    // One bad tag header is enough to leave the whole file not opened, because loadDirectory sets
    // HeaderError for any of them.
    Opened = !HeaderError;
}

DZobjCDXFile::~DZobjCDXFile() {
    // While this object's page writers still exist; a failure was reported already.
    try {
        // Writing changed pages can throw, and an exception leaving a destructor would end the
        // program.
        if (TagDirectory) TagDirectory->Release();
    } catch (...) {
    }
    TagDirectory.reset();
    Tags.FreeAll();
}

// Each entry of the directory tree holds a tag name as its key and the offset of that tag's header
// as its link. The walk creates one tag per entry.
void DZobjCDXFile::loadDirectory() {
    TagDirectory = std::make_unique<DZobjCDXTag>(this, FileBaseName(IndexName), 0);
    if (!TagDirectory->HeaderValid) {
        HeaderError = true;
        return;
    }
    // The constructor has reduced Options to the plain value. Without the directory bit,
    // IsDirectory would be false and the tree would be treated as an ordinary tag.
    TagDirectory->Options = optionsAlways | optionDirectory;
    ResetEnd();
    TagDirectory->Reload(reload_mode::firstKey);
    while (!TagDirectory->AtBottom) {
        DZobjIndexKeyData name;
        // Works on a copy, because changing CurrentKey to upper case would alter the directory's
        // own position.
        name.Assign(&TagDirectory->CurrentKey);
        name.UpperText(upperCaseOf(Owner));
        auto* tag = new DZobjCDXTag(this, name.AsString(), TagDirectory->CurrentKey.EntryLink);
        Tags.Add(tag);
        if (!tag->HeaderValid) HeaderError = true;
        TagDirectory->Position(positioning::next);
    }
}

void DZobjCDXFile::createDirectory() {
    // Makes the new header land at offset 0, where loadDirectory looks for it.
    NextPage = 0;
    TagDirectory = std::make_unique<DZobjCDXTag>(this, FileBaseName(IndexName), -1);
    TagDirectory->Options = optionsAlways | optionDirectory;
    TagDirectory->InitTag(TagDirectory->TagName, "", "", true, false);
    TagDirectory->Reload(reload_mode::firstKey);
}

std::string DZobjCDXFile::directoryName(const std::string& name) const {
    DZobjIndexKeyData key;
    key.SetString(name);
    key.UpperText(upperCaseOf(Owner));
    key.TrimText();
    std::string text = key.AsString();
    if (text.size() > static_cast<std::size_t>(directoryKeyLength)) text.resize(directoryKeyLength);
    return text;
}

// Ignores case and returns null if there is no match. The loop runs to the end, so of several tags
// with one name the last is returned.
DZobjCDXTag* DZobjCDXFile::tagNamed(const std::string& name) const {
    DZobjCDXTag* found = nullptr;
    for (DZobjIndexTag* tag : Tags) {
        if (ComparePCharNoCase(tag->TagName.c_str(), name.c_str()) == 0) found = static_cast<DZobjCDXTag*>(tag);
    }
    return found;
}

void DZobjCDXFile::removeDirectoryEntry(const DZobjCDXTag& tag) {
    TagDirectory->Reload(reload_mode::noPositioning);
    DZobjIndexKeyData key;
    key.SetString(tag.TagName);
    TagDirectory->AdjustKey(key, true);
    // The header offset goes into the search along with the name. While AddTag replaces a tag, the
    // directory holds two entries of the same name, and only the one of this tag may go.
    if (TagDirectory->Root->FindKey(tag.HeaderPage, key, -1) == 0) TagDirectory->Root->DeleteEntry();
}

void DZobjCDXFile::addDirectoryEntry(const DZobjCDXTag& tag) {
    DZobjIndexKeyData key;
    key.SetString(tag.TagName);
    key.EntryLink = key.AuxRecNo = tag.HeaderPage;
    TagDirectory->InsertKey(key);
}

// Builds the new tag next to the old one and switches the directory over at the end. False means
// that nothing was added.
bool DZobjCDXFile::AddTag(const std::string& tagName, const std::string& keyText, const std::string& forText,
                          bool ascending, bool unique) {
    if (!TagDirectory) return false;
    // A longer name would be cut to that of another tag.
    if (tagName.find_last_not_of(' ') + 1 > static_cast<std::size_t>(directoryKeyLength)) return false;
    const RebuildHold hold(*this);
    if (!hold) return false;
    const std::string name = directoryName(tagName);
    TagDirectory->Reload(reload_mode::firstKey);
    // Looked up before the new tag joins the list, otherwise the search would find the new one
    // under the same name.
    DZobjCDXTag* replaced = tagNamed(name);
    auto* tag = new DZobjCDXTag(this, name, -1);
    // InitTag sizes the keys by this collation, so it has to be set before.
    tag->Collation = NewTagCollation;
    Tags.Add(tag);
    bool built = false;
    try {
        built = tag->InitTag(name, keyText, forText, ascending, unique);
    } catch (...) {
        // Not in the directory: the file reads as it did, a replaced tag included.
        tag->HeaderDirty = false;
        Tags.RemoveItem(tag);
        TagDirectory->Release();
        throw;
    }
    if (!built) {
        // Cleared before the tag leaves the list, so that no header is written for a tag that was
        // not built.
        tag->HeaderDirty = false;
        Tags.RemoveItem(tag);
    } else {
        // The tag on the disk before the directory names it, also through a power cut; named
        // before the tag it replaces goes, so that a crash in between leaves one of the two whole.
        Disk->FlushFile();
        addDirectoryEntry(*tag);
        if (replaced != nullptr) {
            // Before the tag is removed from the list, since the search needs its name and header
            // offset.
            removeDirectoryEntry(*replaced);
            Tags.RemoveItem(replaced);
        }
    }
    TagDirectory->Release();
    return built;
}

bool DZobjCDXFile::DeleteTag(const std::string& tagName) {
    if (!TagDirectory || Tags.Count() == 0) return false;
    DZobjCDXTag* tag = tagNamed(directoryName(tagName));
    if (tag == nullptr) return false;
    const RebuildHold hold(*this);
    if (!hold) return false;
    removeDirectoryEntry(*tag);
    Tags.RemoveItem(tag);
    TagDirectory->Release();
    // With the last tag gone, Reindex cuts the file back to an empty directory. It takes its own
    // hold while this one still stands, so holds must be able to nest.
    if (Tags.Count() == 0) Reindex();
    return true;
}

// Gives out offsets in rising order and writes nothing itself. Pages of deleted tags are not
// handed out again until Reindex starts over. NextPage -1 stands for an end not yet known.
std::int32_t DZobjCDXFile::AllocPage() {
    if (NextPage == -1) ResetEnd();
    const std::int32_t page = NextPage;
    NextPage += pageSize;
    return page;
}

std::int32_t DZobjCDXFile::ResetEnd() {
    // A file that does not end on a page boundary still gets whole pages at page offsets.
    const std::int32_t size = Disk ? Disk->FileSize() : 0;
    // Rounds up to a whole page: a size of 1300 gives (1300 + 511) / 512 = 3 pages, so the next
    // page is at 1536.
    NextPage = (size + pageSize - 1) / pageSize * pageSize;
    return NextPage;
}

void DZobjCDXFile::DiscardForRebuild() {
    if (!TagDirectory) return;
    const RebuildHold hold(*this);
    if (hold) discardTags();
}

// The caller must hold the file for a rebuild. All trees are released before the file is cut,
// because a changed page written afterwards would land beyond the new end.
void DZobjCDXFile::discardTags() {
    TagDirectory->Release();
    for (DZobjIndexTag* tag : Tags) tag->Release();
    // A file shorter than a directory would be taken for a new one: the header stays, naming no
    // root until the rebuild has put every tag into the directory.
    TagDirectory->SetTreeLost(true);
    // The header without a root should reach the disk before the pages go, or an interruption
    // could leave it naming a root that was cut off.
    Disk->FlushFile();
    Disk->Truncate(firstFreePage);
}

// Rebuilds every tag from the table into the shortened file. The tag objects stay the same, but
// their header offsets and trees are new.
void DZobjCDXFile::Reindex() {
    if (!TagDirectory) return;
    const RebuildHold hold(*this);
    if (!hold) return;
    discardTags();
    NextPage = directoryRoot;
    TagDirectory->WriteEmptyRoot();
    TagDirectory->ChangeCount = 0;
    for (DZobjIndexTag* each : Tags) {
        auto* tag = static_cast<DZobjCDXTag*>(each);
        tag->SetTreeLost(false);
        // The old header went with the cut, so the tag gets two fresh pages, as a new tag does in
        // the constructor.
        tag->HeaderPage = AllocPage();
        AllocPage();
        tag->ChangeCount = 0;
        tag->HeaderDirty = true;
        tag->WriteHeader();
        tag->Build();
        // Entered after its build, so the directory names finished trees.
        addDirectoryEntry(*tag);
    }
    // Comes after the loop: if a build throws, the directory stays marked as lost and does not
    // pass for a complete one.
    TagDirectory->SetTreeLost(false);
    TagDirectory->HeaderDirty = true;
    TagDirectory->Release();
}

bool DZobjCDXFile::RecordChanged(std::int32_t recordNumber, bool appended) {
    if (TagDirectory) {
        // This count in the directory header tells other users of a shared file that the index has
        // changed. ChangedByOther compares it, and the dirty mark gets it written.
        TagDirectory->ChangeCount += 1;
        TagDirectory->HeaderDirty = true;
    }
    return DZobjIndexFile::RecordChanged(recordNumber, appended);
}

// Compares the count on the disk with the one in memory. A file that is not shared reports no
// change without being read.
bool DZobjCDXFile::ChangedByOther() {
    if (!Disk || !Disk->Shared || !TagDirectory) return false;
    Node header{};
    ReadPage(0, header.data(), pageSize);
    return static_cast<std::int32_t>(byte_order::getLe32(&header[hChangeCount])) != TagDirectory->ChangeCount;
}
