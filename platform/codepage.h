#pragma once
// Conversions between Unicode (UTF-8) and the two single-byte code pages the system deals in:
// 1251 ("ANSI": window texts, settings of old installations, table passwords) and 866 ("OEM": text
// stored in tables). Tables of our own, so byte 0x98 of 1251 round-trips where iconv refuses it.

#include <string>
#include <string_view>

namespace platform {

char16_t cp1251ToUnicode(unsigned char byte);
char16_t cp866ToUnicode(unsigned char byte);

// Characters the code page lacks become '?'.
std::string cp1251ToUtf8(std::string_view bytes);
std::string utf8ToCp1251(std::string_view utf8);
std::string cp866ToUtf8(std::string_view bytes);
std::string utf8ToCp866(std::string_view utf8);

// Between the two code pages directly, as the data set translates table text.
std::string oemToAnsi(std::string_view cp866);
std::string ansiToOem(std::string_view cp1251);

// The one fixed case mapping of 1251 that stands for the system's ANSI case mapping.
unsigned char cp1251Upper(unsigned char byte);
unsigned char cp1251Lower(unsigned char byte);
std::string cp1251UpperText(std::string_view bytes);
std::string cp1251LowerText(std::string_view bytes);
// The upper case of 866 text, for case-blind comparing of what tables hold.
unsigned char cp866Upper(unsigned char byte);
std::string cp866UpperText(std::string_view bytes);

bool isValidUtf8(std::string_view bytes);

// Code points, for widths counted in characters; malformed bytes become U+FFFD.
std::u32string utf8ToUtf32(std::string_view utf8);
std::string utf32ToUtf8(std::u32string_view text);

}  // namespace platform
