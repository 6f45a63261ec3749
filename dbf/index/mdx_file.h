#pragma once
// The MDX index file (layout in mdx_format.h): DZobjMDXFile holds the header and the tag table,
// DZobjMDXTag one tag with its header block and tree. Opening or creating the file that bears the
// table's name sets the table's production-index flag.

#include "dbf/index/index_file.h"
#include "dbf/index/index_tag.h"

#include <cstdint>
#include <string>
#include <vector>

class DZobjMDXFile;

class DZobjMDXTag : public DZobjIndexTag {
public:
    // Header block -1: a new tag whose header block is allocated; otherwise the header is read.
    DZobjMDXTag(DZobjMDXFile* indexFile, std::int32_t headerBlock, const std::string& tagName);
    ~DZobjMDXTag() override;

    void AdjustKey(DZobjIndexKeyData& key, bool trim) override;
    bool InitTag(const std::string& tagName, const std::string& keyText, const std::string& forText, bool ascending,
                 bool unique) override;
    bool InsertKey(const DZobjIndexKeyData& key) override;
    bool ReadPage(std::int32_t pageNo, DZobjIndexKey& page) override;
    bool WritePage(DZobjIndexKey& page) override;
    bool ReadHeader() override;

    // Builds the whole tree from the table's records (status operations 1 and 2).
    void Build();
    // A tree of one empty leaf.
    void MakeEmptyRoot();
    // The key as the file stores it: KeyLength bytes.
    void StoredKey(const TdzVariant& key, std::uint8_t* out) const;
    // A page the tag allocates itself: it joins the tag's page chain. Answers its number and
    // stores the chain link (the page allocated before it) into the page image.
    std::int32_t AllocChainPage(std::uint8_t* image);
    // The header's geometry and key type are ones this engine can read pages with.
    bool HeaderFits() const;

    std::int32_t BlockBytes;
    std::int32_t FirstPage = 0;
    std::int32_t LastPage = 0;

protected:
    void PutHeader(std::uint8_t* header, std::int32_t root) override;

private:
    void writePieces(DZobjIndexKey& page);
    // A text key longer than the tag's keys is cut to their length.
    void cutToKeyLength(DZobjIndexKeyData& key) const;
    std::vector<std::uint8_t> zeroBlock() const { return std::vector<std::uint8_t>(BlockBytes, 0); }
};

class DZobjMDXFile : public DZobjIndexFile {
public:
    // Opens the file (or creates it, when asked), beside the owner table when the name has no
    // folder. Opened stays false when there is no file, or when its header or a tag header is not
    // one this engine reads (then HeaderError is set).
    DZobjMDXFile(DZO_dBaseFld* owner, const std::string& fileName, bool readWrite, bool shared, bool create,
                 bool overwrite);
    // Stamps the date, tag count and next free block into a changed header.
    ~DZobjMDXFile() override;

    // False, with nothing changed, for a name that does not fit the tag table (empty or above 12
    // characters), a key or FOR expression that does not fit the tag header, a new tag beyond the
    // 47th, or a key that cannot be evaluated; a tag of the same name is replaced only by a tag
    // that was built. Both are rebuilds (RebuildHold), refused while another program has the file open.
    bool AddTag(const std::string& tagName, const std::string& keyText, const std::string& forText, bool ascending,
                bool unique) override;
    // Whether the tag existed; the file shrinks to its header when no tag is left.
    bool DeleteTag(const std::string& tagName) override;
    std::int32_t AllocPage() override;
    std::int32_t ResetEnd() override;
    void WriteOut() override;
    // Block numbers here: block × 512 is the byte position.
    bool ReadPage(std::int32_t block, void* buffer, std::int32_t count) override {
        return ReadBlock(block, buffer, count);
    }
    void WritePage(std::int32_t block, const void* buffer, std::int32_t count) override {
        WriteBlock(block, buffer, count);
    }
    // Rewrites every tag compactly after the header area, which it writes last: a rebuild cut short
    // leaves a file without one.
    void Reindex() override;
    // Cuts the file to nothing; the header area waits in memory for the Reindex that follows.
    void DiscardForRebuild() override;
    // The file takes the table's new name, and its header the new base name.
    bool Rename(const std::string& newTableName) override;

    DZobjMDXTag* TagOf(std::int32_t index) const { return static_cast<DZobjMDXTag*>(TagAt(index)); }

    std::uint16_t BlockBytes = 0;
    std::uint16_t HeaderBytes = 0;
    std::uint16_t BlockUnits = 0;
    bool HeaderChanged = false;

private:
    // The date, tag count and next free block into a changed header.
    void stampChangedHeader(std::uint16_t tagCount);
    void createHeader();
    bool readTags();
    void rewriteTagTable();
    std::vector<std::uint8_t> readHeaderArea();
    void writeHeaderArea(const std::vector<std::uint8_t>& area);

    std::vector<std::uint8_t> discardedArea_;
};
