// DZobjIndexKeyData and DZobjIndexKey (index_key.h): reading, searching, moving in and writing the
// pages of the chain, with splits promoted into the parent.
#include "dbf/index/index_key.h"

#include "dbf/base/engine_errors.h"
#include "dbf/index/index_file.h"
#include "dbf/index/index_tag.h"

#include <algorithm>
#include <exception>

// When the base Assign answers false, the two numbers are zeroed as well, so an entry that is used
// again cannot keep the link of the key it held before.
bool DZobjIndexKeyData::Assign(const DZobjIndexKeyData* source) {
    if (!TdzVariant::Assign(source)) {
        AuxRecNo = 0;
        EntryLink = 0;
        return false;
    }
    AuxRecNo = source->AuxRecNo;
    EntryLink = source->EntryLink;
    return true;
}

std::unique_ptr<DZobjIndexKeyData> DZobjIndexKeyData::Clone() const {
    auto copy = std::make_unique<DZobjIndexKeyData>();
    copy->Assign(this);
    return copy;
}

DZobjIndexKey::DZobjIndexKey(DZobjIndexTag* owner, std::int32_t pageNo, DZobjIndexKey* parent)
    : PageNo(pageNo), Parent(parent), Owner(owner) {
    if (PageNo > 0) ReadPage();
}

// The order is child, this page, then a root grown on the way. Dirty is tested only after the
// child is gone, because writing the child may promote a key into this page and mark it. A failure
// is held until the links are unhooked and then passed on, so the page above skips its own write
// in turn.
DZobjIndexKey::~DZobjIndexKey() noexcept(false) {
    // A write that fails leaves the pages above unwritten, and no link to a page that is gone.
    std::exception_ptr failure;
    try {
        delete Child;  // unhooks itself
        if (Dirty) WritePage();
    } catch (...) {
        failure = std::current_exception();
    }
    if (OwnsParent && Parent != nullptr) {
        // The root this page grew while being written: written now, above everything below it.
        DZobjIndexKey* grown = Parent;
        // Unhooked first, or freeing the grown root would free this page a second time.
        grown->Child = nullptr;
        if (failure) grown->Dirty = false;
        Parent = nullptr;
        delete grown;
    } else if (Parent != nullptr && Parent->Child == this) {
        Parent->Child = nullptr;
    }
    if (failure) std::rethrow_exception(failure);
}

void DZobjIndexKey::KeepImage(std::int32_t count) {
    Entries::FreeAll();
    imageCount_ = count;
}

void DZobjIndexKey::FreeAll() {
    imageCount_ = -1;
    Entries::FreeAll();
}

const DZobjIndexKeyData& DZobjIndexKey::peek(std::int32_t index) const {
    if (imageCount_ < 0) return Entry(index);
    Owner->ReadEntry(*this, index, peeked_);
    return peeked_;
}

// Count and the accessors are const but may have to build the list, hence the const_cast.
// Entries::Add is called directly because this class's own Add would come back here while
// imageCount_ is still set.
void DZobjIndexKey::decodeAll() const {
    if (imageCount_ < 0) return;
    auto& self = const_cast<DZobjIndexKey&>(*this);
    for (std::int32_t i = 0; i < imageCount_; ++i) {
        auto entry = std::make_unique<DZobjIndexKeyData>();
        Owner->ReadEntry(*this, i, *entry);
        self.Entries::Add(entry.release());
    }
    imageCount_ = -1;
}

void DZobjIndexKey::ReadPage() {
    FreeAll();
    DZobjIndexFile& file = *Owner->IndexFile;
    // Cleared before the format reads, so that a read which records no position cannot leave this
    // page with the position of an earlier one.
    file.LastReadPosition = -1;
    Owner->ReadPage(PageNo, *this);
    readPosition_ = file.LastReadPosition;
    readBytes_.swap(file.LastReadBytes);
    Dirty = false;
}

// WritePage does not refresh readBytes_, so a page this object has changed and written since
// compares unequal, although Dirty is false again.
bool DZobjIndexKey::StillInFile() const {
    if (Dirty || readPosition_ < 0) return false;
    DZobjIndexFile& file = *Owner->IndexFile;
    std::vector<std::uint8_t> now(readBytes_.size());
    // The file's own page read, whatever block numbering the format's override speaks.
    return file.DZobjIndexFile::ReadPage(readPosition_, now.data(), static_cast<std::int32_t>(now.size())) &&
           now == readBytes_;
}

