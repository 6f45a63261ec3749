/*
 * Builds and splits 16-, 32- and 64-bit integers byte by byte with shifts, so results do not
 * depend on the host's byte order and the pointers need no alignment. The 64-bit and double
 * functions rest on the 32-bit ones, low half first. Nothing checks bounds: the caller must supply
 * as many bytes as the width.
 */
#pragma once
// Reading and writing fixed-width numbers in file images, little-endian and big-endian.

#include <cstdint>
#include <cstring>

namespace byte_order {

inline std::uint16_t getLe16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t getLe32(const std::uint8_t* p) {
    // Each byte is widened before it is shifted; otherwise p[3] would be promoted to signed int,
    // and a value of 0x80 or more shifted by 24 would run into the sign bit.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint64_t getLe64(const std::uint8_t* p) {
    return static_cast<std::uint64_t>(getLe32(p)) | (static_cast<std::uint64_t>(getLe32(p + 4)) << 32);
}
inline void putLe16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void putLe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void putLe64(std::uint8_t* p, std::uint64_t v) {
    putLe32(p, static_cast<std::uint32_t>(v));
    putLe32(p + 4, static_cast<std::uint32_t>(v >> 32));
}
inline std::uint16_t getBe16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }
inline std::uint32_t getBe32(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}
inline void putBe32(std::uint8_t* p, std::uint32_t v) {
    // The first byte gets the highest bits: for 0x01020304 the shifts 24, 16, 8, 0 store 01 02 03
    // 04.
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * (3 - i)));
}
inline void putBe16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}
inline double getLeDouble(const std::uint8_t* p) {
    const std::uint64_t bits = getLe64(p);
    double value;
    // Copying the bit pattern avoids the undefined behaviour of reading an integer through a
    // double pointer.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
inline void putLeDouble(std::uint8_t* p, double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    putLe64(p, bits);
}

}  // namespace byte_order
