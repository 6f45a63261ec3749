// The open-table handler's whole-table work: rebuilding the indexes, packing out deleted records,
// copying a record with its memos or the table's structure, and changing the table's password.
#include "dbf/base/byte_order.h"
#include "dbf/base/engine_errors.h"
#include "dbf/base/float_text.h"
#include "dbf/handler/open_table_handler.h"
#include "dbf/handler/open_table_scopes.h"
#include "dbf/index/index_file.h"
#include "dbf/table/memo_format.h"
#include "dbf/table/password_change.h"
#include "dbf/table/password_cipher.h"
#include "dbf/table/table_builder.h"
#include "platform/disk_file.h"
#include "platform/file_error_code.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>
#include <vector>

namespace {

// The StatusUpdate operation of Pack.
constexpr std::int32_t packing = 11;

void copyWholeFile(DZO_DiskFile& from, const std::string& to) {
    DZO_DiskFile copy(to, true, false);
    copy.CreateNew();
    std::vector<std::uint8_t> piece(65536);
    const std::int32_t size = from.DZO_DiskFile::FileSize();
    for (std::int32_t at = 0; at < size;) {
        const std::int32_t count = std::min<std::int32_t>(size - at, static_cast<std::int32_t>(piece.size()));
        if (from.DZO_DiskFile::ReadAt(at, piece.data(), count) < count) {
            from.RaiseError(platform::file_error::shortRead, subcode::readAt, from.FileName);
        }
        copy.WriteAt(at, piece.data(), count);
        at += count;
    }
    copy.FlushFile();
}

}  // namespace

bool DZO_dBHandler::isMemoField(std::int32_t field) {
    switch (FieldType(field)) {
        case 'M':
        case 'G': return true;
        // A Visual FoxPro B field is a double, no block number.
        case 'B': return VersionByte != table_format::versionVisualFox;
        default: return false;
    }
}

std::int32_t DZO_dBHandler::memoBlockOf(std::int32_t field) {
    if (!isMemoField(field)) return 0;
    return truncToInt32(std::trunc(NumberGet(field))).value_or(0);
}

std::vector<std::uint8_t> DZO_dBHandler::memoOf(std::int32_t field) {
    std::int32_t size = MemoLength(field);
    std::vector<std::uint8_t> data(static_cast<std::size_t>(std::max(size, 0)));
    MemoRead(field, data.data(), size);
    data.resize(static_cast<std::size_t>(std::max(size, 0)));
    return data;
}

void DZO_dBHandler::Reindex() {
    // Every file is held before the first is rebuilt: one that another program has open refuses,
    // and all stay as they were.
    std::deque<RebuildHold> holds;
    bool refused = false;
    forEachIndexFile([&](DZobjIndexFile& file) {
        if (!refused) refused = !holds.emplace_back(file);
    });
    if (refused) return;
    // Other programs may have appended since this one last looked.
    RefreshHeader();
    DZobjIndexTag* const tag = MasterTag;
    MasterTag = nullptr;
    {
        const HeldTableMode building(*this, table_mode::plainReads);
        const ReadAheadScope readAhead(*this, true);
        forEachIndexFile([](DZobjIndexFile& file) { file.Reindex(); });
    }
    MasterTag = tag;
    if (MasterTag != nullptr) MasterTag->Reload(reload_mode::firstKey);
    FlushFile();
    ReadRecord(positioning::first);
}

