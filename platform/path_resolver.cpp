// Implements path_resolver.h by reading the folders along the path.
#include "platform/path_resolver.h"

#include "platform/codepage.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>

namespace platform {
namespace {

bool exists(const std::string& path) {
    struct stat st;
    // lstat does not follow links, so a link with a missing target still counts as existing.
    return ::lstat(path.c_str(), &st) == 0;
}

// The one entry of the folder that matches the name without case, or an empty text when none or
// several do.
std::string findCaseBlind(const std::string& folder, std::string_view name) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return {};
    const std::string key = caseBlindKey(name);
    std::string found;
    while (const dirent* entry = ::readdir(dir.get())) {
        std::string_view candidate = entry->d_name;
        if (candidate == "." || candidate == ".." || caseBlindKey(candidate) != key) continue;
        // A second match makes the choice ambiguous: with "Data" and "DATA" present, "data" is
        // left unresolved.
        if (!found.empty()) return {};
        found = candidate;
    }
    return found;
}

}  // namespace

std::string caseBlindKey(std::string_view name) {
    // Bytes that are not UTF-8 are taken as code page 1251, so a name gets the same key in either
    // encoding.
    if (!isValidUtf8(name)) return cp1251UpperText(name);
    const std::string bytes = utf8ToCp1251(name);
    // A name with characters outside 1251 would turn them into '?' and match names it is not.
    if (cp1251ToUtf8(bytes) != name) return std::string(name);
    return cp1251UpperText(bytes);
}

std::string resolvePath(std::string_view path) {
    std::string resolved;
    std::string_view rest = path;
    if (!rest.empty() && rest.front() == '/') {
        resolved = "/";
        rest.remove_prefix(1);
    }
    bool resolving = true;
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view component = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        // Kept without the added slash as the folder to search; it is empty at the start of a
        // relative path, which means the current folder.
        const std::string folder = resolved;
        if (!resolved.empty() && resolved.back() != '/') resolved += '/';
        // "." and ".." are copied, not worked out, and an empty component from a doubled slash
        // adds nothing.
        if (!resolving || component.empty() || component == "." || component == "..") {
            resolved += component;
            continue;
        }
        const std::string exact = resolved + std::string(component);
        if (exists(exact)) {
            resolved = exact;
            continue;
        }
        const std::string match = findCaseBlind(folder.empty() ? "." : folder, component);
        if (match.empty()) {
            // Nothing can be found below a missing component, so the rest is copied as given.
            resolving = false;
            resolved += component;
        } else {
            resolved += match;
        }
    }
    // The loop drops a closing slash, so it is put back here.
    if (!path.empty() && path.back() == '/' && !resolved.empty() && resolved.back() != '/') resolved += '/';
    return resolved;
}

}  // namespace platform
