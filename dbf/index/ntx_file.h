#pragma once
// The NTX index file (layout in ntx_format.h): DZobjNTXFile holds exactly one DZobjNTXTag, named
// after the file's base name, and a change counter that every record write advances, so that other
// users can see that the index changed.
//
// In memory every key must stand in a leaf, so a page read from the file gets one more entry: an
// interior page one for its rightmost child (on the root a key above every key; elsewhere a copy of
// the parent's entry that bounds the page), and a leaf off the rightmost path of the tree a copy of
// the parent's entry that follows it (an interior key, which is a record). Writing leaves that last
// entry uncounted again.

#include "dbf/index/index_tag.h"
#include "dbf/index/single_tag_index_file.h"

#include <cstdint>
#include <string>

class DZobjNTXTag : public DZobjIndexTag {
public:
    // Header offset -1: a new tag whose header page is allocated; otherwise the header is read.
    DZobjNTXTag(DZobjIndexFile* indexFile, std::int32_t headerOffset, const std::string& tagName);
    ~DZobjNTXTag() override;

    void AdjustKey(DZobjIndexKeyData& key, bool trim) override;
    bool InitTag(const std::string& tagName, const std::string& keyText, const std::string& forText, bool ascending,
                 bool unique) override;
    bool ReadPage(std::int32_t pageNo, DZobjIndexKey& page) override;
    bool WritePage(DZobjIndexKey& page) override;
    bool ReadHeader() override;
    // STR without a width then takes the width its value carries, in every expression of the table.
    void MakeKeyExpression() override;

    // The key as the file stores it: KeyLength bytes.
    void StoredKey(const TdzVariant& key, std::uint8_t* out) const;

    std::int32_t KeyDecimals = 0;
    // The header was read and is one this engine can use.
    bool HeaderValid = false;

protected:
    void PutHeader(std::uint8_t* header, std::int32_t root) override;

private:
    bool settleKeyType();
    // Text keys without their trailing blanks, number and date keys as the stored bytes.
    void readItemKey(const std::uint8_t* item, DZobjIndexKeyData& key) const;
    void setGeometry();
    // The key and record that end the tree below the child, as the file holds it now.
    bool lastStoredKeyBelow(std::int32_t child, DZobjIndexKeyData& key);
    void writePieces(DZobjIndexKey& page);
};

class DZobjNTXFile : public DZobjSingleTagFile<DZobjNTXTag> {
public:
    // Opens the file (or creates it, when asked), beside the owner table when the name has no
    // folder. Opened stays false when there is no file, or when its header is not an NTX header
    // (then HeaderError is set).
    DZobjNTXFile(DZO_dBaseFld* owner, const std::string& fileName, bool readWrite, bool shared, bool create,
                 bool overwrite);
    ~DZobjNTXFile() override;

    std::int32_t AllocPage() override;
    std::int32_t ResetEnd() override;
    void Reindex() override;
    // Advances and writes the change counter before the keys change.
    bool RecordChanged(std::int32_t recordNumber, bool appended) override;
    // Whether another user wrote since the counter was last read or written.
    bool ChangedByOther() override;
    void Zap() override;

    std::int16_t ChangeCount = 1;

private:
    void writeEmptyPage(std::int32_t offset);
};