void DZO_dBHandler::Pack() {
    if (Shared) {
        CheckError(platform::file_error::accessDenied, subcode::sharedTableRefused);
        return;
    }
    {
        // Given back also when the pack fails part way.
        KeepValue<DZobjIndexTag*> asideTag(MasterTag, nullptr);
        const ReadAheadScope readAhead(*this, true);
        const std::int32_t total = RecordCount;
        StatusUpdate(status_report::start, packing, total);
        // The packed table goes to a new file beside this one, which stays as it is until the copy
        // is whole; made at the first deleted record, so a table without any is not rewritten.
        std::unique_ptr<DZO_DiskFile> copy;
        std::vector<std::int32_t> releasedMemos;
        std::vector<std::pair<std::int32_t, bool>> movedFilterBits;
        std::int32_t kept = 0;
        try {
            for (std::int32_t record = 1; record <= total; ++record) {
                const auto position = static_cast<std::int32_t>(RecordPosition(record));
                if (ReadAt(position, RecordBuffer, RecordLength) < RecordLength) {
                    RaiseError(platform::file_error::shortRead, subcode::readAt, FileName);
                }
                if (Encrypted) CryptBuffer(ReadKey, RecordBuffer, RecordBuffer, false, RecordLength);
                CurrentRecNo = record;
                if (!IsDeleted()) {
                    ++kept;
                    if (copy) {
                        putPackedRecord(*copy, kept);
                        if (filterExists()) {
                            CurrentRecNo = kept;
                            movedFilterBits.emplace_back(kept, filterAccepts());
                        }
                    }
                } else {
                    if (!copy) startPackedCopy(copy, kept);
                    for (std::int32_t field = 1; field <= FieldCount; ++field) {
                        const std::int32_t block = memoBlockOf(field);
                        if (block != 0 && OpenMemo() != nullptr) releasedMemos.push_back(block);
                    }
                }
                StatusUpdate(packing, record, 0);
            }
            if (copy) finishPackedCopy(*copy, kept);
        } catch (...) {
            if (copy) {
                copy->CloseFile();
                (void)platform::removeFile(copy->FileName);
            }
            CurrentRecNo = 0;
            throw;
        }
        platform::Replacement replaced;
        if (copy) {
            replaced = replaceByPackedCopy(*copy);
            // The error hook came back from a move that failed: the table is as it was.
            if (!replaced.moved) return;
            RecordCount = kept;
            for (const auto& [place, accepted] : movedFilterBits) {
                FilterBits->ChangeBit(place, accepted ? TdzHugeSet::Set : TdzHugeSet::Clear);
            }
            // Places beyond the table would still be selected.
            if (FilterBits) {
                for (std::int32_t place = kept + 1; place <= FilterBits->MaxBit(); ++place) {
                    FilterBits->ChangeBit(place, TdzHugeSet::Clear);
                }
            }
        }
        StatusUpdate(status_report::end, 0, 0);
        if (copy) {
            Reindex();
            // Only now that no record points at them and the indexes are whole again: a crash or a
            // failure before leaves the deleted records their memos.
            for (const std::int32_t block : releasedMemos) TableMemo->ReleaseBlocks(block);
            FlushFile();
        }
        // The pack is whole; only its lasting through a power cut is in doubt.
        CheckError(replaced.code, subcode::flush);
    }
    if (MasterTag != nullptr) MasterTag->Reload(reload_mode::firstKey);
    ReadRecord(positioning::first);
}

void DZO_dBHandler::startPackedCopy(std::unique_ptr<DZO_DiskFile>& copy, std::int32_t records) {
    std::string name = FileName;
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > name.rfind('/')) name.erase(dot);
    auto made = std::make_unique<DZO_DiskFile>(name + ".PK$", true, false);
    made->CreateNew();
    // Held by the pack from here on, which removes the file when it fails.
    copy = std::move(made);
    // The header and descriptors, then the records before the first deleted one, as they are stored.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(RecordPosition(records + 1)));
    const auto count = static_cast<std::int32_t>(bytes.size());
    if (DZO_DiskFile::ReadAt(0, bytes.data(), count) < count) {
        RaiseError(platform::file_error::shortRead, subcode::readAt, FileName);
    }
    copy->WriteAt(0, bytes.data(), count);
}

void DZO_dBHandler::putPackedRecord(DZO_DiskFile& copy, std::int32_t place) {
    std::copy_n(RecordBuffer, RecordLength, EncodeBuffer.begin());
    if (Encrypted) CryptBuffer(WriteKey, EncodeBuffer.data(), EncodeBuffer.data(), true, RecordLength);
    copy.WriteAt(static_cast<std::int32_t>(RecordPosition(place)), EncodeBuffer.data(), RecordLength);
}

