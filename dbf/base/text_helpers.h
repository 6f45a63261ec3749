#pragma once
// File-name and fixed-text helpers of the engine. Paths may separate folders with "/" or "\".

#include <string>
#include <string_view>

// The name unchanged when its file-name part has an extension, else name + extension (".DBF").
std::string AddDefaultExt(std::string_view name, std::string_view extension);

// The file-name part without folders and without its last extension: "C:\DB\REACT.DBF" gives
// "REACT", "A.B.NDX" gives "A.B".
std::string FileBaseName(std::string_view path);

// The part after the last "\\", ":" or "/"; the part up to and with it ("" when there is none).
std::string_view FileNameWithoutFolder(std::string_view path);
std::string_view FolderOfPath(std::string_view path);

// Appends the character until the text has n characters.
void PadPChar(std::string& text, char character, std::size_t n);

// Drops trailing blanks.
void TrimPChar(std::string& text);
std::string_view TrimmedPChar(std::string_view text);

// The system's ANSI upper-case mapping over n bytes in place.
void UpperPChar(char* bytes, std::size_t n);

// Byte-wise compare of zero-terminated texts, bytes unsigned: negative, 0 or positive.
int ComparePChar(const char* a, const char* b);

// The same with the letters a-z equal to A-Z.
int ComparePCharNoCase(const char* a, const char* b);
