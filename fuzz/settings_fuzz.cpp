// Reads damaged settings files: the input as Varnex.ini (every section read, the service password's
// stored form taken from it, a key written, after which every other key must read as before and
// the written one as written), as dozidor.cfg (the alias list and the folders it gives) and as a
// stored password form on its own (which must read back from the form it writes).
#include "dbf/dataset/database_aliases.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/refusals.h"
#include "instrument/salted_password.h"
#include "instrument/service_password.h"
#include "platform/ini_file.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

bool printable(std::string_view text) {
    for (const char c : text) {
        if (c < ' ' || c > '~') return false;
    }
    return true;
}

// The section names of the lines that start with "[", as far as they are plain text.
std::vector<std::string> sectionsOf(const std::string& text) {
    std::vector<std::string> names;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        const std::size_t close = line.find(']');
        if (line.size() > 2 && line[0] == '[' && close != std::string::npos && printable(line.substr(1, close - 1))) {
            names.push_back(line.substr(1, close - 1));
        }
        at = end + 1;
    }
    return names;
}

std::vector<Entries> read(const std::string& path, const std::vector<std::string>& sections) {
    const platform::IniFile ini(path);
    std::vector<Entries> all;
    for (const std::string& section : sections) all.push_back(ini.readSection(section));
    return all;
}

void settingsFile(const std::string& folder, const std::string& text) {
    const std::string path = folder + "/Varnex.ini";
    writeFuzzFile(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    platform::IniFile ini(path);
    LoadServicePassword(ini);
    ini.readInteger("RS232", "Port", 1);
    std::vector<std::string> sections = sectionsOf(text);
    if (sections.empty()) sections.push_back("Fuzz");
    const std::vector<Entries> before = read(path, sections);
    const std::string value = printable(text.substr(0, 20)) ? text.substr(0, 20) : "written";
    ini.writeString(sections.front(), "Written", value);
    const std::vector<Entries> after = read(path, sections);
    // Only the written key's line changed.
    const auto others = [](const Entries& entries) {
        Entries kept;
        for (const auto& entry : entries) {
            if (entry.first != "Written" && entry.first != "written" && entry.first != "WRITTEN") kept.push_back(entry);
        }
        return kept;
    };
    for (std::size_t i = 0; i < sections.size(); ++i) {
        if (others(before[i]) != others(after[i])) std::abort();
    }
    if (platform::IniFile(path).readString(sections.front(), "Written", "") != value) std::abort();
}

void aliasFile(const std::string& folder, const std::string& text) {
    writeFuzzFile(folder + "/dozidor.cfg", reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    setenv("DOZIDOR_CFG_DIR", folder.c_str(), 1);
    database_aliases::LoadAliases();
    for (const std::string& entry : database_aliases::AliasList()) {
        database_aliases::DatabaseFolder(entry.substr(0, entry.find('=')));
    }
    database_aliases::RegisterDatabaseName(text.substr(0, 40));
}

void storedForm(const std::string& text) {
    const std::optional<SaltedPassword> password = SaltedPassword::fromStoredForm(text);
    if (!password) return;
    const std::optional<SaltedPassword> again = SaltedPassword::fromStoredForm(password->storedForm());
    if (!again || again->storedForm() != password->storedForm()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& folder = fuzzFolder("settings");
    const std::string text(reinterpret_cast<const char*>(data), size);
    untilRefused([&] { settingsFile(folder, text); });
    untilRefused([&] { aliasFile(folder, text); });
    storedForm(text);
    return 0;
}
