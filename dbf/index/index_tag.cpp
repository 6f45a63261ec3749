// DZobjIndexTag (index_tag.h): key and FOR evaluation on the record, keeping the tree in step with
// record writes, searching and moving inside the key range.
#include "dbf/index/index_tag.h"

#include "dbf/base/byte_order.h"
#include "dbf/base/key_sort.h"
#include "dbf/expr/exp_value.h"
#include "dbf/index/index_file.h"
#include "dbf/table/field_layer.h"
#include "dbf/table/memo_file.h"
#include "dbf/table/table_file.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Points the table's record buffer at another image for the life of the object.
class RecordImageSwap {
public:
    RecordImageSwap(DZO_dBaseDBF& table, std::uint8_t* image) : table_(table), kept_(table.RecordBuffer) {
        table_.RecordBuffer = image;
    }
    ~RecordImageSwap() { table_.RecordBuffer = kept_; }
    RecordImageSwap(const RecordImageSwap&) = delete;
    RecordImageSwap& operator=(const RecordImageSwap&) = delete;

private:
    DZO_dBaseDBF& table_;
    std::uint8_t* kept_;
};

bool textIsBlank(const TdzVariant& value) { return value.AsString().find_first_not_of(' ') == std::string::npos; }

}  // namespace

DZobjIndexTag::DZobjIndexTag(DZobjIndexFile* indexFile, std::int32_t headerPage, const std::string& tagName,
                             TagHeaderGeometry header)
    : TagName(tagName), IndexFile(indexFile), HeaderPage(headerPage), headerGeometry_(header) {}

DZobjIndexTag::~DZobjIndexTag() {
    // No format is left to write a header; a failed write while unwinding must not end the process.
    HeaderDirty = false;
    try {
        Release();
    } catch (...) {
    }
}

DZO_dBaseFld* DZobjIndexTag::Table() const { return IndexFile->Owner; }

void DZobjIndexTag::SortTableKeys(TdzSort& sorter, bool filtered) {
    DZO_dBaseFld& table = *Table();
    table.StatusUpdate(status_report::start, build_status::readingRecords, table.RecordCount);
    table.ReadRecord(positioning::first);
    while (!table.AtEOF && table.RecordCount > 0) {
        if (!filtered || EvaluateFor()) {
            DZobjIndexKeyData key;
            bool done = false;
            EvaluateKey(key, done);
            AdjustKey(key, true);
            // The tree holds what a page holds.
            if (key.ValueType() == VariantType::Text && key.DataLength() > KeyLength) {
                key.SetString(key.AsString().substr(0, static_cast<std::size_t>(KeyLength)));
            }
            sorter.AddKey(key, table.CurrentRecNo);
        }
        table.StatusUpdate(build_status::readingRecords, table.CurrentRecNo, 0);
        table.ReadRecord(positioning::next);
    }
    table.StatusUpdate(status_report::end, 0, 0);
}

int DZobjIndexTag::CompareKeys(const DZobjIndexKeyData& a, const DZobjIndexKeyData& b, int prefixResult) const {
    // A number against a number or the stored bytes of one, as the variant compares them, without
    // its general path: the compare of every entry a search passes in a number or date tag.
    if (a.ValueType() == VariantType::Number && a.DataLength() >= 8 && b.DataLength() >= 8 &&
        (b.ValueType() == VariantType::Number || b.ValueType() == VariantType::Binary)) {
        double x = 0;
        double y = 0;
        std::memcpy(&x, a.ValueBytes(), sizeof x);
        std::memcpy(&y, b.ValueBytes(), sizeof y);
        const int result = x < y ? -1 : (x > y ? 1 : 0);
        return Descending ? -result : result;
    }
    std::int32_t position = 0;
    const DZO_dBaseFld* table = Table();
    const auto* collation = table != nullptr ? reinterpret_cast<const CollationTable*>(table->CollationTable) : nullptr;
    const int result = a.Compare(&b, position, prefixResult, collation);
    return Descending ? -result : result;
}

void DZobjIndexTag::AdjustKey(DZobjIndexKeyData&, bool) {}

