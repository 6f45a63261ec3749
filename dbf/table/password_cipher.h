#pragma once
// The table password cipher: one XOR transform that serves descriptors, records, memos and index pages.

#include <cstdint>
#include <string_view>

// Transforms count bytes from source into target (they may be the same buffer). Byte i becomes
// source[i] XOR ((i AND 0xFF) OR password[i mod length]); applying it twice restores the bytes. An
// empty password copies the bytes unchanged. Answers 0 for an empty password, else 1 when encipher is
// set and -1 when it is clear; the transform itself is the same both ways.
std::int32_t CryptBuffer(std::string_view password, const std::uint8_t* source, std::uint8_t* target, bool encipher,
                         std::int32_t count);

// The entry the memo and index files call; the same as CryptBuffer.
std::int32_t CipherBuffer(std::string_view password, const std::uint8_t* source, std::uint8_t* target, bool encipher,
                          std::int32_t count);
