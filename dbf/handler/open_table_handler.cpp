// DZO_dBHandler (open_table_handler.h): positioning and skipping, key searches and ranges, the
// filter, the read-ahead buffer and the record events that keep the open indexes current; index
// files, maintenance and the sequential search are in the other open_table_*.cpp files.
#include "dbf/handler/open_table_handler.h"

#include "dbf/base/engine_errors.h"
#include "dbf/base/lock_protocol.h"
#include "dbf/base/text_helpers.h"
#include "dbf/expr/exp_value.h"
#include "dbf/handler/open_table_scopes.h"
#include "dbf/table/memo_file.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

// Releases the handler's index locks at the end of the scope, also when it is left by an error.
class IndexUnlock {
public:
    IndexUnlock(DZO_dBHandler& handler, bool active) : handler_(handler), active_(active) {}
    ~IndexUnlock() {
        if (active_) handler_.UnlockIndexes();
    }
    IndexUnlock(const IndexUnlock&) = delete;
    IndexUnlock& operator=(const IndexUnlock&) = delete;

private:
    DZO_dBHandler& handler_;
    bool active_;
};

bool usesClipLock(std::uint8_t protocol) { return protocol == static_cast<std::uint8_t>(TdzLokProtocol::ClipLock); }

// Search keys are made from texts; the tag's AdjustKey turns them into its key type.
constexpr std::uint16_t searchKeyCapacity = 256;

void makeSearchKey(const std::string& text, DZobjIndexKeyData& key) {
    key.SetString(text);
    key.EntryLink = DZobjIndexKey::anyRecord;
}

}  // namespace

DZO_dBHandler::DZO_dBHandler(const std::string& fileName, const std::string& password, bool readWrite, bool shared)
    : DZO_dBaseFld(fileName, password, readWrite, shared) {
    // The table reported its opening while it was being built, before this class could hear it.
    RecordEvent(record_event::opened, 0);
}

DZO_dBHandler::~DZO_dBHandler() {
    FilterBits.reset();
    FilterExpression.reset();
    MasterTag = nullptr;
    for (auto& file : IndexFiles) file.reset();
    ReadAheadBuffer.clear();
}

DZobjIndexTag* DZO_dBHandler::findTag(const std::string& name) const {
    for (const auto& file : IndexFiles) {
        if (!file) continue;
        if (DZobjIndexTag* tag = file->FindTag(name)) return tag;
    }
    return nullptr;
}

bool DZO_dBHandler::AcceptRecord() { return true; }

bool DZO_dBHandler::visible() {
    return (!IsDeleted() || DeletedVisible) && (!FilterBitsActive || FilterBits->TestBit(CurrentRecNo)) &&
           AcceptRecord();
}

// ---- Positioning

std::int32_t DZO_dBHandler::filterBitFor(std::int32_t code) const {
    const std::int32_t top = FilterBits->MaxBit();
    switch (code) {
        case positioning::first:
        case positioning::next:
            for (std::int32_t n = code == positioning::first ? 1 : std::max(CurrentRecNo + 1, 1); n <= top; ++n) {
                if (FilterBits->TestBit(n)) return n;
            }
            return 0;
        case positioning::last:
        case positioning::prior:
            for (std::int32_t n = code == positioning::last ? top : std::min(CurrentRecNo - 1, top); n >= 1; --n) {
                if (FilterBits->TestBit(n)) return n;
            }
            return 0;
        default: return code;
    }
}

