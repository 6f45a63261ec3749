// The open-table handler's index files: opening a list of them, numbering their tags, choosing the
// master tag and creating a new index.
#include "dbf/base/engine_errors.h"
#include "dbf/base/name_list.h"
#include "dbf/base/text_helpers.h"
#include "dbf/handler/open_table_handler.h"
#include "dbf/handler/open_table_scopes.h"
#include "dbf/index/cdx_file.h"
#include "dbf/index/cdx_format.h"
#include "dbf/index/mdx_file.h"
#include "dbf/index/ndx_file.h"
#include "dbf/index/ntx_file.h"
#include "platform/file_error_code.h"

#include <string_view>

namespace {

constexpr std::size_t longestList = 259;
constexpr std::size_t longestSelectedTag = 16;
constexpr std::size_t longestCreatedTag = 31;
constexpr std::size_t longestExpression = 255;
constexpr std::string_view defaultIndexExtension = ".NDX";

std::string upperCased(std::string text) {
    UpperPChar(text.data(), text.size());
    return text;
}

std::string trimmed(std::string text) {
    TrimPChar(text);
    text.erase(0, text.find_first_not_of(' '));
    return text;
}

// The kind of index file a name stands for: its extension upper-cased, at most four characters.
std::string indexKind(std::string_view name) {
    const std::string_view bare = FileNameWithoutFolder(name);
    const std::size_t dot = bare.find_last_of('.');
    if (dot == std::string_view::npos) return std::string(defaultIndexExtension);
    return upperCased(std::string(bare.substr(dot, 4)));
}

// The index file object of the kind, or none for a name of no index kind.
std::unique_ptr<DZobjIndexFile> makeIndexFile(const std::string& kind, DZO_dBHandler* owner, const std::string& path,
                                              bool create) {
    const bool readWrite = owner->ReadWrite;
    const bool shared = owner->Shared;
    // A single-tag file is built anew; a new tag joins a multiple-tag file.
    if (kind == ".NDX") return std::make_unique<DZobjNDXFile>(owner, path, readWrite, shared, create, create);
    if (kind == ".NTX") return std::make_unique<DZobjNTXFile>(owner, path, readWrite, shared, create, create);
    if (kind == ".MDX") return std::make_unique<DZobjMDXFile>(owner, path, readWrite, shared, create, false);
    if (kind == ".CDX") return std::make_unique<DZobjCDXFile>(owner, path, readWrite, shared, create, false);
    return nullptr;
}

// Error 2112 for a file that exists but is no index of its kind, else 2; the code is answered when
// the error hook returns.
std::int32_t refuseIndexFile(DZO_dBHandler& handler, std::unique_ptr<DZobjIndexFile> file, const std::string& path) {
    const std::int32_t code =
        file && (file->HeaderError || file->Disk) ? engine_error::notAnIndex : platform::file_error::fileNotFound;
    file.reset();
    handler.RaiseError(code, subcode::none, path);
    return code;
}

bool needsTagName(const std::string& kind) { return kind == ".MDX" || kind == ".CDX"; }

// Names of an index list: blanks, commas and semicolons separate them outside double quotes.
std::vector<std::string> listNames(std::string list) {
    if (list.size() > longestList) list.resize(longestList);
    return QuotedNameList(list);
}

}  // namespace

std::int32_t DZO_dBHandler::OpenIndexList(const std::string& list, const std::string& tagName) {
    CloseIndexes();
    const std::vector<std::string> names = listNames(list);
    if (names.empty()) return 1;
    for (const std::string& name : names) {
        const std::int32_t result = OpenIndexFile(name);
        if (result != 0) return result;
    }
    SetMasterTag(tagName, true);
    return 0;
}

std::int32_t DZO_dBHandler::OpenIndexFile(const std::string& name) {
    if (name.empty()) return -1;
    const std::string path = IndexFileName(name);
    if (FindIndexFile(path) != 0) return -1;
    std::unique_ptr<DZobjIndexFile> file = makeIndexFile(indexKind(path), this, path, false);
    if (file && file->Opened) {
        file->SetLockProtocol(LockProtocol);
        AddIndexFile(std::move(file));
        return 0;
    }
    return refuseIndexFile(*this, std::move(file), path);
}

void DZO_dBHandler::CloseIndexes() {
    MasterTag = nullptr;
    for (auto& file : IndexFiles) file.reset();
}

std::int32_t DZO_dBHandler::AddIndexFile(std::unique_ptr<DZobjIndexFile> file) {
    for (std::size_t place = 0; place < IndexFiles.size(); ++place) {
        if (!IndexFiles[place]) {
            IndexFiles[place] = std::move(file);
            return static_cast<std::int32_t>(place) + 1;
        }
    }
    // Dropped quietly, the file would be left behind by every later write of the table.
    throw EDozidorError("Cannot open more than 63 index files: " + file->IndexName);
}

