#pragma once
// The process-wide alias list that maps the DatabaseName of every data set to a folder. Entry 1 is
// "Default Directory" (the program's folder); the others are NAME=FOLDER in capitals, from the
// section "Alias" of "dozidor.cfg" and from every folder name given as a DatabaseName (NAME=NAME).

#include <string>
#include <vector>

namespace database_aliases {

inline constexpr const char* defaultDirectory = "Default Directory";

// Fills the list anew from "dozidor.cfg" in the folder named by DOZIDOR_CFG_DIR, else /etc. The
// first use of the list loads it when nobody has.
void LoadAliases();
const std::vector<std::string>& AliasList();

// ASCII letters in capitals; other bytes (UTF-8 of file names) unchanged: the path resolver matches
// folders without regard to case anyway.
std::string Capitals(std::string text);
bool IsDefaultDirectory(const std::string& name);
// The folder of a non-empty alias entry, empty when there is none.
std::string AliasValue(const std::string& name);
// A DatabaseName as it is stored: capitals, one trailing separator removed; a name the list has no
// folder for is added as NAME=NAME. "Default Directory" in any case stays as written.
std::string RegisterDatabaseName(const std::string& value);
// The folder of a stored DatabaseName, ending with "/" unless empty; the program's folder for
// "Default Directory". A relative folder stays relative to the current folder.
std::string DatabaseFolder(const std::string& databaseName);

}  // namespace database_aliases