void DZO_dBHandler::finishPackedCopy(DZO_DiskFile& copy, std::int32_t records) {
    const std::uint8_t endMark = table_format::endOfFile;
    copy.WriteAt(static_cast<std::int32_t>(RecordPosition(records + 1)), &endMark, 1);
    const std::int32_t count = RecordCount;
    RecordCount = records;
    UpdateHeaderImage();
    RecordCount = count;
    copy.WriteAt(0, HeaderImage.data(), table_format::headerSize);
    copy.FlushFile();
}

platform::Replacement DZO_dBHandler::replaceByPackedCopy(DZO_DiskFile& copy) {
    // One of the engine's two renames that replace a file on purpose (the other puts a password
    // change in place): the table is open exclusively, so no other process holds the file that
    // goes, and the rename puts the whole packed table in its place in one step. The copy's handle,
    // exclusive since the copy was made, becomes the table's: no other program opens the packed
    // table before the pack has ended.

    // Given up before the move, the table stays as it was and its indexes are rebuilt on it.
    const auto giveUp = [&] {
        copy.CloseFile();
        (void)platform::removeFile(copy.FileName);
        Reindex();
    };
    platform::Replacement replaced;
    try {
        // Until each is rebuilt, the indexes would point into the table as it was: refused, also
        // after a power cut that keeps the move.
        forEachIndexFile([](DZobjIndexFile& file) {
            file.DiscardForRebuild();
            if (file.Disk) file.Disk->FlushFile();
        });
        replaced = platform::replaceFile(copy.FileName, FileName);
    } catch (...) {
        giveUp();
        throw;
    }
    if (!replaced.moved) {
        giveUp();
        CheckError(replaced.code, subcode::rename);
        return replaced;
    }
    TakeReplacement(copy);
    HeaderDirty = false;
    ReadAheadStart = -1;
    return replaced;
}

void DZO_dBHandler::CopyRecordTo(DZO_dBaseFld& target) {
    // The image is copied byte for byte: another length would write past the target's buffer.
    if (target.RecordLength != RecordLength)
        throw EDozidorError("Record length of " + target.FileName + " differs from " + FileName);
    std::copy_n(RecordBuffer, RecordLength + 1, target.RecordBuffer);
    if (HasMemo) {
        for (std::int32_t field = 1; field <= FieldCount; ++field) {
            if (memoBlockOf(field) == 0) continue;
            std::vector<std::uint8_t> memo = memoOf(field);
            DZobjMemo* targetMemo = target.OpenMemo();
            if (targetMemo == nullptr) {
                // The copy would point at blocks of a memo file it does not have.
                target.RaiseError(platform::file_error::fileNotFound, subcode::memoFileMissing, target.FileName);
                return;
            }
            std::int32_t block = 0;
            auto size = static_cast<std::int32_t>(memo.size());
            targetMemo->WriteMemo(memo.data(), block, size);
            target.NumberPut(field, block);
        }
    }
    target.AppendRecord();
}

void DZO_dBHandler::CopyStructure(const std::string& fileName) {
    std::unique_ptr<DZO_DBFBuild> builder;
    switch (VersionByte) {
        case table_format::versionDb4Memo: builder = std::make_unique<DZO_DB4Build>(fileName); break;
        case table_format::versionFoxMemo: builder = std::make_unique<DZO_DBFoxBuild>(fileName); break;
        default: builder = std::make_unique<DZO_DBFBuild>(fileName);
    }
    // A long C field's whole length: the builder puts its high byte into the decimals again.
    for (const FieldDescriptor& field : FieldTable) {
        builder->AddField(field.name(), field.type(), field.length(), field.decimals());
    }
    builder.reset();
}

std::int32_t DZO_dBHandler::longestMemo() {
    KeepValue<DZobjIndexTag*> asideTag(MasterTag, nullptr);
    const ReadAheadScope readAhead(*this, true);
    std::int32_t longest = 0;
    for (ReadRecord(positioning::first); !AtEOF; ReadRecord(positioning::next)) {
        for (std::int32_t field = 1; field <= FieldCount; ++field) {
            if (memoBlockOf(field) != 0) longest = std::max(longest, MemoLength(field));
        }
    }
    return longest;
}

