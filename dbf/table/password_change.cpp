// The password change marker (password_change.h): writing it, committing it, and finishing or
// undoing the change it records.
#include "dbf/table/password_change.h"

#include "dbf/base/engine_errors.h"
#include "platform/disk_file.h"
#include "platform/file_error_code.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string_view>

namespace fe = platform::file_error;

namespace password_change {
namespace {

constexpr std::string_view firstLine = "password change";
constexpr std::string_view listEnd = "end";
constexpr std::string_view committedLine = "committed";

// Where the extension's dot stands, the end for a name without one.
std::size_t extensionAt(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    return dot != std::string::npos && (path.rfind('/') == std::string::npos || dot > path.rfind('/')) ? dot
                                                                                                       : path.size();
}

std::string nameBeside(const std::string& folder, const std::string& path) {
    const bool beside = path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 &&
                        path[folder.size()] == '/' && path.find('/', folder.size() + 1) == std::string::npos;
    return beside ? path.substr(folder.size() + 1) : path;
}

std::string pathBeside(const std::string& folder, const std::string& name) {
    return !name.empty() && name.front() == '/' ? name : folder + "/" + name;
}

// The folders of the copies, flushed: a new or removed copy lasts through a power cut from then on.
std::int32_t flushFoldersOf(const std::vector<Move>& moves) {
    std::set<std::string> flushed;
    for (const Move& move : moves) {
        if (!flushed.insert(platform::folderOf(move.copy)).second) continue;
        if (const std::int32_t code = platform::flushFolderOf(move.copy); code != fe::none) return code;
    }
    return fe::none;
}

// An error hook that came back leaves the marker short or not on disk, which must never be taken
// for a whole one.
void raiseUnlessWritten(const DZO_DiskFile& file) {
    if (file.LastError != fe::none) RaiseEngineError(file.LastError, subcode::writeAt, file.FileName);
}

struct Record {
    std::vector<Move> moves;
    bool committed = false;
};

// None for a file that is no marker, not even one cut short before its first line was whole.
std::optional<Record> readRecord(const std::string& text, const std::string& folder) {
    const std::string head = std::string(firstLine) + "\n";
    if (text.compare(0, head.size(), head, 0, std::min(text.size(), head.size())) != 0) return std::nullopt;
    Record record;
    bool listed = false;
    // A line cut short by a crash has no line feed yet and counts as not written.
    for (std::size_t at = head.size(), end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string_view line = std::string_view(text).substr(at, end - at);
        if (listed) {
            record.committed = line == committedLine;
            break;
        } else if (line == listEnd) {
            listed = true;
        } else if (const std::size_t arrow = line.find('>'); arrow != std::string_view::npos) {
            Move move{pathBeside(folder, std::string(line.substr(0, arrow))),
                      pathBeside(folder, std::string(line.substr(arrow + 1)))};
            // Only a change's own copies are moved or removed: a file of that name that lists any
            // other is no marker of this engine.
            if (move.copy != copyNameOf(move.file)) return std::nullopt;
            record.moves.push_back(std::move(move));
        }
    }
    return record;
}

std::int32_t finish(const std::vector<Move>& moves) {
    for (const Move& move : moves) {
        // Gone: moved before the crash.
        if (!platform::fileExists(move.copy)) continue;
        const platform::Replacement replaced = platform::replaceFile(move.copy, move.file);
        if (replaced.code != fe::none) return replaced.code;
    }
    return fe::none;
}

std::int32_t undo(const std::vector<Move>& moves) {
    for (const Move& move : moves) {
        if (const std::int32_t code = platform::removeFile(move.copy); code != fe::none) return code;
    }
    return flushFoldersOf(moves);
}

std::int32_t removeMarker(const std::string& path) {
    const std::int32_t code = platform::removeFile(path);
    return code != fe::none ? code : platform::flushFolderOf(path);
}

}  // namespace

std::string copyNameOf(const std::string& path) {
    const std::size_t at = extensionAt(path);
    return path.substr(0, at) + "$CK" + path.substr(at);
}

std::string markerNameOf(const std::string& tablePath) { return tablePath.substr(0, extensionAt(tablePath)) + ".CK$"; }

Marker::Marker(const std::string& tablePath, std::vector<Move> moves)
    : file_(markerNameOf(tablePath), true, false), moves_(std::move(moves)) {
    const std::string folder = platform::folderOf(tablePath);
    std::string text = std::string(firstLine) + "\n";
    for (const Move& move : moves_) text += nameBeside(folder, move.copy) + ">" + nameBeside(folder, move.file) + "\n";
    text += std::string(listEnd) + "\n";
    file_.CreateNew();
    try {
        length_ = file_.WriteAt(0, text.data(), static_cast<std::int32_t>(text.size()));
        file_.FlushFile();
        file_.CheckError(platform::flushFolderOf(file_.FileName), subcode::flush);
        raiseUnlessWritten(file_);
    } catch (...) {
        (void)remove();
        throw;
    }
}

void Marker::commit() {
    file_.CheckError(flushFoldersOf(moves_), subcode::flush);
    raiseUnlessWritten(file_);
    const std::string line = std::string(committedLine) + "\n";
    file_.WriteAt(length_, line.data(), static_cast<std::int32_t>(line.size()));
    file_.FlushFile();
    raiseUnlessWritten(file_);
}

std::int32_t Marker::remove() {
    file_.CloseFile();
    return removeMarker(file_.FileName);
}

std::int32_t settle(const std::string& tablePath) {
    const std::string path = markerNameOf(tablePath);
    if (!platform::fileExists(path)) return fe::none;
    // Held exclusively by a change in flight and by another opening's recovery. Its own handle, not
    // one shared with an object of this process that has the marker open.
    std::unique_ptr<platform::DiskFile> marker;
    std::int32_t code = platform::DiskFile::open(path, false, false, marker);
    // Settled meanwhile by another opening.
    if (code == fe::fileNotFound) return fe::none;
    if (code != fe::none) return code;
    std::uint64_t size = 0;
    code = marker->size(size);
    std::string text(static_cast<std::size_t>(size), '\0');
    std::size_t done = 0;
    if (code == fe::none) code = marker->readAt(0, text.data(), text.size(), done);
    if (code != fe::none) return code;
    text.resize(done);
    const std::optional<Record> record = readRecord(text, platform::folderOf(tablePath));
    // Another program's file of that name is left as it is.
    if (!record) return fe::none;
    code = record->committed ? finish(record->moves) : undo(record->moves);
    return code != fe::none ? code : removeMarker(path);
}

}  // namespace password_change