bool DZobjIndexTag::InitTag(const std::string&, const std::string& keyText, const std::string& forText, bool ascending,
                            bool unique) {
    KeyExpr = keyText;
    ForExpr = forText;
    Ascending = ascending;
    Unique = unique;
    HasFor = !ForExpr.empty();
    MakeKeyExpression();
    MakeForExpression();
    return false;
}

std::unique_ptr<TdzExpHandler> DZobjIndexTag::makeHandler(const std::string& text) const {
    DZO_dBaseFld* table = Table();
    if (table == nullptr || text.empty()) return nullptr;
    return std::make_unique<TdzExpHandler>(table->ExpressionLink.get(), text);
}

void DZobjIndexTag::MakeKeyExpression() { KeyHandler = makeHandler(KeyExpr); }

void DZobjIndexTag::MakeForExpression() { ForHandler = makeHandler(ForExpr); }

bool DZobjIndexTag::EvaluateKey(DZobjIndexKeyData& value, bool& done) {
    done = true;
    if (!KeyHandler) return false;
    return KeyHandler->EvaluateVariant(value) != nullptr;
}

bool DZobjIndexTag::EvaluateFor() {
    if (!ForHandler) return false;
    TdzExpValue result;
    if (ForHandler->EvaluateRaw(result) == nullptr) return false;
    return ForHandler->ResultType() == exp_type::boolean && result.boolean;
}

std::int32_t DZobjIndexTag::ReadRoot(bool keepImage) {
    if (marked_) return RootPage;
    std::array<std::uint8_t, TagHeaderGeometry::largest> header{};
    if (IndexFile->ReadSettledHeader(HeaderPage, header.data(), headerGeometry_.bytes, headerGeometry_.rootAt,
                                     waitsForOthers()) &&
        keepImage) {
        headerImage_.assign(header.begin(), header.begin() + headerGeometry_.bytes);
    }
    return static_cast<std::int32_t>(byte_order::getLe32(&header[static_cast<std::size_t>(headerGeometry_.rootAt)]));
}

bool DZobjIndexTag::ReadPage(std::int32_t, DZobjIndexKey&) { return false; }

void DZobjIndexTag::ReadEntry(const DZobjIndexKey&, std::int32_t, DZobjIndexKeyData& entry) const { entry.Clear(); }

bool DZobjIndexTag::WritePage(DZobjIndexKey&) { return false; }

bool DZobjIndexTag::ReadHeader() {
    HeaderDirty = false;
    return true;
}

bool DZobjIndexTag::WriteHeader() {
    if (!HeaderDirty) return true;
    // The mark of a record write stays until the tag has followed the write; the header goes then.
    if (recordWrite_ && marked_ && !treeLost_) return true;
    StoreHeader(RootToStore());
    HeaderDirty = false;
    return true;
}

void DZobjIndexTag::StoreHeader(std::int32_t root) {
    const auto bytes = static_cast<std::size_t>(headerGeometry_.bytes);
    std::array<std::uint8_t, TagHeaderGeometry::largest> header{};
    // A rebuild that cut the file puts the header where the file holds none yet. A record write's
    // marks start from the header as the writers' lock found it.
    if (headerFromImage_ || !IndexFile->ReadPage(HeaderPage, header.data(), headerGeometry_.bytes)) {
        header.fill(0);
        std::copy(headerImage_.begin(), headerImage_.end(), header.begin());
    }
    PutHeader(header.data(), root);
    IndexFile->WritePage(HeaderPage, header.data(), headerGeometry_.bytes);
    headerImage_.assign(header.begin(), header.begin() + static_cast<std::ptrdiff_t>(bytes));
}

bool DZobjIndexTag::ReadHeaderImage(std::uint8_t* header) {
    const bool whole = IndexFile->ReadSettledHeader(HeaderPage, header, headerGeometry_.bytes, headerGeometry_.rootAt,
                                                    waitsForOthers());
    if (whole) headerImage_.assign(header, header + headerGeometry_.bytes);
    return whole;
}

std::string DZobjIndexTag::KeyExpressionText() const {
    return KeyHandler ? KeyHandler->ExpressionText() : std::string();
}