void DZO_dBHandler::ChangeKey(const std::string& newPassword) {
    if (Shared) {
        CheckError(platform::file_error::accessDenied, subcode::sharedTableRefused);
        return;
    }
    if (Encrypted ? newPassword == ReadKey : newPassword.empty()) return;
    const std::int32_t kept = CurrentRecNo;
    const std::string oldPassword = Encrypted ? ReadKey : std::string();
    // Without a password a dBASE III memo ends at its end mark, which cannot be counted past 65519
    // bytes: a longer memo found half way would leave the table half converted.
    if (newPassword.empty() && HasMemo) {
        const HeldTableMode reading(*this, table_mode::passwordChange);
        DZobjMemo* memo = OpenMemo();
        if (memo != nullptr && memo->HeadLength == 0 && longestMemo() > memo_format::db3MaxLength) {
            RaiseError(engine_error::memoFormatError, subcode::writeAt, memo->FileName);
            return;
        }
    }
    // Copies beside the files are converted, and take the files' places only when all are on disk;
    // the marker tells the table's next opening whether a change cut short is to be finished or
    // undone, so that no crash leaves the files under two passwords.
    for (const auto& file : IndexFiles) {
        if (!file) continue;
        for (DZobjIndexTag* tag : file->Tags) tag->Release();
    }
    WriteHeader();
    DZobjMemo* memo = HasMemo ? OpenMemo() : nullptr;
    const std::string tableCopy = password_change::copyNameOf(FileName);
    // The table first: its move comes last.
    std::vector<std::pair<DZO_DiskFile*, std::string>> copies{{this, tableCopy}};
    if (memo != nullptr) copies.emplace_back(memo, memoFileName(tableCopy, VersionByte));
    forEachIndexFile([&](DZobjIndexFile& file) {
        if (file.Disk) copies.emplace_back(file.Disk.get(), password_change::copyNameOf(file.Disk->FileName));
    });
    std::vector<password_change::Move> moves;
    for (const auto& [file, copy] : copies) moves.push_back({copy, file->FileName});
    password_change::Marker marker(FileName, moves);
    try {
        copyWholeFile(*this, tableCopy);
        if (memo != nullptr) copyWholeFile(*memo, copies[1].second);
        {
            DZO_dBHandler copy(tableCopy, oldPassword, true, false);
            copy.convertPassword(newPassword);
        }
        // The index blocks go from the old password to the new one as the table's keys name them.
        const KeepValue<std::string> readKey(ReadKey, oldPassword);
        const KeepValue<std::string> writeKey(WriteKey, newPassword);
        forEachIndexFile([&](DZobjIndexFile& file) {
            if (!file.Disk) return;
            const std::string copyName = password_change::copyNameOf(file.Disk->FileName);
            copyWholeFile(*file.Disk, copyName);
            auto copyDisk = std::make_unique<DZO_DiskFile>(copyName, true, false);
            copyDisk->OpenFile();
            std::swap(file.Disk, copyDisk);
            try {
                file.ReEncrypt();
                file.Disk->FlushFile();
            } catch (...) {
                std::swap(file.Disk, copyDisk);
                throw;
            }
            std::swap(file.Disk, copyDisk);
        });
        marker.commit();
    } catch (...) {
        for (const auto& [file, copy] : copies) (void)platform::removeFile(copy);
        (void)marker.remove();
        throw;
    }
    // A move that fails raises and leaves the marker committed: the next opening finishes the change.
    std::int32_t flushCode = platform::file_error::none;
    for (auto copy = copies.rbegin(); copy != copies.rend(); ++copy) {
        const std::int32_t code = putConvertedCopy(*copy->first, copy->second);
        if (flushCode == platform::file_error::none) flushCode = code;
    }
    ReadKey = WriteKey = newPassword;
    Encrypted = !newPassword.empty();
    if (memo != nullptr) {
        memo->ReadKey = memo->WriteKey = newPassword;
        memo->MemoEncrypted = Encrypted;
    }
    if (DZO_DiskFile::ReadAt(0, HeaderImage.data(), table_format::headerSize) < table_format::headerSize) {
        RaiseError(platform::file_error::shortRead, subcode::readAt, FileName);
    }
    ChangeStamp = byte_order::getLe32(&HeaderImage[table_format::hChangeStamp]);
    HeaderDirty = false;
    ReadAheadStart = -1;
    const std::int32_t removed = marker.remove();
    if (kept >= 1) ReadRecord(kept);
    // The change is whole; only its lasting through a power cut is in doubt.
    CheckError(flushCode != platform::file_error::none ? flushCode : removed, subcode::flush);
}

