#pragma once
// Table builders: each writes a new, empty table file from a list of field definitions, and the empty
// memo file of its kind when a memo field is among them.

#include "dbf/base/collection.h"
#include "dbf/base/disk_file.h"
#include "dbf/table/table_format.h"

#include <cstdint>
#include <memory>
#include <string>

// Makes tables with dBASE III memo files (version 0x83).
class DZO_DBFBuild : public TdzCollection<FieldDescriptor> {
public:
    explicit DZO_DBFBuild(const std::string& fileName);
    // A builder freed before CreateTable still creates its table.
    virtual ~DZO_DBFBuild() noexcept(false);

    virtual void CreateTable();
    // Refuses (1001) a length or decimals that do not fit in a byte after the C split, and a field that
    // would take the record or header length past 65535. An empty name adds nothing.
    virtual void AddField(const std::string& name, char type, std::int32_t length, std::int32_t decimals);
    virtual void WriteTableHeader();
    virtual void CreateMemoFile();

    std::uint8_t PlainVersion = table_format::versionPlain;
    std::uint8_t MemoVersion = table_format::versionDb3Memo;
    std::unique_ptr<DZO_DiskFile> TableFile;
    std::unique_ptr<DZO_DiskFile> MemoFile;
    table_format::HeaderImage BuildHeader{};
    std::string BuildFileName;
    bool MemoFieldAdded = false;
    std::int32_t BuildRecordLength = 1;
    std::string BuildBaseName;

protected:
    // The destructors of every builder kind call this, while their own CreateMemoFile still applies.
    void CreateIfNotCreated();
    // Creates the memo file anew and writes its whole first image.
    void WriteMemoImage(const std::uint8_t* image, std::int32_t size);
};

// Makes tables with dBASE IV memo files (version 0x8B).
class DZO_DB4Build : public DZO_DBFBuild {
public:
    explicit DZO_DB4Build(const std::string& fileName);
    ~DZO_DB4Build() noexcept(false) override;
    void CreateMemoFile() override;
};

// Makes tables with FoxPro memo files (version 0xF5).
class DZO_DBFoxBuild : public DZO_DBFBuild {
public:
    explicit DZO_DBFoxBuild(const std::string& fileName);
    ~DZO_DBFoxBuild() noexcept(false) override;
    void CreateMemoFile() override;
};