void DZobjIndexTag::Release() {
    DZobjIndexKey* chain = Root;
    Root = nullptr;
    // The root may grow while it is written (GrowRoot points Root at the new page); the old root
    // frees the page it grew, also when a write fails.
    try {
        delete chain;
    } catch (...) {
        Root = nullptr;
        throw;
    }
    Root = nullptr;
    if (HeaderDirty) WriteHeader();
}

void DZobjIndexTag::SetTreeLost(bool lost) {
    treeLost_ = lost;
    if (!lost) return;
    HeaderDirty = true;
    WriteHeader();
}

void DZobjIndexTag::MarkSplitUnderWay() { markOnTheDisk(); }

void DZobjIndexTag::BeginRecordWrite(bool writeThrough) {
    recordWrite_ = true;
    headerFromImage_ = true;
    writeThrough_ = writeThrough;
    mark();
    // A shared file's mark lasts one write: on the disk only when the write is to be. A file opened
    // alone keeps it over many writes, and lifts it once they are all on the disk.
    if (!writeThrough && sharedFile()) return;
    // The record is not written yet: the index alone goes to the disk.
    markOnTheDisk();
    tableBeforeRoot_ = true;
}

void DZobjIndexTag::EndRecordWrite() {
    if (!recordWrite_) return;
    recordWrite_ = false;
    struct ImageEnds {
        bool& fromImage;
        ~ImageEnds() { fromImage = false; }
    } imageEnds{headerFromImage_};
    if (!marked_ || treeLost_) return;
    // A file opened alone keeps the mark until its chain is written.
    if (!sharedFile() && !writeThrough_) return;
    if (!sharedFile() && Root != nullptr) standOn(CurrentKey);
    WriteHeader();
    if (writeThrough_) IndexFile->Disk->FlushFile();
}

void DZobjIndexTag::mark() {
    if (marked_) return;
    StoreHeader(0);
    marked_ = true;
    markOnDisk_ = false;
    HeaderDirty = true;
}

void DZobjIndexTag::markOnTheDisk() {
    mark();
    if (!markOnDisk_) IndexFile->Disk->FlushFile();
    markOnDisk_ = true;
    pagesBeforeRoot_ = true;
}

void DZobjIndexTag::flushAfterTable() {
    if (DZO_dBaseFld* table = Table()) {
        if (table->TableMemo) table->TableMemo->FlushFile();
        table->DZO_DiskFile::FlushFile();
    }
    IndexFile->Disk->FlushFile();
}

std::int32_t DZobjIndexTag::RootToStore() {
    if (treeLost_) {
        // The rebuild that makes it whole has its pages on the disk before the header names its root.
        marked_ = pagesBeforeRoot_ = tableBeforeRoot_ = true;
        return 0;
    }
    if (marked_ && tableBeforeRoot_) {
        flushAfterTable();
    } else if (marked_ && pagesBeforeRoot_) {
        IndexFile->Disk->FlushFile();
    }
    marked_ = markOnDisk_ = pagesBeforeRoot_ = tableBeforeRoot_ = false;
    return RootPage;
}

bool DZobjIndexTag::WriteChangesKey() {
    DZO_dBaseFld* table = Table();
    if (table == nullptr || table->SavedRecord.empty() || KeyHandler == nullptr) return true;
    const auto keyAndFilter = [&](DZobjIndexKeyData& key) {
        bool done = false;
        EvaluateKey(key, done);
        return HasFor && !ForExpr.empty() ? EvaluateFor() : true;
    };
    DZobjIndexKeyData fresh;
    const bool passes = keyAndFilter(fresh);
    DZobjIndexKeyData old;
    bool passed = false;
    {
        RecordImageSwap before(*table, table->SavedRecord.data());
        passed = keyAndFilter(old);
    }
    return passes != passed || !sameKey(fresh, old);
}

bool DZobjIndexTag::sameKey(const DZobjIndexKeyData& a, const DZobjIndexKeyData& b) {
    DZobjIndexKeyData adjustedA;
    adjustedA.Assign(&a);
    AdjustKey(adjustedA, true);
    DZobjIndexKeyData adjustedB;
    adjustedB.Assign(&b);
    AdjustKey(adjustedB, true);
    return CompareKeys(adjustedA, adjustedB, -1) == 0;
}