std::int32_t DZO_dBHandler::putConvertedCopy(DZO_DiskFile& file, const std::string& copy) {
    // The other of the engine's two renames that replace a file on purpose, beside the pack's: the
    // table is open exclusively, and each converted file takes the place of its original in one step.
    DZO_DiskFile replacement(copy, true, false);
    replacement.OpenFile();
    const platform::Replacement replaced = platform::replaceFile(copy, file.FileName);
    if (!replaced.moved) {
        file.CheckError(replaced.code, subcode::rename);
        RaiseEngineError(replaced.code, subcode::rename, file.FileName);
    }
    file.TakeReplacement(replacement);
    return replaced.code;
}

void DZO_dBHandler::convertPassword(const std::string& newPassword) {
    {
        const HeldTableMode changing(*this, table_mode::passwordChange);
        const std::string oldPassword = Encrypted ? ReadKey : std::string();
        ReadKey = oldPassword;
        WriteKey = newPassword;
        Encrypted = true;
        DZobjMemo* memo = HasMemo ? OpenMemo() : nullptr;
        if (memo != nullptr) {
            memo->MemoEncrypted = true;
            memo->ReadKey = ReadKey;
            memo->WriteKey = WriteKey;
        }
        {
            KeepValue<DZobjIndexTag*> asideTag(MasterTag, nullptr);
            const ReadAheadScope readAhead(*this, true);
            std::optional<KeepValue<bool>> inPlace;
            if (memo != nullptr) inPlace.emplace(memo->RewriteInPlace, true);
            // Every record, deleted ones too, its memos written back in their own blocks where they fit.
            for (ReadRecord(positioning::first); !AtEOF; ReadRecord(positioning::next)) {
                for (std::int32_t field = 1; memo != nullptr && field <= FieldCount; ++field) {
                    std::int32_t block = memoBlockOf(field);
                    if (block == 0) continue;
                    std::vector<std::uint8_t> data = memoOf(field);
                    auto size = static_cast<std::int32_t>(data.size());
                    memo->WriteMemo(data.data(), block, size);
                    NumberPut(field, block);
                }
                WriteRecord(CurrentRecNo);
            }
            // From the stored bytes: the descriptors in memory carry field numbers and offsets of
            // their own.
            const std::int32_t descriptorBytes =
                HeaderLength - (VersionByte == table_format::versionVisualFox ? 296 : 33);
            if (descriptorBytes > 0) {
                std::vector<std::uint8_t> descriptors(static_cast<std::size_t>(descriptorBytes));
                ReadAt(table_format::headerSize, descriptors.data(), descriptorBytes);
                CryptBuffer(oldPassword, descriptors.data(), descriptors.data(), false, descriptorBytes);
                CryptBuffer(WriteKey, descriptors.data(), descriptors.data(), true, descriptorBytes);
                WriteAt(table_format::headerSize, descriptors.data(), descriptorBytes);
            }
        }
        ReadKey = newPassword;
        Encrypted = !newPassword.empty();
        if (memo != nullptr) {
            memo->ReadKey = newPassword;
            memo->MemoEncrypted = Encrypted;
        }
        HeaderDirty = true;
        WriteHeader();
    }
    FlushFile();
}