void DZobjIndexKey::WritePage() {
    // Number 0 marks a page that has no place in the file yet. It gets one before the format
    // writes, since a split during that write looks up this page's entry in the parent by number.
    if (PageNo == 0) PageNo = Owner->IndexFile->AllocPage();
    Owner->WritePage(*this);
    Dirty = false;
}

// A result above 0 means the key lies beyond the entry, and the loop stops at the first entry
// where it does not. In a leaf holding 10, 20, 30, a search for 25 stops at Current 2 with -1,
// while 40 runs to Current 3, equal to Count(), with 1.
int DZobjIndexKey::FindKey(std::int32_t recNo, const DZobjIndexKeyData& key, int prefixResult) {
    Current = 0;
    int result = 1;
    const bool tieBreak = Owner->IndexFile->RecNoTieBreak;
    while (result > 0 && Current < Count()) {
        const DZobjIndexKeyData& entry = peek(Current);
        result = Owner->CompareKeys(key, entry, prefixResult);
        if (result == 0 && recNo == afterEqualKeys) result = 1;
        if (result == 0 && recNo != anyRecord && tieBreak) {
            if (recNo > entry.AuxRecNo)
                result = 1;
            else if (recNo < entry.AuxRecNo)
                result = -1;
        }
        // An interior page goes down at the first entry not below the key, and also at its last
        // entry, even when the key is beyond it. The child's answer replaces the comparison; if it
        // is 1, the search moves on to the next entry, which finds equal keys that run on into the
        // following page.
        if (result <= 0 || Current == Count() - 1) {
            if (!IsLeaf()) {
                result = LoadChild(entry.EntryLink) ? Child->FindKey(recNo, key, prefixResult) : 1;
            } else if (result == 0 && recNo != anyRecord) {
                if (tieBreak) {
                    if (recNo > entry.EntryLink)
                        result = 1;
                    else if (recNo < entry.EntryLink)
                        result = -1;
                } else if (recNo != entry.EntryLink) {
                    // Without the tie-break, equal keys stand in no record order, so they are
                    // passed one by one: with records 7, 3, 9 under one key, a search for 9 steps
                    // over the first two.
                    result = 1;
                }
            }
        }
        if (result > 0) ++Current;
    }
    return result;
}

void DZobjIndexKey::copyToCurrentKey(std::int32_t index) { Owner->CurrentKey.Assign(&peek(index)); }

bool DZobjIndexKey::First() {
    if (Count() == 0) return false;
    Current = 0;
    if (!IsLeaf()) return LoadChild(peek(Current).EntryLink) && Child->First();
    copyToCurrentKey(Current);
    return true;
}

bool DZobjIndexKey::Last() {
    if (Count() == 0) return false;
    Current = Count() - 1;
    if (IsLeaf()) {
        copyToCurrentKey(Current);
        return true;
    }
    // A format may leave an empty page as the rightmost child (an NTX build does); the last key
    // then lies under an earlier entry.
    for (; Current >= 0; --Current) {
        if (LoadChild(peek(Current).EntryLink) && Child->Last()) return true;
    }
    Current = 0;
    return false;
}

bool DZobjIndexKey::CurrentEntry() {
    if (Current < 0 || Current >= Count()) return false;
    if (!IsLeaf()) return LoadChild(peek(Current).EntryLink) && Child->CurrentEntry();
    copyToCurrentKey(Current);
    return true;
}

bool DZobjIndexKey::Next() {
    if (IsLeaf()) {
        ++Current;
        if (Current >= Count()) {
            // The leaf rests one past its last entry, so a Prior that follows steps back onto that
            // entry: with 3 entries Current becomes 3, and Prior makes it 2.
            Current = Count();
            return false;
        }
        copyToCurrentKey(Current);
        return true;
    }
    bool found = false;
    if (Current < 0) Current = 0;
    while (!found && Current < Count()) {
        if (LoadChild(peek(Current).EntryLink)) {
            // A page just loaded stands at -1. That suits a leaf, whose step forward gives entry
            // 0, but an interior page has to stand on an entry to go down from.
            if (!Child->IsLeaf() && Child->Current == -1) Child->Current = 0;
            found = Child->Next();
        }
        if (!found) ++Current;
    }
    if (!found) Current = Count() - 1;
    return found;
}