void DZobjIndexTag::WriteOrLoseTree(const std::function<void()>& write) {
    try {
        write();
    } catch (...) {
        try {
            SetTreeLost(true);
        } catch (...) {
            // The disk refuses the header too; the next writer of this object tries again.
        }
        throw;
    }
}

bool DZobjIndexTag::waitsForOthers() const {
    return IndexFile->Disk && IndexFile->Disk->Shared && !treeLost_ && !marked_;
}

bool DZobjIndexTag::TakeHeader() {
    if (HeaderPage != -1) return ReadHeader();
    HeaderPage = IndexFile->AllocPage();
    HeaderDirty = true;
    return true;
}

void DZobjIndexTag::ReleaseQuietly() noexcept {
    try {
        Release();
    } catch (...) {
    }
}

void DZobjIndexTag::Reload(int mode) {
    Release();
    const ReaderLock lock(*IndexFile);
    DZO_dBaseFld* table = Table();
    RootPage = ReadRoot();
    Root = new DZobjIndexKey(this, RootPage, nullptr);
    if (mode == reload_mode::noPositioning) return;
    if (mode == reload_mode::currentRecord && !KeyExpr.empty() && table != nullptr && table->CurrentRecNo >= 1 &&
        table->CurrentRecNo <= table->RecordCount && Root->Count() > 0) {
        DZobjIndexKeyData key;
        bool done = false;
        if (EvaluateKey(key, done)) {
            AdjustKey(key, true);
            if (Root->FindKey(table->CurrentRecNo, key, -1) == 0) {
                Root->GetCurrent(CurrentKey);
                if (Position(positioning::current) != 0) return;
            }
        }
    }
    Position(positioning::first);
}

bool DZobjIndexTag::sharedFile() const { return IndexFile->Disk && IndexFile->Disk->Shared; }

bool DZobjIndexTag::chainDirty() const {
    for (const DZobjIndexKey* page = Root; page != nullptr; page = page->Child) {
        if (page->Dirty) return true;
    }
    return HeaderDirty;
}

int DZobjIndexTag::standOn(const DZobjIndexKeyData& key) {
    DZobjIndexKeyData wanted;
    wanted.Assign(&key);
    // A number or date key read from a page compares in the tag's key type.
    if (wanted.ValueType() == VariantType::Binary) AdjustKey(wanted, true);
    const bool top = AtTop;
    const bool bottom = AtBottom;
    Reload(reload_mode::noPositioning);
    int result = 1;
    if (wanted.EntryLink > 0 && Root->Count() > 0) result = Root->FindKey(wanted.EntryLink, wanted, -1);
    if (result != 1) Root->GetCurrent(CurrentKey);
    AtTop = top;
    AtBottom = bottom;
    return result;
}

int DZobjIndexTag::followOtherWriters() {
    DZO_dBaseFld* table = Table();
    // A record write of this program reads its chain afresh under the lock already.
    if (Root == nullptr || table == nullptr || !sharedFile() || Updating || CurrentKey.EntryLink <= 0) return 0;
    if (chainStillInFile()) return 0;
    return standOn(CurrentKey);
}

bool DZobjIndexTag::chainStillInFile() {
    if (HeaderDirty || ReadRoot() != RootPage) return false;
    for (const DZobjIndexKey* page = Root; page != nullptr; page = page->Child) {
        if (!page->StillInFile()) return false;
    }
    return true;
}

void DZobjIndexTag::finishUpdate(bool loaded) {
    if (!loaded) {
        Release();
    } else if (sharedFile()) {
        // Another program reads the file as soon as the index lock ends; an exclusive file may keep
        // its changes until the chain moves on.
        standOn(CurrentKey);
    }
}

std::int32_t DZobjIndexTag::SyncToRecord(std::int32_t recordNumber) {
    if (CurrentKey.EntryLink != recordNumber) Reload(reload_mode::currentRecord);
    return CurrentKey.EntryLink;
}