void DZO_dBHandler::ReadRecord(std::int32_t code) {
    if (TableMode != table_mode::normal) {
        // An index build, search or password change reads the table as it stands; a search that
        // keeps the tag's order moves the tag, still without filter or deleted checks.
        if (MasterTag == nullptr) {
            DZO_dBaseFld::ReadRecord(code);
        } else if (code > 0) {
            DZO_dBaseFld::ReadRecord(code);
            MasterTag->SyncToRecord(CurrentRecNo);
        } else {
            const std::int32_t target = MasterTag->Position(code);
            AtEOF = MasterTag->AtBottom || target == 0;
            AtBOF = MasterTag->AtTop;
            if (!AtEOF && !AtBOF) DZO_dBaseFld::ReadRecord(target);
        }
        return;
    }
    AtEOF = AtBOF = false;
    const std::int32_t step = code == positioning::first || code == positioning::current ? positioning::next
                              : code == positioning::last                                ? positioning::prior
                                                                                         : code;
    std::int32_t wanted = code;
    bool blanked = false;
    {
        // Tag order reads records here and there: the buffer would be refilled for each of them.
        KeepValue<bool> readAhead(ReadAheadOn, ReadAheadOn && MasterTag == nullptr);
        // A record found through the tag is read before any writer can rewrite it: it stands under
        // the key it was found by, in the order of the others.
        std::optional<ReaderLock> tagOrder;
        if (MasterTag != nullptr && wanted < 0) tagOrder.emplace(*MasterTag->IndexFile);
        for (;;) {
            std::int32_t target = wanted;
            if (MasterTag != nullptr && wanted < 0) {
                for (;;) {
                    target = MasterTag->Position(wanted);
                    AtEOF = MasterTag->AtBottom;
                    AtBOF = MasterTag->AtTop;
                    if (AtEOF || AtBOF || target == 0 || !FilterBitsActive || FilterBits->TestBit(target)) break;
                    wanted = step;
                }
            } else if (FilterBitsActive && wanted < 0 && wanted != positioning::current) {
                if (FilterBits->MaxBit() < 1) {
                    AtBOF = AtEOF = true;
                } else {
                    target = filterBitFor(wanted);
                    if (target == 0) {
                        const bool forward = wanted == positioning::first || wanted == positioning::next;
                        AtEOF = forward;
                        AtBOF = !forward;
                    }
                }
            }
            if (AtEOF || AtBOF) break;
            if (target >= 0) {
                if (target > RecordCount) RefreshHeader();
                if (target == 0 || target > RecordCount) {
                    // No such record: a blank image rather than an error, and the position at the end.
                    BlankRecord();
                    AtEOF = true;
                    blanked = true;
                    break;
                }
            }
            DZO_dBaseFld::ReadRecord(target);
            if (AtEOF || AtBOF) break;
            // A record asked for by number is always shown.
            if (wanted > 0 || ((!IsDeleted() || DeletedVisible) && AcceptRecord())) break;
            wanted = step;
        }
    }
    if (wanted > 0 && MasterTag != nullptr && !blanked && !AtBOF) MasterTag->SyncToRecord(CurrentRecNo);
    // No first or last record: the view is empty, whatever hid its records.
    if ((code == positioning::first && AtEOF) || (code == positioning::last && AtBOF)) {
        BlankRecord();
        AtEOF = AtBOF = true;
    }
    if (usesClipLock(LockProtocol)) UnlockIndexes();
}

void DZO_dBHandler::Skip(std::int32_t count) {
    if (count == 0) {
        ReadRecord(positioning::current);
        return;
    }
    if (!FilterRequested && DeletedVisible) {
        skipDirect(count);
        return;
    }
    const std::int32_t code = count > 0 ? positioning::next : positioning::prior;
    for (std::int64_t moves = std::llabs(count); moves > 0; --moves) {
        ReadRecord(code);
        if (AtEOF || AtBOF) break;
    }
}

void DZO_dBHandler::skipDirect(std::int32_t count) {
    const bool forward = count > 0;
    bool ranOut = false;
    std::int32_t target = 0;
    if (MasterTag != nullptr) {
        const ReaderLock tagOrder(*MasterTag->IndexFile);
        for (std::int64_t moves = std::llabs(count); moves > 0; --moves) {
            target = MasterTag->Position(forward ? positioning::next : positioning::prior);
            if (target == 0) {
                target = MasterTag->Position(forward ? positioning::last : positioning::first);
                ranOut = true;
                break;
            }
        }
        if (target == 0) {
            // Nothing in the tag (or its range).
            AtEOF = AtBOF = true;
            return;
        }
        KeepValue<DZobjIndexTag*> asideTag(MasterTag, nullptr);
        ReadRecord(target);
    } else {
        if (RecordCount < 1) RefreshHeader();
        if (RecordCount < 1) {
            AtEOF = AtBOF = true;
            return;
        }
        const std::int64_t wanted = static_cast<std::int64_t>(CurrentRecNo) + count;
        ranOut = wanted < 1 || wanted > RecordCount;
        ReadRecord(static_cast<std::int32_t>(std::clamp<std::int64_t>(wanted, 1, RecordCount)));
    }
    if (ranOut) {
        if (forward)
            AtEOF = true;
        else
            AtBOF = true;
    }
}

// ---- Key search and ranges