bool DZobjIndexKey::Prior() {
    if (IsLeaf()) {
        --Current;
        if (Current < 0) {
            Current = -1;
            return false;
        }
        copyToCurrentKey(Current);
        return true;
    }
    bool found = false;
    if (Current < Count()) {
        while (!found && Current >= 0) {
            if (LoadChild(peek(Current).EntryLink)) {
                if (Child->Current == -1) Child->Current = Child->IsLeaf() ? Child->Count() : Child->Count() - 1;
                found = Child->Prior();
            }
            if (!found) --Current;
        }
    }
    if (!found) Current = 0;
    return found;
}

// A page counts as first or last only if every page above it does too. A leaf at its entry 0 under
// the root's entry 1 is therefore not first, and an index with a single entry answers 1 + 2 = 3.
// If the chain stops short of a leaf entry, key is left as it was.
int DZobjIndexKey::GetCurrent(DZobjIndexKeyData& key) {
    bool first = true;
    bool last = true;
    DZobjIndexKey* page = this;
    while (true) {
        page->AtFirst = first = first && page->Current == 0;
        page->AtLast = last = last && page->Current == page->Count() - 1;
        if (page->IsLeaf() || page->Child == nullptr) break;
        page = page->Child;
    }
    if (page->IsLeaf() && page->Current >= 0 && page->Current < page->Count()) key.Assign(&page->peek(page->Current));
    return (first ? chain_end::first : 0) + (last ? chain_end::last : 0);
}

bool DZobjIndexKey::LoadChild(std::int32_t pageNo) {
    if (IsLeaf()) return false;
    // A child that was split is dropped even when its own number is wanted, and so is read afresh.
    if (Child != nullptr && (Child->PageNo != pageNo || Child->WasSplit)) {
        // Callers stand on the entry of the wanted page. Writing the old child may split it and put
        // an entry into this page before that one, which then stands one further on.
        const std::int32_t wanted = Current;
        delete Child;
        // Example: entry 2 links to page 9, and the old child at entry 1 promotes a key while
        // being written. Page 9 then stands at entry 3, and Current follows it there. Current is
        // set from the saved value because PromoteKey changes it.
        const bool moved = (wanted < 0 || wanted >= Count() || peek(wanted).EntryLink != pageNo) && wanted + 1 >= 0 &&
                           wanted + 1 < Count() && peek(wanted + 1).EntryLink == pageNo;
        Current = moved ? wanted + 1 : wanted;
    }
    if (Child == nullptr) {
        // A page that is its own ancestor, or a chain deeper than any real tree: the pages of a
        // damaged file lead round in a circle.
        std::int32_t levels = 1;
        bool circle = false;
        // The count starts at 1 for the page about to be loaded, so 31 pages above it are accepted
        // and 32 are refused.
        for (const DZobjIndexKey* page = this; page != nullptr; page = page->Parent) {
            ++levels;
            circle = circle || page->PageNo == pageNo;
        }
        if (circle || levels > maxLevels) {
            DZobjIndexFile& file = *Owner->IndexFile;
            file.ReportError(engine_error::notAnIndex, subcode::none, file.Disk ? file.Disk->FileName : file.IndexName);
            return false;
        }
        Child = new DZobjIndexKey(Owner, pageNo, this);
    }
    return true;
}

std::int32_t DZobjIndexKey::IndexOfChild(std::int32_t pageNo) const {
    for (std::int32_t i = 0; i < Count(); ++i) {
        if (peek(i).EntryLink == pageNo) return i;
    }
    return -1;
}

// InsertEntry and DeleteEntry pass the work down to Child when there is one. With the link
// detached they act on the parent's own entries instead of coming back to this page. Needs a
// Parent.
template <typename Change>
void DZobjIndexKey::inParent(Change change) {
    DZobjIndexKey* parent = Parent;
    const std::int32_t keptCurrent = parent->Current;
    DZobjIndexKey* keptChild = parent->Child;
    parent->Child = nullptr;
    change(*parent);
    parent->Child = keptChild;
    parent->Current = std::min(keptCurrent, parent->Count() - 1);
}