void DZobjIndexTag::GrowRoot(DZobjIndexKey& page) {
    auto* root = new DZobjIndexKey(this, 0, nullptr);
    root->PageNo = page.PageNo;
    root->Kind = page_kind::newRoot;
    page.Kind = page_kind::splitting;
    page.PageNo = IndexFile->AllocPage();
    auto entry = std::make_unique<DZobjIndexKeyData>();
    if (page.Count() > 0) entry->Assign(&page.Entry(page.Count() - 1));
    entry->EntryLink = page.PageNo;
    root->Add(entry.release());
    root->Current = 0;
    root->Dirty = true;
    root->Child = &page;
    page.Parent = root;
    Root = root;
    HeaderDirty = true;
}

void DZobjIndexTag::markOutOfRange() {
    const bool low = !RangeLow.IsEmpty();
    const bool high = !RangeHigh.IsEmpty();
    if ((!low && !high) || AtTop || AtBottom) return;
    int c = 0;
    if (high) {
        c = CompareKeys(RangeHigh, CurrentKey, RangeHighPrefix);
        AtBottom = c == -1;
    }
    if (c >= 0 && low) AtTop = CompareKeys(RangeLow, CurrentKey, 0) == 1;
}

int DZobjIndexTag::RangeCheck() {
    const bool low = !RangeLow.IsEmpty();
    const bool high = !RangeHigh.IsEmpty();
    if (!low && !high) return 0;
    if (AtBottom) return 1;
    if (AtTop) return -1;
    int c = high ? CompareKeys(RangeHigh, CurrentKey, RangeHighPrefix) : 0;
    if (c == 0 && HighEqualChecksLow) c = 1;
    if (c <= 0) return c;
    int d = low ? CompareKeys(RangeLow, CurrentKey, 0) : -1;
    if (d == 0 && LowInclusive) d = -1;
    return d + 1;
}

std::int32_t DZobjIndexTag::Position(std::int32_t code) {
    const ReaderLock lock(*IndexFile);
    // A move from the current entry: in a shared file other writers may have changed the pages. The
    // current entry again stays on its record even when another user changed its key meanwhile.
    const bool moves = code == positioning::next || code == positioning::prior;
    const int fresh = moves ? followOtherWriters() : 0;
    CurrentKey.EntryLink = 0;
    if (Root == nullptr) return 0;
    if (Reversed) {
        switch (code) {
            case positioning::first: code = positioning::last; break;
            case positioning::last: code = positioning::first; break;
            case positioning::next: code = positioning::prior; break;
            case positioning::prior: code = positioning::next; break;
            default: break;
        }
    }
    AtTop = AtBottom = false;
    // The current entry was removed meanwhile: the chain stands on the entry after it (-1) or past
    // the last one (1).
    if (fresh == 1 && code == positioning::prior) code = positioning::last;
    switch (code) {
        case positioning::current:
            AtBottom = !Root->CurrentEntry();
            AtTop = AtBottom;
            markOutOfRange();
            break;
        case positioning::last:
            Reload(reload_mode::noPositioning);
            if (!RangeHigh.IsEmpty() && !Updating) {
                // Found with the range's own prefix rule, so that a prefix bound reaches the last
                // key it covers.
                switch (Root->FindKey(DZobjIndexKey::afterEqualKeys, RangeHigh, RangeHighPrefix)) {
                    case -1: AtTop = !Root->Prior(); break;
                    case 0: Root->GetCurrent(CurrentKey); break;
                    default: AtBottom = !Root->Last(); break;
                }
            } else {
                AtBottom = !Root->Last();
            }
            markOutOfRange();
            AtTop = AtBottom = AtTop || AtBottom;
            break;
        case positioning::first:
            Reload(reload_mode::noPositioning);
            if (!RangeLow.IsEmpty() && !Updating) {
                AtBottom = Root->FindKey(DZobjIndexKey::anyRecord, RangeLow, 0) == 1;
                if (!AtBottom) Root->GetCurrent(CurrentKey);
            } else {
                AtTop = !Root->First();
            }
            markOutOfRange();
            AtTop = AtBottom = AtTop || AtBottom;
            break;
        case positioning::prior:
            AtTop = !Root->Prior();
            markOutOfRange();
            break;
        case positioning::next:
            if (fresh == 1)
                AtBottom = true;
            else if (fresh == -1)
                AtBottom = !Root->CurrentEntry();
            else
                AtBottom = !Root->Next();
            markOutOfRange();
            break;
        default: return 0;
    }
    if (AtTop || AtBottom) {
        CurrentKey.EntryLink = 0;
        if (Reversed) std::swap(AtTop, AtBottom);
    }
    return CurrentKey.EntryLink;
}

