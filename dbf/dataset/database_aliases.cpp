// The alias list (database_aliases.h), loaded once from the "Alias" section of "dozidor.cfg" in the
// folder DOZIDOR_CFG_DIR names, else /etc.
#include "dbf/dataset/database_aliases.h"

#include "platform/folders.h"
#include "platform/ini_file.h"

#include <strings.h>

#include <cstdlib>

namespace database_aliases {

namespace {

// A local static is built at the first call, so the list works even when used during the start-up
// of other globals.
std::vector<std::string>& list() {
    static std::vector<std::string> aliases;
    return aliases;
}

bool loaded = false;

std::string configFolder() {
    const char* folder = std::getenv("DOZIDOR_CFG_DIR");
    std::string result = folder && *folder ? folder : "/etc";
    if (result.back() != '/') result += '/';
    return result;
}

// The entry index of NAME=..., 0 when there is none.
std::size_t find(const std::string& name) {
    // The "=" belongs to the key, so DATA does not match an entry that begins with DATA2=. The
    // search starts at 1 because entry 0 is the default directory, which leaves 0 free to mean not
    // found.
    const std::string key = Capitals(name) + "=";
    auto& aliases = list();
    for (std::size_t i = 1; i < aliases.size(); ++i)
        if (aliases[i].compare(0, key.size(), key) == 0) return i;
    return 0;
}

bool isSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

void LoadAliases() {
    auto& aliases = list();
    // Starting over drops the names RegisterDatabaseName has added since the last load.
    aliases.assign(1, defaultDirectory);
    loaded = true;
    const platform::IniFile config(configFolder() + "dozidor.cfg");
    for (const auto& [key, value] : config.readSection("Alias")) {
        if (value.empty()) continue;
        const std::string entry = Capitals(key + "=" + value);
        // A key repeated in the section replaces the earlier entry, so the last non-empty value
        // wins.
        if (const std::size_t at = find(key))
            aliases[at] = entry;
        else
            aliases.push_back(entry);
    }
}

const std::vector<std::string>& AliasList() {
    if (!loaded) LoadAliases();
    return list();
}

std::string Capitals(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return text;
}

bool IsDefaultDirectory(const std::string& name) { return strcasecmp(name.c_str(), defaultDirectory) == 0; }

std::string AliasValue(const std::string& name) {
    AliasList();
    const std::size_t at = find(name);
    // Capitals keeps the length, so name.size() + 1 skips the name and its "=": for "data" and the
    // entry "DATA=/SRV" it cuts 5 characters and gives "/SRV".
    return at == 0 ? std::string() : list()[at].substr(name.size() + 1);
}

std::string RegisterDatabaseName(const std::string& value) {
    if (IsDefaultDirectory(value)) return value;
    std::string name = Capitals(value);
    if (!name.empty() && isSeparator(name.back())) name.pop_back();
    // A name that already has a folder is not added again, so registering it twice leaves one
    // entry.
    if (!name.empty() && AliasValue(name).empty()) list().push_back(name + "=" + name);
    return name;
}

std::string DatabaseFolder(const std::string& databaseName) {
    std::string folder;
    if (IsDefaultDirectory(databaseName)) {
        folder = platform::programFolder();
    } else {
        const std::string name = Capitals(databaseName);
        folder = AliasValue(name);
        // A name without an entry is taken as the folder itself: "c:\db" becomes "C:\DB" and,
        // after the steps below, "C:/DB/".
        if (folder.empty()) folder = name;
    }
    for (char& c : folder)
        if (c == '\\') c = '/';
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace database_aliases