bool DZO_dBHandler::Seek(const std::string& key) {
    Found = false;
    if (RecordCount == 0) RefreshHeader();
    if (RecordCount == 0) return false;
    const bool clipper = usesClipLock(LockProtocol);
    if (clipper && !lockIndexes(lock_protocol::Waiter::reader)) return false;
    const IndexUnlock unlock(*this, clipper);

    if (MasterTag == nullptr) {
        ReadRecord(positioning::last);
        AtEOF = true;
        return false;
    }
    DZobjIndexKeyData searched(searchKeyCapacity);
    makeSearchKey(key, searched);
    const std::int32_t record = MasterTag->Find(searched);
    if (record > 0) {
        DZO_dBaseFld::ReadRecord(record);
        while (!AtEOF && !visible()) Skip(1);
        if (!AtEOF) {
            MasterTag->AdjustKey(searched, true);
            std::int32_t position = 0;
            const auto* collation = reinterpret_cast<const ::CollationTable*>(CollationTable);
            const int c = searched.Compare(&MasterTag->CurrentKey, position, -1, collation);
            Found = c == 0 || (!ExactMatch && position > searched.DataLength());
            if (!Found && !SoftSeek) {
                ReadRecord(positioning::last);
                AtEOF = true;
            }
        }
    } else if (MasterTag->AtBottom || !SoftSeek) {
        ReadRecord(positioning::last);
        AtEOF = true;
    } else {
        // The next key's record, skipping on past records that are not shown.
        ReadRecord(positioning::current);
    }
    return Found;
}

std::int32_t DZO_dBHandler::FindInTag(const std::string& tagName, const std::string& key) {
    const bool clipper = usesClipLock(LockProtocol);
    if (clipper && !lockIndexes(lock_protocol::Waiter::reader)) return -1;
    const IndexUnlock unlock(*this, clipper);

    DZobjIndexTag* tag = findTag(tagName);
    if (tag == nullptr) return -1;
    DZobjIndexKeyData searched(searchKeyCapacity);
    makeSearchKey(key, searched);
    KeepValue<bool> exact(ExactMatch, true);
    return tag->FindExact(searched);
}

void DZO_dBHandler::SetRange(const std::string& low, const std::string& high, bool lowInclusive,
                             bool highEqualChecksLow, bool prefixMatch) {
    if (MasterTag == nullptr) return;
    DZobjIndexKeyData lowKey(searchKeyCapacity);
    DZobjIndexKeyData highKey(searchKeyCapacity);
    makeSearchKey(low, lowKey);
    makeSearchKey(high, highKey);
    MasterTag->SetRange(&lowKey, lowInclusive, &highKey, highEqualChecksLow, prefixMatch);
    ReadRecord(positioning::first);
    if (AtBOF) BlankRecord();
}

void DZO_dBHandler::ClearRange() {
    if (MasterTag != nullptr) MasterTag->SetRange(nullptr, false, nullptr, false, false);
}

// ---- Filter

bool DZO_dBHandler::filterExists() const { return FilterBits && FilterExpression && FilterExpression->RootNode; }

bool DZO_dBHandler::filterAccepts() {
    TdzExpValue scratch;
    const TdzExpValue* result = FilterExpression->EvaluateRaw(scratch);
    return result != nullptr && FilterExpression->ResultType() == exp_type::boolean && result->boolean;
}

void DZO_dBHandler::SetFilter(const std::string& text, bool caseInsensitive, bool wildcardMatch) {
    FilterBitsActive = false;
    if (!FilterBits) FilterBits = std::make_unique<TdzHugeSet>();
    if (!FilterExpression) FilterExpression = std::make_unique<TdzExpHandler>(ExpressionLink.get(), "");
    // A text that failed before is parsed again, so that it fails again instead of filtering nothing.
    const bool failedBefore = !text.empty() && !FilterExpression->RootNode;
    if (text != FilterText || caseInsensitive != FilterExpression->CaseInsensitive ||
        wildcardMatch != FilterExpression->WildcardMatch || failedBefore) {
        FilterText = text;
        FilterBits->ClearAll();
        FilterExpression->CaseInsensitive = caseInsensitive;
        FilterExpression->WildcardMatch = wildcardMatch;
        try {
            FilterExpression->SetExpression(text);
            TdzExpValue scratch;
            FilterExpression->EvaluateRaw(scratch);
            if (FilterExpression->ResultType() != exp_type::boolean) {
                throw EDozidorError(std::string(engine_text::filterNotBoolean));
            }
            markFilterBits();
        } catch (...) {
            // Kept, a failed expression would be switched on over an empty or partial bitmap.
            FilterBits->ClearAll();
            FilterExpression->SetExpression("");
            throw;
        }
    }
    SwitchFilter(FilterRequested);
}