void DZobjIndexTag::SetRange(const DZobjIndexKeyData* low, bool lowInclusive, const DZobjIndexKeyData* high,
                             bool highEqualChecksLow, bool prefixMatch) {
    RangeLow.Clear();
    RangeHigh.Clear();
    RangeHighPrefix = prefixMatch ? 0 : -1;
    LowInclusive = lowInclusive;
    HighEqualChecksLow = highEqualChecksLow;
    const auto bound = [this](const DZobjIndexKeyData* given, DZobjIndexKeyData& target) {
        if (given == nullptr || given->IsEmpty()) return;
        target.Assign(given);
        AdjustKey(target, given->ValueType() != VariantType::Text || !textIsBlank(*given));
    };
    bound(low, RangeLow);
    bound(high, RangeHigh);
    Position(positioning::first);
}

std::int32_t DZobjIndexTag::Find(const DZobjIndexKeyData& key) {
    const ReaderLock lock(*IndexFile);
    if (DZO_dBaseFld* table = Table()) IndexFile->ExactSearch = table->ExactMatch;
    CurrentKey.EntryLink = 0;
    // The search walks down from the root itself: no first key is needed unless nothing is found.
    Reload(reload_mode::noPositioning);
    if (Root == nullptr) return 0;
    DZobjIndexKeyData wanted;
    wanted.Assign(&key);
    AdjustKey(wanted, true);
    AtTop = AtBottom = false;
    const int prefixResult = IndexFile->ExactSearch || Updating ? -1 : 0;
    int r = Root->FindKey(wanted.EntryLink, wanted, prefixResult);
    if (r == 1) {
        // Past every key the tag keeps the first key as its current one, as a search from the first
        // key leaves it.
        Position(positioning::first);
        AtTop = AtBottom = false;
        r = Root->FindKey(wanted.EntryLink, wanted, prefixResult);
    }
    if (r == -1) {
        Root->GetCurrent(CurrentKey);
        if (RangeCheck() == -1) AtBottom = true;
        return 0;
    }
    if (r == 0 && Reversed && wanted.EntryLink == DZobjIndexKey::anyRecord) {
        // A descending tag walks its equal keys from the last one stored: that is where it starts.
        if (Root->FindKey(DZobjIndexKey::afterEqualKeys, wanted, prefixResult) == -1) {
            Root->Prior();
        } else {
            Root->Last();
        }
    }
    if (r == 0) {
        Root->GetCurrent(CurrentKey);
        // A record write looks for the record's old entry wherever it lies, or it would stay behind.
        if (Updating || RangeCheck() == 0) return CurrentKey.EntryLink;
        AtBottom = true;
        return 0;
    }
    AtBottom = true;
    return 0;
}

std::int32_t DZobjIndexTag::FindExact(const DZobjIndexKeyData& key) {
    IndexFile->ExactSearch = true;
    if (chainDirty()) {
        // The fresh chain reads the file, which must hold this chain's changes first.
        DZobjIndexKeyData kept;
        kept.Assign(&CurrentKey);
        const std::int32_t found = Find(key);
        standOn(kept);
        CurrentKey.Assign(&kept);
        return found;
    }
    DZobjIndexKey* keptChain = Root;
    Root = nullptr;
    DZobjIndexKeyData keptKey;
    keptKey.Assign(&CurrentKey);
    const auto restore = [&] {
        Root = keptChain;
        CurrentKey.Assign(&keptKey);
    };
    try {
        const std::int32_t found = Find(key);
        Release();
        restore();
        return found;
    } catch (...) {
        DZobjIndexKey* fresh = Root;
        Root = nullptr;
        try {
            delete fresh;
        } catch (...) {
        }
        restore();
        throw;
    }
}

