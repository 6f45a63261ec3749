#pragma once
// The NDX index file (layout in ndx_format.h): DZobjNDXFile holds exactly one DZobjNDXTag, named
// after the file's base name. The file keeps no FOR condition and no order flag: keys are always
// ascending.

#include "dbf/index/index_tag.h"
#include "dbf/index/single_tag_index_file.h"

#include <cstdint>
#include <string>

class DZobjNDXTag : public DZobjIndexTag {
public:
    // Header block -1: a new tag whose header block is allocated; otherwise the header is read.
    DZobjNDXTag(DZobjIndexFile* indexFile, std::int32_t headerBlock, const std::string& tagName);
    ~DZobjNDXTag() override;

    void AdjustKey(DZobjIndexKeyData& key, bool trim) override;
    bool InitTag(const std::string& tagName, const std::string& keyText, const std::string& forText, bool ascending,
                 bool unique) override;
    // Leaves the entries in the page's image; ReadEntry reads them from there.
    bool ReadPage(std::int32_t pageNo, DZobjIndexKey& page) override;
    void ReadEntry(const DZobjIndexKey& page, std::int32_t index, DZobjIndexKeyData& entry) const override;
    bool WritePage(DZobjIndexKey& page) override;
    bool ReadHeader() override;

    // Key type from the result type of the key expression; false when it cannot be evaluated.
    bool SettleKeyType(bool creating);
    // The key as the file stores it: KeyLength bytes.
    void StoredKey(const TdzVariant& key, std::uint8_t* out) const;
    // The header was read and is one this engine can use.
    bool HeaderValid = false;

protected:
    void PutHeader(std::uint8_t* header, std::int32_t root) override;

private:
    void setGeometry();
    void writePieces(DZobjIndexKey& page);
};

class DZobjNDXFile : public DZobjSingleTagFile<DZobjNDXTag> {
public:
    // Opens the file (or creates it, when asked), beside the owner table when the name has no
    // folder. Opened stays false when there is no file, or when its header is not an NDX header
    // (then HeaderError is set).
    DZobjNDXFile(DZO_dBaseFld* owner, const std::string& fileName, bool readWrite, bool shared, bool create,
                 bool overwrite);
    ~DZobjNDXFile() override;

    std::int32_t AllocPage() override;
    std::int32_t ResetEnd() override;
    // Block numbers here: block × 512 is the byte position.
    bool ReadPage(std::int32_t block, void* buffer, std::int32_t count) override {
        return ReadBlock(block, buffer, count);
    }
    void WritePage(std::int32_t block, const void* buffer, std::int32_t count) override {
        WriteBlock(block, buffer, count);
    }
    void Reindex() override;
    void Zap() override;
};
