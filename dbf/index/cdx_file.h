#pragma once
// The CDX compound index file (layout in cdx_format.h): DZobjCDXFile holds any number of
// DZobjCDXTag tags of one table and the directory of their names, itself a tag of the same kind.
// Keys are always stored ascending; a descending tag walks them backwards.

#include "dbf/index/index_file.h"
#include "dbf/index/index_tag.h"

#include <cstdint>
#include <memory>
#include <string>

// The collation (cdx_format::collationMachine or collationGeneral) that the next tag added to a CDX
// file receives; every opening or creation of a CDX file sets it to MACHINE.
extern std::uint8_t NewTagCollation;

class DZobjCDXTag : public DZobjIndexTag {
public:
    // Header offset -1: a new tag that takes two pages for its header; otherwise the header is read
    // and HeaderValid tells whether it can be used. The name is upper-cased.
    DZobjCDXTag(DZobjIndexFile* indexFile, const std::string& tagName, std::int32_t headerOffset);
    ~DZobjCDXTag() override;

    void AdjustKey(DZobjIndexKeyData& key, bool trim) override;
    bool InitTag(const std::string& tagName, const std::string& keyText, const std::string& forText, bool ascending,
                 bool unique) override;
    bool InsertKey(const DZobjIndexKeyData& key) override;
    bool ReadPage(std::int32_t offset, DZobjIndexKey& page) override;
    bool WritePage(DZobjIndexKey& page) override;
    bool ReadHeader() override;

    // Fills the tag from the table's records and writes its header (cdx_build.cpp).
    void Build();
    // A new page becomes the root: an empty leaf.
    void WriteEmptyRoot();

    bool IsDirectory() const;
    // Keys of this tag are GENERAL collation keys.
    bool HasGeneralKeys() const;
    // The bytes of a key in its stored form (a key that AdjustKey made).
    std::string StoredKey(const TdzVariant& key) const;
    // The largest record number a leaf written now may have to hold.
    std::uint32_t LargestRecord() const;

    std::uint8_t Options = 0x60;
    std::uint8_t Collation = 0;
    std::int32_t ChangeCount = 0;
    bool HeaderValid = false;

protected:
    void PutHeader(std::uint8_t* header, std::int32_t root) override;

private:
    void setGeometry();
    void writeLeaf(DZobjIndexKey& page);
    void writeInterior(DZobjIndexKey& page);
    // The first part of a page that splits (packed in node, up to entry lastOfPart) goes to a new
    // page left of it; its last key goes up to the parent.
    void splitOff(DZobjIndexKey& page, std::int32_t lastOfPart, std::uint8_t* node);
};

class DZobjCDXFile : public DZobjIndexFile {
public:
    // Opens the file, or creates it with an empty directory when asked; beside the owner table when
    // the name has no folder. Opened stays false without a file or with an invalid tag header (then
    // HeaderError is set). Opening or creating the table's own CDX marks the table's production index.
    DZobjCDXFile(DZO_dBaseFld* owner, const std::string& fileName, bool readWrite, bool shared, bool create,
                 bool overwrite);
    ~DZobjCDXFile() override;

    // Replaces the tag of that name or adds a new one, and builds it from the table. Both are
    // rebuilds (RebuildHold), refused while another program has the file open.
    bool AddTag(const std::string& tagName, const std::string& keyText, const std::string& forText, bool ascending,
                bool unique) override;
    bool DeleteTag(const std::string& tagName) override;
    std::int32_t AllocPage() override;
    std::int32_t ResetEnd() override;
    // Rewrites the whole file compactly: the directory, then every tag built afresh. The
    // directory's header names no root until the end: a rebuild cut short is refused on opening.
    void Reindex() override;
    // Cuts the file to its directory's header, which names no root.
    void DiscardForRebuild() override;
    bool RecordChanged(std::int32_t recordNumber, bool appended) override;
    // Whether another user changed the file since this one last wrote its change counter.
    bool ChangedByOther() override;

    std::unique_ptr<DZobjCDXTag> TagDirectory;

private:
    void loadDirectory();
    void createDirectory();
    // The tag of that name, or none.
    DZobjCDXTag* tagNamed(const std::string& name) const;
    // The name as the directory holds it: upper case, at most its key length.
    std::string directoryName(const std::string& name) const;
    void removeDirectoryEntry(const DZobjCDXTag& tag);
    // DiscardForRebuild under the caller's rebuild hold.
    void discardTags();
    void addDirectoryEntry(const DZobjCDXTag& tag);
};