std::string DZO_dBHandler::IndexFileName(const std::string& name) const {
    const std::string withExtension = AddDefaultExt(name, defaultIndexExtension);
    std::string folder(FolderOfPath(withExtension));
    if (folder.empty()) folder = std::string(FolderOfPath(FileName));
    return folder + upperCased(std::string(FileNameWithoutFolder(withExtension)));
}

std::int32_t DZO_dBHandler::FindIndexFile(const std::string& path) const {
    for (std::int32_t place = indexPlaces; place >= 1; --place) {
        const auto& file = IndexFiles[static_cast<std::size_t>(place - 1)];
        if (file && file->IsNamed(path)) return place;
    }
    return 0;
}

DZobjIndexTag* DZO_dBHandler::TagByNumber(std::int32_t number) const {
    if (number <= 0) return nullptr;
    std::int32_t before = 0;
    for (const auto& file : IndexFiles) {
        if (!file) continue;
        if (number <= before + file->TagCount()) return file->TagAt(number - before - 1);
        before += file->TagCount();
    }
    return nullptr;
}

namespace {

// A tag name as SetMasterTag looks it up.
std::string selectedTagName(const std::string& tagName) {
    std::string wanted = upperCased(trimmed(tagName));
    if (wanted.size() > longestSelectedTag) wanted.resize(longestSelectedTag);
    return wanted;
}

}  // namespace

bool DZO_dBHandler::HasTag(const std::string& tagName) const { return findTag(selectedTagName(tagName)) != nullptr; }

std::int32_t DZO_dBHandler::SetMasterTag(const std::string& tagName, bool keepPosition) {
    if (tagName.empty()) {
        ClearRange();
        if (MasterTag != nullptr) MasterTag->Release();
        MasterTag = nullptr;
        SetReadAhead(true);
        if (!keepPosition) ReadRecord(positioning::first);
        return 0;
    }
    const std::string wanted = selectedTagName(tagName);
    for (std::int32_t place = 1; place <= indexPlaces; ++place) {
        const auto& file = IndexFiles[static_cast<std::size_t>(place - 1)];
        if (!file) continue;
        DZobjIndexTag* tag = file->FindTag(wanted);
        if (tag == nullptr) continue;
        // The order chosen again keeps its range: a view limited to some keys stays limited.
        if (tag != MasterTag) {
            ClearRange();
            if (MasterTag != nullptr) MasterTag->Release();
        }
        SetReadAhead(false);
        MasterTag = tag;
        MasterTag->Reload(reload_mode::currentRecord);
        ReadRecord(keepPosition ? CurrentRecNo : positioning::first);
        return place;
    }
    throw EDozidorError(formatEngineText(engine_text::cannotFindIndexTag, {tagName}));
}

std::int32_t DZO_dBHandler::CreateIndex(const std::string& fileName, const std::string& tagName,
                                        const std::string& keyExpr, const std::string& forExpr, std::uint8_t uniqueness,
                                        std::uint8_t sortOrder) {
    CloseIndexes();
    const ReadAheadScope readAhead(*this, true);
    // IndexFileName upper-cases the file's own name; folders keep their spelling.
    const std::string path = IndexFileName(trimmed(fileName));
    const std::string kind = indexKind(fileName);
    const std::string tag = tagName.size() <= longestCreatedTag ? tagName : std::string();
    const std::string key = keyExpr.substr(0, longestExpression);
    const std::string condition = forExpr.substr(0, longestExpression);

    // A refusal answers its code when the error hook returns, as OpenIndexFile does: 0 would
    // claim an index that was never built.
    if (needsTagName(kind) && tag.empty()) {
        RaiseError(engine_error::tagFieldEmpty, subcode::tagNameMissing, std::string(engine_text::tagFieldIsEmpty));
        return engine_error::tagFieldEmpty;
    }
    std::unique_ptr<DZobjIndexFile> file = makeIndexFile(kind, this, path, true);
    if (!file || !file->Opened) return refuseIndexFile(*this, std::move(file), path);
    const bool general = sortOrder == 7 || sortOrder == 8;
    file->GeneralCollation = general;
    if (kind == ".CDX") NewTagCollation = general ? cdx_format::collationGeneral : cdx_format::collationMachine;
    const std::uint8_t order = sortOrder == 7 ? 0 : sortOrder == 8 ? 1 : sortOrder;
    {
        const HeldTableMode building(*this, table_mode::plainReads);
        // Other programs may have appended since this one last looked.
        RefreshHeader();
        const std::string builtTag = needsTagName(kind) ? tag : FileBaseName(path);
        const bool built = file->AddTag(builtTag, key, condition, order == 0, uniqueness == 0);
        file->WriteOut();
        file.reset();
        // A tag the file cannot hold (its name, key or FOR condition, or one tag too many): the
        // file holds no index of it.
        if (!built) {
            RaiseError(engine_error::notAnIndex, subcode::none, path);
            return engine_error::notAnIndex;
        }
    }
    return 0;
}