void DZobjIndexKey::InsertEntry(const DZobjIndexKeyData& key, bool after) {
    if (Child != nullptr) {
        Child->InsertEntry(key, after);
        return;
    }
    // The clamp covers positions outside the list: a leaf of 3 entries left at Current 3 by a
    // search takes the new one at 3, and a page at -1 takes it at 0.
    const std::int32_t at = std::clamp(Current + (after ? 1 : 0), 0, Count());
    std::unique_ptr<DZobjIndexKeyData> copy = key.Clone();
    // An appended key becomes the highest of the page, and the parent's entry must carry it. If
    // that entry still said 30 after 40 was added, a search for 40 would pass this page by
    // whenever another entry follows it.
    if (Parent != nullptr && at == Count()) {
        DZobjIndexKeyData link;
        link.Assign(copy.get());
        link.EntryLink = PageNo;
        ReplaceInParent(link);
    }
    Insert(at, copy.release());
    Current = at;
    Dirty = true;
}

void DZobjIndexKey::DeleteEntry() {
    // Set before going down, so every page on the path is marked for writing, not just the leaf.
    Dirty = true;
    if (Child != nullptr) {
        Child->DeleteEntry();
        return;
    }
    if (Current < 0 || Current >= Count()) return;
    const bool wasLast = Current == Count() - 1;
    RemoveItem(Items(Current));
    Current = std::max(std::min(Current, Count() - 1), 0);
    // Only the loss of the last entry changes the page's highest key, so otherwise the parent's
    // entry still holds. A root that goes empty simply stays empty.
    if (!wasLast || Parent == nullptr) return;
    if (Count() == 0) {
        RemoveFromParent();
    } else {
        DZobjIndexKeyData link;
        link.Assign(&Entry(Count() - 1));
        link.EntryLink = PageNo;
        ReplaceInParent(link);
    }
}

void DZobjIndexKey::ReplaceInParent(const DZobjIndexKeyData& key) {
    const std::int32_t self = PageNo;
    inParent([&](DZobjIndexKey& parent) {
        const std::int32_t at = parent.IndexOfChild(self);
        // A page the parent does not link to is added as its last entry, and InsertEntry then
        // carries the new highest key further up.
        if (at < 0) {
            parent.Current = parent.Count() - 1;
            parent.InsertEntry(key, true);
            return;
        }
        // The key is replaced where it stands, so a parent with this one entry never goes empty
        // (and is never unhooked) on the way.
        DZobjIndexKeyData& entry = parent.Entry(at);
        entry.Assign(&key);
        parent.Dirty = true;
        // The climb goes on only while the changed entry is the last of its page; anywhere else
        // the highest key seen from above is the same.
        if (at == parent.Count() - 1 && parent.Parent != nullptr) {
            DZobjIndexKeyData link;
            link.Assign(&key);
            link.EntryLink = parent.PageNo;
            parent.ReplaceInParent(link);
        }
    });
}

void DZobjIndexKey::RemoveFromParent() {
    const std::int32_t self = PageNo;
    inParent([&](DZobjIndexKey& parent) {
        const std::int32_t at = parent.IndexOfChild(self);
        if (at < 0) return;
        parent.Current = at;
        // If this was the parent's only entry, DeleteEntry removes the parent from its own parent
        // in the same way, up to the root.
        parent.DeleteEntry();
    });
}

void DZobjIndexKey::PromoteKey(const DZobjIndexKeyData& key) {
    if (Parent == nullptr) {
        // GrowRoot has to set Parent, which is used right below. OwnsParent then makes this page's
        // destructor write and free the new root.
        Owner->GrowRoot(*this);
        OwnsParent = true;
    }
    DZobjIndexKey* parent = Parent;
    parent->Current = parent->IndexOfChild(PageNo);
    parent->Child = nullptr;
    // Inserting at this page's own index pushes its entry one further: from 2 to 3, with the new
    // key at 2. Current is raised by one to stay on this page.
    parent->Insert(std::max(parent->Current, 0), key.Clone().release());
    parent->Dirty = true;
    parent->Current += 1;
    parent->Child = this;
    WasSplit = true;
}
