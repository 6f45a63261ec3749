// The services of TDozidorDataSet that stand on the handler's index files and whole-table work:
// the index file list and the master tag, index creation and information, master/detail ranges,
// locating and looking up records, copying records and structures, and packing.
#include "dbf/base/engine_errors.h"
#include "dbf/base/float_text.h"
#include "dbf/base/name_list.h"
#include "dbf/base/text_helpers.h"
#include "dbf/dataset/dozidor_data_set.h"
#include "dbf/expr/exp_handler.h"
#include "dbf/index/index_file.h"
#include "dbf/index/index_tag.h"
#include "platform/data/data_error.h"
#include "platform/data/data_field.h"
#include "platform/disk_file.h"
#include "platform/path_resolver.h"

#include <strings.h>

#include <cstring>

namespace {

// The names of a ";"-separated list, blanks around each removed.
std::vector<std::string> splitNames(const std::string& list) {
    std::vector<std::string> names;
    std::string name;
    for (std::int32_t position = 1; position <= static_cast<std::int32_t>(list.size());) {
        NextListItem(list, position, name);
        if (!name.empty()) names.push_back(name);
    }
    return names;
}

bool hasFolder(const std::string& name) { return name.find_first_of("/\\") != std::string::npos; }

// The leading part of a key expression over the first n of its fields: leading "(" dropped, cut
// before the n-th "+" or "-" that stands outside quotes, brackets and parentheses.
std::string leadingKeyPart(std::string expression, std::size_t n) {
    expression.erase(0, expression.find_first_not_of('('));
    std::size_t operators = 0;
    int depth = 0;
    char closing = 0;
    for (std::size_t at = 0; at < expression.size(); ++at) {
        const char c = expression[at];
        if (closing) {
            if (c == closing) closing = 0;
        } else if (c == '"' || c == '\'') {
            closing = c;
        } else if (c == '[') {
            closing = ']';
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if ((c == '+' || c == '-') && depth == 0 && ++operators == n) {
            return expression.substr(0, at);
        }
    }
    return expression;
}

// A master field's value as the field layer stores it from a text.
std::optional<std::string> storedText(TField& field) {
    if (field.IsNull()) return std::nullopt;
    switch (field.DataType()) {
        case ftDate: {
            int year = 0, month = 0, day = 0;
            DecodeDate(field.AsDateTime(), year, month, day);
            char text[16];
            std::snprintf(text, sizeof text, "%04d%02d%02d", year, month, day);
            return std::string(text);
        }
        case ftBoolean: return std::string(field.AsBoolean() ? "T" : "F");
        default: return field.AsString();
    }
}

// The master tag's range and the handler's search options as a Locate or Lookup found them,
// given back at its end: choosing another order meanwhile clears the range.
class KeptSearchState {
public:
    explicit KeptSearchState(DZO_dBHandler& handler)
        : handler_(handler), tag_(handler.MasterTag), options_(handler.SearchOptions) {
        if (tag_ == nullptr) return;
        low_.Assign(&tag_->RangeLow);
        high_.Assign(&tag_->RangeHigh);
        prefix_ = tag_->RangeHighPrefix;
        lowInclusive_ = tag_->LowInclusive;
        highEqualChecksLow_ = tag_->HighEqualChecksLow;
    }
    ~KeptSearchState() {
        handler_.SearchOptions = options_;
        if (tag_ == nullptr || !limits()) return;
        tag_->RangeLow.Assign(&low_);
        tag_->RangeHigh.Assign(&high_);
        tag_->RangeHighPrefix = prefix_;
        tag_->LowInclusive = lowInclusive_;
        tag_->HighEqualChecksLow = highEqualChecksLow_;
    }
    KeptSearchState(const KeptSearchState&) = delete;
    KeptSearchState& operator=(const KeptSearchState&) = delete;

    // A key range (of the data set's own or of its master) limits the records the cursor reaches.
    bool limits() const { return tag_ != nullptr && !(low_.IsEmpty() && high_.IsEmpty()); }

private:
    DZO_dBHandler& handler_;
    DZobjIndexTag* tag_;
    std::uint16_t options_;
    DZobjIndexKeyData low_;
    DZobjIndexKeyData high_;
    std::int32_t prefix_ = -1;
    bool lowInclusive_ = false;
    bool highEqualChecksLow_ = false;
};

}  // namespace

std::string TDozidorDataSet::ToOem(const std::string& text) {
    std::string converted = text;
    Translate(text.c_str(), converted.data(), true);
    return converted;
}

// ---- index files and the master tag ----

void TDozidorDataSet::OpenIndexFile(const std::string& name, bool ignoreAlreadyOpen) {
    const std::string path = AddDefaultExt(hasFolder(name) ? name : DatabaseFolder() + name, ".NDX");
    const std::string found = platform::resolvePath(path);
    if (!platform::fileExists(found)) DatabaseError(formatEngineText(engine_text::cannotFindFile, {found}));
    const std::int32_t result = handler_->OpenIndexFile(path);
    if (result == -1) {
        if (!ignoreAlreadyOpen) DatabaseError(formatEngineText(engine_text::indexFileAlreadyOpen, {found}));
    } else if (result != 0) {
        DatabaseError(formatEngineText(engine_text::errorGetting, {found}));
    }
}

void TDozidorDataSet::ReturnToShownRecord() {
    TRecordBuffer shown = ActiveBuffer();
    RestoreRecordBuffer();
    if (shown && !IsEmpty() && GetBookmarkFlag(shown) == bfCurrent) handler_->ReadRecord(RecordNumberOf(shown));
}

void TDozidorDataSet::ChooseMasterTag(const std::string& tagName, bool keepPosition) {
    handler_->SetMasterTag(tagName, keepPosition);
    handler_->SetReadAhead(false);
}

void TDozidorDataSet::ChooseIndexNameOrNaturalOrder(bool keepPosition) {
    // The index list changed under the tag: the records come in natural order rather than not at all.
    if (!indexName_.empty() && !handler_->HasTag(indexName_)) indexName_.clear();
    ChooseMasterTag(indexName_, keepPosition);
}

void TDozidorDataSet::IndexFilesChanged() {
    const bool wasOpen = Active();
    if (!wasOpen) {
        try {
            Open();
        } catch (const std::exception&) {
            return;
        }
    }
    const auto restore = [&] {
        if (!wasOpen) Close();
    };
    try {
        handler_->CloseIndexes();
        if (indexFiles_.empty()) indexName_.clear();
        for (const std::string& name : indexFiles_) OpenIndexFile(name, false);
        if (wasOpen) {
            ChooseIndexNameOrNaturalOrder(true);
            ReturnToShownRecord();
        }
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

void TDozidorDataSet::SetIndexFiles(const std::vector<std::string>& names) {
    indexDefs_.Updated = false;
    indexDefs_.Clear();
    indexFiles_ = names;
    IndexFilesChanged();
    if (handler_ && !indexFiles_.empty()) UpdateIndexDefs();
}

void TDozidorDataSet::OpenIndexFiles(const std::string& list, const std::string& tag) {
    CheckBrowseMode();
    indexDefs_.Updated = false;
    SetIndexFiles(QuotedNameList(list));
    SetIndexName(tag);
}

void TDozidorDataSet::SetIndexName(const std::string& name) {
    indexName_ = name;
    if (!handler_) return;
    ChooseMasterTag(indexName_, true);
    ReturnToShownRecord();
    ApplyMasterRange();
    if (!(handler_->AtBOF && handler_->AtEOF)) {
        try {
            Resync(false, false);
        } catch (const std::exception&) {
        }
    }
    DoAfterScroll();
}

void TDozidorDataSet::UpdateIndexDefs() {
    if (!handler_) return;
    updatingIndexDefs_ = true;
    indexDefs_.Clear();
    const std::int32_t count = IndexTagCount();
    for (std::int32_t n = 1; n <= count; ++n) {
        const std::string key = IndexTagKey(n);
        if (key.find('(') != std::string::npos) {
            indexDefs_.Add(IndexTagName(n), key, ixExpression);
            continue;
        }
        std::string fields;
        for (char c : key) {
            if (c == ' ') continue;
            fields += c == '+' || c == '-' ? ';' : c;
        }
        indexDefs_.Add(IndexTagName(n), fields, 0);
    }
    indexDefs_.Updated = true;
    updatingIndexDefs_ = false;
}

void TDozidorDataSet::CreateIndex(const std::string& indexFile, const std::string& tag, const std::string& keyExpr,
                                  const std::string& forExpr, std::uint8_t uniqueness, std::uint8_t sortOrder) {
    CheckBrowseMode();
    indexDefs_.Updated = false;
    busyState_ = 1;
    DisableControls();
    const auto finish = [&] {
        busyState_ = 0;
        EnableControls();
        First();
    };
    try {
        const std::string path = hasFolder(indexFile) ? indexFile : DatabaseFolder() + indexFile;
        handler_->CreateIndex(path, tag, keyExpr, forExpr, uniqueness, sortOrder);
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

// ---- index information ----

std::int32_t TDozidorDataSet::IndexTagCount() {
    CheckActive();
    std::int32_t count = 0;
    for (const auto& file : handler_->IndexFiles)
        if (file) count += file->TagCount();
    return count;
}

std::string TDozidorDataSet::IndexTagName(std::int32_t n) {
    CheckActive();
    const DZobjIndexTag* tag = handler_->TagByNumber(n);
    return tag ? tag->TagName : std::string();
}

std::string TDozidorDataSet::IndexTagKey(std::int32_t n) {
    CheckActive();
    const DZobjIndexTag* tag = handler_->TagByNumber(n);
    return tag ? tag->KeyExpr : std::string();
}

std::string TDozidorDataSet::IndexTagFilter(std::int32_t n) {
    CheckActive();
    const DZobjIndexTag* tag = handler_->TagByNumber(n);
    return tag ? tag->ForExpr : std::string();
}

std::string TDozidorDataSet::CurrentTagName() {
    CheckActive();
    return handler_->MasterTag ? handler_->MasterTag->TagName : std::string();
}

std::int32_t TDozidorDataSet::FindTagForKey(const std::string& keyFields) {
    const std::int32_t count = IndexTagCount();
    for (std::int32_t n = 1; n <= count; ++n) {
        const DZobjIndexTag* tag = handler_->TagByNumber(n);
        if (tag->ForExpr.empty() && strcasecmp(tag->KeyExpr.c_str(), keyFields.c_str()) == 0) return n;
    }
    return 0;
}

// ---- master/detail ----

void TDozidorDataSet::MasterChanged() {
    TDataSet* master = masterLink_.DataSet();
    if (!master || !master->Active() || master->IsEmpty()) return;
    CheckBrowseMode();
    const std::string key = BuildMasterKey();
    SetKeyRangeEx(key, key, 1, 1, 1);
}

void TDozidorDataSet::MasterDisabled() { SetKeyRange("", ""); }

void TDozidorDataSet::ApplyMasterRange() {
    TDataSet* master = masterLink_.DataSet();
    if (!handler_ || !master || !master->Active() || master->IsEmpty()) return;
    const std::string key = ToOem(BuildMasterKey());
    handler_->SetRange(key, key, true, true, true);
}

std::string TDozidorDataSet::BuildMasterKey() {
    DZobjIndexTag* tag = handler_->MasterTag;
    if (!tag) DatabaseError(formatEngineText(engine_text::masterDetailNoIndex, {tableName_}));
    if (masterLink_.DataSet()->State() == dsInsert) return std::string(1, '\x01');
    const std::vector<std::string> masterNames = splitNames(MasterFields());
    std::vector<std::optional<std::string>> values;
    for (const std::string& name : masterNames) values.push_back(storedText(masterLink_.DataSet()->FieldByName(name)));
    const std::vector<std::string> detailNames = splitNames(tag->KeyHandler ? tag->KeyHandler->NamesOfKind(17) : "");
    if (detailNames.size() < masterNames.size())
        DatabaseError(formatEngineText(engine_text::masterDetailFieldMismatch, {tableName_}));

    std::string detailList;
    for (std::size_t i = 0; i < masterNames.size(); ++i) detailList += (i ? ";" : "") + detailNames[i];
    std::vector<std::uint8_t> scratch(recordSize_ + 1u, ' ');
    handler_->FillFromVariant(scratch.data(), detailList, values);
    const std::string expression =
        detailNames.size() > masterNames.size() ? leadingKeyPart(tag->KeyExpr, masterNames.size()) : tag->KeyExpr;
    handler_->RecordBuffer = scratch.data();
    std::string key;
    try {
        TdzExpHandler part(handler_->ExpressionLink.get(), expression);
        TdzExpValue value;
        part.EvaluateRaw(value);
        key = part.ResultType() == exp_type::text ? value.text : floatToText(value.number);
    } catch (...) {
        handler_->RecordBuffer = handler_->OwnRecordBuffer;
        throw;
    }
    handler_->RecordBuffer = handler_->OwnRecordBuffer;
    return key;
}

// ---- locating ----

bool TDozidorDataSet::Locate(const std::string& keyFields, const Variant& keyValues, TLocateOptions options) {
    CheckActive();
    if (handler_->RecordCount == 0 || RecNo() == 0) return false;
    CheckBrowseMode();
    RestoreRecordBuffer();
    const std::string rememberedTag = CurrentTagName();
    const KeptSearchState kept(*handler_);
    std::string key = ToOem(VarToStr(keyValues));
    const bool partial = (options & loPartialKey) != 0;
    const std::int32_t tagNumber = (options & loCaseInsensitive) ? 0 : FindTagForKey(keyFields);
    DZobjIndexTag* tag = tagNumber != 0 ? handler_->TagByNumber(tagNumber) : nullptr;
    // Another order would reach records outside the range: the search walks the range instead.
    if (tag != handler_->MasterTag && kept.limits()) tag = nullptr;
    if (tag == nullptr) {
        handler_->SearchOptions =
            search_options::anchored | (partial ? search_options::wildcards : search_options::wholeField);
        if (partial) key += '*';
        if (options & loCaseInsensitive) handler_->SearchOptions |= search_options::caseBlind;
        if (kept.limits()) handler_->SearchOptions |= search_options::keepOrder;
        std::uint16_t field = static_cast<std::uint16_t>(handler_->FieldNumber(keyFields));
        std::int32_t record = 0;
        return SearchRecord(key, field, record, 0) != 0;
    }
    // Choosing the order again would apply a master's range anew and move to its first record.
    const bool otherOrder = tag != handler_->MasterTag;
    if (otherOrder) SelectTag(tag->TagName);
    DoBeforeScroll();
    CursorPosChanged();
    handler_->ExactMatch = !partial;
    handler_->SoftSeek = false;
    const std::int32_t remembered = handler_->CurrentRecNo;
    bool found = false;
    try {
        found = handler_->Seek(key);
        if (found) {
            afterLast_ = beforeFirst_ = false;
            Resync(true, true);
            DoAfterScroll();
        } else {
            handler_->ReadRecord(remembered);
        }
    } catch (...) {
        if (otherOrder) SelectTag(rememberedTag);
        throw;
    }
    if (otherOrder) SelectTag(rememberedTag);
    return found;
}

Variant TDozidorDataSet::Lookup(const std::string& keyFields, const Variant& keyValues,
                                const std::string& resultFields) {
    if (!handler_ || handler_->RecordCount == 0 || RecNo() == 0) return {};
    RestoreRecordBuffer();
    const std::int32_t remembered = handler_->CurrentRecNo;
    const std::string rememberedTag = CurrentTagName();
    const KeptSearchState kept(*handler_);
    const std::string key = VarIsNull(keyValues) ? std::string() : ToOem(VarToStr(keyValues));
    Variant result;
    const auto answer = [&] {
        std::string text = handler_->DisplayTextByName(resultFields);
        Translate(text.c_str(), text.data(), false);
        result = text;
    };
    const std::int32_t tagNumber = FindTagForKey(keyFields);
    try {
        if (tagNumber != 0) {
            ChooseMasterTag(handler_->TagByNumber(tagNumber)->TagName, true);
            handler_->ExactMatch = false;
            handler_->SoftSeek = false;
            if (handler_->Seek(key)) answer();
            ChooseMasterTag(rememberedTag, true);
        } else {
            handler_->SearchOptions = search_options::anchored | search_options::wildcards;
            std::uint16_t field = static_cast<std::uint16_t>(handler_->FieldNumber(keyFields));
            std::int32_t record = 0;
            if (handler_->SearchRecords(key, field, record, 0) != 0) answer();
        }
    } catch (...) {
        ChooseMasterTag(rememberedTag, true);
        handler_->ReadRecord(remembered);
        throw;
    }
    handler_->ReadRecord(remembered);
    return result;
}

std::uint16_t TDozidorDataSet::SearchRecord(const std::string& value, std::uint16_t& fieldNumber, std::int32_t& recNo,
                                            std::int32_t limit) {
    CheckBrowseMode();
    DisableControls();
    std::uint16_t found = 0;
    try {
        DoBeforeScroll();
        RestoreRecordBuffer();
        found = handler_->SearchRecords(value, fieldNumber, recNo, limit);
        if (found) {
            beforeFirst_ = afterLast_ = false;
            Resync(true, true);
            DoAfterScroll();
        }
    } catch (...) {
        EnableControls();
        throw;
    }
    EnableControls();
    return found;
}

// ---- copies and packing ----

void TDozidorDataSet::CopyRecordTo(TDozidorDataSet& target) {
    CheckBrowseMode();
    if (!target.handler_) DatabaseError(data_error::closedDataSet);
    {
        RecordBufferLoan loan(*this, ActiveBuffer());
        handler_->CopyRecordTo(*target.handler_);
        target.handler_->UnlockRegion();
    }
    Refresh();
}

void TDozidorDataSet::CopyStructure(const std::string& fileName, const std::string& key) {
    CheckActive();
    handler_->CopyStructure(fileName);
    DZO_dBHandler copy(fileName, "", true, false);
    if (!key.empty()) copy.ChangeKey(key);
}

void TDozidorDataSet::Pack() {
    CheckBrowseMode();
    handler_->AllowReadAhead(false);
    handler_->Pack();
    First();
}