void DZO_dBHandler::markFilterBits() {
    const std::int32_t kept = CurrentRecNo;
    {
        // Physical order: every record gets its bit, whatever range or order a tag gives later.
        KeepValue<DZobjIndexTag*> asideTag(MasterTag, nullptr);
        const ReadAheadScope readAhead(*this, true);
        for (ReadRecord(positioning::first); !AtEOF && !AtBOF; ReadRecord(positioning::next)) {
            if (filterAccepts()) FilterBits->ChangeBit(CurrentRecNo, TdzHugeSet::Set);
        }
    }
    if (kept >= 1) {
        ReadRecord(kept);
    } else {
        BlankRecord();
        CurrentRecNo = 0;
        AtEOF = false;
        AtBOF = true;
    }
}

void DZO_dBHandler::SwitchFilter(bool on) {
    FilterRequested = on;
    FilterBitsActive = on && FilterExpression && FilterExpression->RootNode;
}

void DZO_dBHandler::RebuildFilter() {
    if (!FilterBitsActive) return;
    FilterBitsActive = false;
    FilterBits->ClearAll();
    markFilterBits();
    SwitchFilter(true);
}

// ---- Read-ahead

void DZO_dBHandler::AllowReadAhead(bool allowed) {
    ReadAheadAllowed = allowed;
    if (!allowed) SetReadAhead(false);
}

void DZO_dBHandler::SetReadAhead(bool on) {
    on = on && ReadAheadAllowed;
    if (!on) {
        ReadAheadOn = false;
        ReadAheadBuffer.clear();
        ReadAheadBuffer.shrink_to_fit();
        ReadAheadStart = -1;
        return;
    }
    if (ReadAheadOn) return;
    ReadAheadSize = std::max<std::int32_t>(readAheadBytes / RecordLength, 1) * RecordLength;
    ReadAheadBuffer.assign(static_cast<std::size_t>(ReadAheadSize), 0);
    ReadAheadStart = -1;
    ReadAheadEnd = 0;
    ReadAheadOn = true;
}

std::int32_t DZO_dBHandler::ReadAt(std::int32_t position, void* buffer, std::int32_t count) {
    if (!ReadAheadOn || position < HeaderLength) return DZO_dBaseFld::ReadAt(position, buffer, count);
    if (ReadAheadStart < 0 || position < ReadAheadStart || position >= ReadAheadEnd - RecordLength) {
        const std::int32_t got = DZO_dBaseFld::ReadAt(position, ReadAheadBuffer.data(), ReadAheadSize);
        // A short read at the end of the file is no error here.
        LastError = 0;
        ReadAheadStart = position;
        ReadAheadEnd = position + got;
    }
    if (position >= ReadAheadEnd) return 0;
    // Never more than the caller asked for, nor bytes the file did not deliver.
    const std::int32_t delivered = std::min({count, RecordLength, ReadAheadEnd - position});
    std::memcpy(buffer, ReadAheadBuffer.data() + (position - ReadAheadStart), static_cast<std::size_t>(delivered));
    return delivered;
}

std::int32_t DZO_dBHandler::WriteAt(std::int32_t position, const void* buffer, std::int32_t count) {
    const std::int32_t written = DZO_dBaseFld::WriteAt(position, buffer, count);
    if (ReadAheadOn && position != 0 && ReadAheadStart >= 0 && position >= ReadAheadStart &&
        position < ReadAheadEnd - RecordLength) {
        const std::int32_t kept = std::min(count, ReadAheadEnd - position);
        std::memcpy(ReadAheadBuffer.data() + (position - ReadAheadStart), buffer, static_cast<std::size_t>(kept));
    }
    return written;
}

// ---- Writes and index upkeep

bool DZO_dBHandler::LockIndexes() { return lockIndexes(lock_protocol::Waiter::writer); }

bool DZO_dBHandler::lockIndexes(lock_protocol::Waiter waiter) {
    for (std::int32_t place = 0; place < indexPlaces; ++place) {
        DZobjIndexFile* file = IndexFiles[static_cast<std::size_t>(place)].get();
        if (file == nullptr || !file->Disk) continue;
        const auto unlockBefore = [&] {
            for (std::int32_t before = 0; before < place; ++before) {
                DZobjIndexFile* held = IndexFiles[static_cast<std::size_t>(before)].get();
                if (held != nullptr && held->Disk) held->Disk->UnlockRegion();
            }
        };
        bool locked = false;
        try {
            locked = file->LockIndex(waiter);
        } catch (...) {
            unlockBefore();
            throw;
        }
        if (!locked) {
            unlockBefore();
            return false;
        }
    }
    return true;
}