bool DZobjIndexTag::InsertKey(const DZobjIndexKeyData& key) {
    if (!Updating) Reload(reload_mode::firstKey);
    if (Root == nullptr) return false;
    DZobjIndexKeyData k;
    k.Assign(&key);
    AdjustKey(k, true);
    AtTop = AtBottom = false;
    std::int32_t r = IndexFile->RecNoTieBreak ? k.EntryLink : (Descending ? 0 : DZobjIndexKey::afterEqualKeys);
    if (Unique) {
        if (Root->FindKey(DZobjIndexKey::anyRecord, k, -1) == 0) return false;
        r = k.EntryLink;
    }
    const int c = Root->FindKey(r, k, -1);
    if (c <= 0) {
        Root->InsertEntry(k, false);
        if (!Updating) {
            Reload(reload_mode::firstKey);
            Root->FindKey(r, k, -1);
            if (r == DZobjIndexKey::afterEqualKeys) Root->Prior();
        }
        const int flags = Root->GetCurrent(CurrentKey);
        AtTop = (flags & chain_end::first) != 0;
        AtBottom = (flags & chain_end::last) != 0;
        if (Reversed) std::swap(AtTop, AtBottom);
        return true;
    }
    // After the last entry in storage order: positioning on the last key would stop at a range's end.
    Reload(reload_mode::noPositioning);
    Root->Last();
    Root->InsertEntry(k, true);
    if (!Updating) {
        Reload(reload_mode::noPositioning);
        Root->Last();
    } else {
        Root->GetCurrent(CurrentKey);
    }
    if (Reversed) {
        AtTop = true;
        AtBottom = false;
    } else {
        AtBottom = true;
        AtTop = false;
    }
    return true;
}

bool DZobjIndexTag::KeyUpdate(std::int32_t recordNumber, bool appended) {
    DZO_dBaseFld* table = Table();
    if (table == nullptr || table->SavedRecord.empty()) return false;
    Updating = true;
    KeyChanged = false;
    struct EndUpdate {
        bool& flag;
        ~EndUpdate() { flag = false; }
    } endUpdate{Updating};

    const bool passes = HasFor && !ForExpr.empty() ? EvaluateFor() : true;
    DZobjIndexKeyData fresh;
    bool done = false;
    EvaluateKey(fresh, done);
    fresh.EntryLink = fresh.AuxRecNo = recordNumber;
    const bool loaded = Root != nullptr;
    if (appended) {
        if (passes) {
            Reload(reload_mode::noPositioning);
            InsertKey(fresh);
            KeyChanged = true;
            finishUpdate(loaded);
        }
        return KeyChanged;
    }
    DZobjIndexKeyData old;
    bool found = false;
    {
        RecordImageSwap before(*table, table->SavedRecord.data());
        old.Assign(&fresh);
        EvaluateKey(old, done);
        old.EntryLink = old.AuxRecNo = recordNumber;
        found = Find(old) > 0;
    }
    bool insert;
    if (sameKey(fresh, old) && (passes || !HasFor)) {
        insert = !found;
    } else {
        if (found && Root != nullptr) Root->DeleteEntry();
        insert = passes;
    }
    if (insert) InsertKey(fresh);
    KeyChanged = true;
    finishUpdate(loaded);
    return KeyChanged;
}

void DZobjIndexTag::ForgetKey(std::int32_t recordNumber) {
    if (Table() == nullptr) return;
    Updating = true;
    struct EndUpdate {
        bool& flag;
        ~EndUpdate() { flag = false; }
    } endUpdate{Updating};
    DZobjIndexKeyData key;
    bool done = false;
    if (!EvaluateKey(key, done)) return;
    key.EntryLink = key.AuxRecNo = recordNumber;
    const bool loaded = Root != nullptr;
    if (Find(key) > 0 && Root != nullptr) Root->DeleteEntry();
    if (!loaded) Release();
}
