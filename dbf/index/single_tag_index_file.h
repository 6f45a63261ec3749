#pragma once
// DZobjSingleTagFile: an index file of exactly one tag, named after the file's base name (NDX and
// NTX). It opens or creates the disk file, reads the one tag of an existing file and replaces it on
// AddTag; the format supplies the tag, the page addressing and Zap. Below it, the start of a single
// tag's tree, shared by the formats' InitTag and rebuilds.

#include "dbf/base/text_helpers.h"
#include "dbf/index/index_file.h"
#include "dbf/table/field_layer.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

template <class TagType>
class DZobjSingleTagFile : public DZobjIndexFile {
public:
    // A new tag in place of the old one, built from the table; answers its InitTag.
    bool AddTag(const std::string& tagName, const std::string& keyText, const std::string& forText, bool ascending,
                bool unique) override {
        Tags.FreeAll();
        NextPage = 0;
        auto* tag = new TagType(this, -1, tagName);
        Tags.Add(tag);
        return tag->InitTag(tagName, keyText, forText, ascending, unique);
    }
    // Empties the file to the header and one empty root.
    virtual void Zap() = 0;
    // Cuts the file to its header, which names no root until the build that follows has written
    // the tree.
    void DiscardForRebuild() override {
        TagType* tag = Tag();
        if (tag == nullptr) return;
        const RebuildHold hold(*this);
        if (!hold) return;
        tag->Release();
        tag->SetTreeLost(true);
        Disk->Truncate(tag->HeaderBytes());
        // The mark and the cut on the disk before the build writes pages where the old tree was.
        Disk->FlushFile();
        tag->SetTreeLost(false);
    }

    // The one tag, or none before AddTag.
    TagType* Tag() const { return static_cast<TagType*>(TagAt(0)); }

protected:
    using DZobjIndexFile::DZobjIndexFile;

    // Called by the format's constructor, whose page writers the tag reads with. Opened stays false
    // when there is no file, or when its header is not one the format reads (then HeaderError is set).
    void OpenSingleTag(DZO_dBaseFld* owner, const std::string& fileName, std::string_view extension, bool readWrite,
                       bool shared, bool create, bool overwrite) {
        Disk = OpenDisk(owner, fileName, extension, readWrite, shared, create, overwrite);
        if (!Disk) return;
        if (create && (overwrite || !Disk->ExistedAtCreate)) {
            // The tag comes with AddTag.
            NextPage = 0;
        } else {
            auto tag = std::make_unique<TagType>(this, 0, FileBaseName(IndexName));
            if (!tag->HeaderValid) {
                HeaderError = true;
                return;
            }
            Tags.Add(tag.release());
            ResetEnd();
        }
        Opened = true;
    }
};

// The tag's whole tree from its table through the format's bulk builder, then the header.
template <class Builder, class TagType>
void BuildSingleTag(TagType& tag) {
    DZO_dBaseFld* table = tag.Table();
    if (table == nullptr) return;
    Builder builder(*table, tag);
    builder.Build();
    // On the disk before the header that names their root, also through a power cut.
    tag.IndexFile->Disk->FlushFile();
    tag.HeaderDirty = true;
    tag.WriteHeader();
}

// The end of a single tag's InitTag, once its key type and geometry are settled: a header naming
// no root, then a zero page as the root when the table has no records, else the whole tree.
template <class Builder, std::int32_t PageBytes, class TagType>
void StartSingleTag(TagType& tag) {
    const std::array<std::uint8_t, PageBytes> zero{};
    tag.StoreHeader(0);
    if (tag.Table()->RecordCount == 0) {
        tag.RootPage = tag.IndexFile->AllocPage();
        tag.IndexFile->WritePage(tag.RootPage, zero.data(), PageBytes);
        tag.HeaderDirty = true;
        tag.WriteHeader();
    } else {
        tag.WriteOrLoseTree([&] { BuildSingleTag<Builder>(tag); });
    }
}