bool DZO_dBHandler::UnlockIndexes() {
    forEachIndexFile([](DZobjIndexFile& file) {
        if (file.Disk) file.Disk->UnlockRegion();
    });
    return true;
}

void DZO_dBHandler::AppendRecord() {
    LockIndexes();
    const IndexUnlock unlock(*this, true);
    const RecordWriteEnd end(*this);
    DZO_dBaseFld::AppendRecord();
}

void DZO_dBHandler::WriteRecord(std::int32_t recordNumber) {
    LockIndexes();
    const IndexUnlock unlock(*this, true);
    const RecordWriteEnd end(*this);
    DZO_dBaseFld::WriteRecord(recordNumber);
}

void DZO_dBHandler::endRecordWrite() {
    forEachIndexFile([](DZobjIndexFile& file) { file.EndRecordWrite(); });
}

DZO_dBHandler::RecordWriteEnd::~RecordWriteEnd() {
    // A write that failed lifts the marks as far as the disk lets it; a mark left stands for an index
    // that may lack the record, refused on opening until it is rebuilt.
    try {
        handler_.endRecordWrite();
    } catch (...) {
    }
}

bool DZO_dBHandler::RecordEvent(std::uint8_t event, std::int32_t value) {
    const bool answer = DZO_dBaseFld::RecordEvent(event, value);
    if (heldTableMode_) TableMode = *heldTableMode_;
    if (event == record_event::beforeWrite && TableMode != table_mode::passwordChange) {
        const bool appended = value <= 0 || value > RecordCount;
        forEachIndexFile([&](DZobjIndexFile& file) { file.BeginRecordWrite(appended, WriteThrough); });
    }
    // A password change writes every record back as it was: nothing for the indexes to follow, and
    // an index page written meanwhile would be enciphered twice by the change that follows.
    if (event == record_event::afterWrite && TableMode != table_mode::passwordChange) {
        // The indexes first: a filter that fails on this record must not leave them behind the table.
        try {
            forEachIndexFile([&](DZobjIndexFile& file) { file.RecordChanged(CurrentRecNo, value == 0); });
            endRecordWrite();
        } catch (...) {
            // The table takes a record back whose append failed: no index may keep its key.
            if (value == 0) forEachIndexFile([&](DZobjIndexFile& file) { file.ForgetRecord(CurrentRecNo); });
            throw;
        }
        if (filterExists()) FilterBits->ChangeBit(CurrentRecNo, filterAccepts() ? TdzHugeSet::Set : TdzHugeSet::Clear);
        if (MasterTag != nullptr) {
            AtBOF = MasterTag->AtTop;
            AtEOF = MasterTag->AtBottom;
            if (!FilterBitsActive) {
                AtEOF = value == 0 || value == RecordCount;
                AtBOF = value == 1;
            }
        }
    } else if (event == record_event::afterFlush) {
        forEachIndexFile([](DZobjIndexFile& file) {
            if (file.Disk) file.Disk->FlushFile();
        });
    }
    return answer;
}

bool DZO_dBHandler::RenameFile(std::string_view newName) {
    const std::string oldName = FileName;
    const std::string oldBase = FileBaseName(oldName);
    const bool renamed = DZO_dBaseFld::RenameFile(newName);
    // The memo may have failed after the table moved: the indexes follow the table all the same.
    if (FileName == oldName) return false;
    forEachIndexFile([&](DZobjIndexFile& file) {
        if (ComparePCharNoCase(FileBaseName(file.IndexName).c_str(), oldBase.c_str()) == 0) {
            file.Rename(std::string(newName));
        }
    });
    return renamed;
}

void DZO_dBHandler::SetLockProtocol(std::uint8_t protocol) {
    DZO_dBaseFld::SetLockProtocol(protocol);
    forEachIndexFile([&](DZobjIndexFile& file) { file.SetLockProtocol(protocol); });
}

bool DZO_dBHandler::RecnoLockForm() { return IndexFiles[0] != nullptr; }

void DZO_dBHandler::CancelEdit() {
    if (TableMemo) TableMemo->DiscardReplacedBlocks();
    UnlockRegion();
    if (CurrentRecNo >= 1 && CurrentRecNo <= RecordCount) DZO_dBaseFld::ReadRecord(CurrentRecNo);
}
