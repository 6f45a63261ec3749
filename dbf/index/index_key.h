#pragma once
// The pages of an index tree in memory: DZobjIndexKeyData is one entry, DZobjIndexKey one page of
// entries on the chain from the root down to the current leaf.
//
// A tag holds one chain at a time: each page owns the page below it on the current path (Child).
// Freeing a page frees its child first, then writes the page when it changed (the format may split
// it and promote keys into its parent, growing a new root above the old one), so a subtree is
// always written bottom-up.

#include "dbf/base/collection.h"
#include "dbf/base/variant.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class DZobjIndexTag;

// One entry: the key value, and the child page (interior) or record number (leaf) it leads to.
class DZobjIndexKeyData : public TdzVariant {
public:
    explicit DZobjIndexKeyData(std::uint16_t capacity = 0) : TdzVariant(capacity) {}

    using TdzVariant::Assign;
    // Value, AuxRecNo and EntryLink; false (and cleared) without a source.
    bool Assign(const DZobjIndexKeyData* source);
    std::unique_ptr<DZobjIndexKeyData> Clone() const;

    // The record number of an interior entry in formats that keep one there, or of equal keys ordered
    // by record number; 0 elsewhere.
    std::int32_t AuxRecNo = 0;
    // Interior entry: its child page; leaf entry: its record number.
    std::int32_t EntryLink = 0;
};

namespace page_kind {
inline constexpr std::uint8_t splitting = 0;  // while the page is being split
inline constexpr std::uint8_t newRoot = 1;    // an interior root made by growing the tree, not yet written
inline constexpr std::uint8_t interior = 2;
inline constexpr std::uint8_t leaf = 3;
}  // namespace page_kind

// Flags of DZobjIndexKey::GetCurrent.
namespace chain_end {
inline constexpr int first = 1;
inline constexpr int last = 2;
}  // namespace chain_end

class DZobjIndexKey : public TdzCollection<DZobjIndexKeyData> {
    using Entries = TdzCollection<DZobjIndexKeyData>;

public:
    // Reads the page when its number is above 0.
    DZobjIndexKey(DZobjIndexTag* owner, std::int32_t pageNo, DZobjIndexKey* parent);
    // Writing a changed page may fail; the failure passes out of the destructor.
    ~DZobjIndexKey() noexcept(false);
    DZobjIndexKey(const DZobjIndexKey&) = delete;
    DZobjIndexKey& operator=(const DZobjIndexKey&) = delete;

    void ReadPage();
    void WritePage();
    // The file holds the page as this object read it, unchanged by this program or another one
    // since; false for a page this object did not read.
    bool StillInFile() const;

    // Searches for the key from this page down. recNo anyRecord: any record; afterEqualKeys: behind
    // every entry equal to the key; else that very record. Answers 0 on the entry, -1 on the first greater
    // entry, 1 past every entry.
    int FindKey(std::int32_t recNo, const DZobjIndexKeyData& key, int prefixResult);

    // Moves along the chain; on success the leaf entry is copied into the tag's CurrentKey.
    bool First();
    bool Last();
    bool Next();
    bool Prior();
    bool CurrentEntry();
    // Copies the current leaf entry into key; chain_end flags of where it stands in the index.
    int GetCurrent(DZobjIndexKeyData& key);

    // Makes the page the Child (interior pages only); whether a Child exists. A page already on the
    // chain above, or a chain deeper than maxLevels, is reported as error 2112.
    bool LoadChild(std::int32_t pageNo);
    // First entry linking to the page, or -1.
    std::int32_t IndexOfChild(std::int32_t pageNo) const;

    // Change the current leaf, reached through the Child links.
    void InsertEntry(const DZobjIndexKeyData& key, bool after);
    void DeleteEntry();
    // Keep the parent's entry for this page right.
    void ReplaceInParent(const DZobjIndexKeyData& key);
    void RemoveFromParent();
    // For a format's page writer that has written one piece of this overflowing page elsewhere: the
    // key, linking to that piece, goes into the parent just before this page's own entry.
    void PromoteKey(const DZobjIndexKeyData& key);

    bool IsLeaf() const { return Kind == page_kind::leaf; }

    // A format whose tag reads one entry at a time (DZobjIndexTag::ReadEntry) leaves the entries of
    // a page it read in Image: a search or a move looks at a few of them, and only a change, a write
    // or a walk over the list makes them all into objects.
    void KeepImage(std::int32_t count);
    static constexpr std::size_t imageBytes = 512;
    std::array<std::uint8_t, imageBytes> Image;

    // The list of entries, made from the image first while they are still in it.
    std::int32_t Count() const { return imageCount_ >= 0 ? imageCount_ : Entries::Count(); }
    DZobjIndexKeyData* Items(std::int32_t index) const {
        decodeAll();
        return Entries::Items(index);
    }
    DZobjIndexKeyData& Entry(std::int32_t index) const { return *Items(index); }
    void Add(DZobjIndexKeyData* item) {
        decodeAll();
        Entries::Add(item);
    }
    void Insert(std::int32_t index, DZobjIndexKeyData* item) {
        decodeAll();
        Entries::Insert(index, item);
    }
    void RemoveItem(DZobjIndexKeyData* item) {
        decodeAll();
        Entries::RemoveItem(item);
    }
    void FreeAll();
    auto begin() const {
        decodeAll();
        return Entries::begin();
    }
    auto end() const {
        decodeAll();
        return Entries::end();
    }

    static constexpr std::int32_t anyRecord = -1;
    static constexpr std::int32_t afterEqualKeys = 2147483647;
    // No tree of 512-byte pages has more levels.
    static constexpr std::int32_t maxLevels = 32;

    std::int32_t PageNo;
    std::int32_t LeftPage = -1;
    std::int32_t RightPage = -1;
    DZobjIndexKey* Parent;
    DZobjIndexKey* Child = nullptr;
    DZobjIndexTag* Owner;
    std::uint8_t Kind = page_kind::leaf;
    std::int32_t Current = -1;
    bool Dirty = false;
    bool OwnsParent = false;
    bool WasSplit = false;
    bool AtFirst = false;
    bool AtLast = false;

private:
    // The entry as the page holds it, read from the image into a value of this page while the
    // entries are still there: valid until the next one is read.
    const DZobjIndexKeyData& peek(std::int32_t index) const;
    void decodeAll() const;
    void copyToCurrentKey(std::int32_t index);
    // Runs the change on the parent with its Child link detached and its Current kept.
    template <typename Change>
    void inParent(Change change);

    // Entries still in Image, or -1 once they are objects.
    mutable std::int32_t imageCount_ = -1;
    // Where the page was read and its bytes as read; position -1: not read from the file.
    std::int32_t readPosition_ = -1;
    std::vector<std::uint8_t> readBytes_;
    mutable DZobjIndexKeyData peeked_;
};
