// The table password cipher: empty passwords, the position mask, the key's repetition and the round
// trip.
#include "dbf/table/password_cipher.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// The answer tells what was done: 0 for a plain copy, against 1 after enciphering and -1 after
// deciphering in the next test.
TEST(PasswordCipher, EmptyPasswordCopiesAndAnswersZero) {
    const std::array<std::uint8_t, 4> source = {1, 2, 0x1A, 0xFF};
    std::array<std::uint8_t, 4> target{};
    EXPECT_EQ(CryptBuffer("", source.data(), target.data(), true, 4), 0);
    EXPECT_EQ(target, source);
    // Source and target may be the same memory, which the record tests rely on when they decipher
    // in place.
    std::array<std::uint8_t, 4> same = source;
    EXPECT_EQ(CryptBuffer("", same.data(), same.data(), false, 4), 0);
    EXPECT_EQ(same, source);
}

TEST(PasswordCipher, PositionShowsThroughMissingPasswordBits) {
    // Zero bytes come out as the mask itself, which is the key byte OR the low byte of the
    // position: 0x40 | 2 gives 0x42 for the third byte.
    std::vector<std::uint8_t> bytes(3, 0);
    EXPECT_EQ(CryptBuffer("\x40", bytes.data(), bytes.data(), true, 3), 1);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0x40, 0x41, 0x42}));
    EXPECT_EQ(CryptBuffer("\x40", bytes.data(), bytes.data(), false, 3), -1);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0, 0, 0}));
}

TEST(PasswordCipher, PositionMaskWrapsAt256AndKeyRepeats) {
    std::vector<std::uint8_t> bytes(600, 0);
    CryptBuffer("AB", bytes.data(), bytes.data(), true, 600);
    EXPECT_EQ(bytes[0], 'A');
    EXPECT_EQ(bytes[256], 'A');  // 256 AND 0xFF is 0, and 256 is even: the same key byte as position 0
    // Position 257 is odd, so it takes the second key byte, and its low byte is 1: 0x42 | 0x01 is
    // 0x43.
    EXPECT_EQ(bytes[257], ('B' | 1));
    EXPECT_EQ(bytes[3], ('B' | 3));
    // Position 511 has the low byte 0xFF, which already sets each bit, so the key byte no longer
    // shows.
    EXPECT_EQ(bytes[0x1FF], (0xFF | 'B'));
}

TEST(PasswordCipher, RoundTripRestoresAndOtherKeyDoesNot) {
    // The sample mixes text, bytes above 0x7F, a zero and the end mark 0x1A, so neither a sign nor
    // a terminator may influence the result.
    std::vector<std::uint8_t> record = {' ', 'I', 'V', 'A', 'N', 0x8F, 0xE0, 0x00, 0x1A, 0x1F};
    std::vector<std::uint8_t> coded(record.size());
    CryptBuffer("секрет", record.data(), coded.data(), true, static_cast<std::int32_t>(record.size()));
    EXPECT_NE(coded, record);
    std::vector<std::uint8_t> back(record.size());
    CryptBuffer("секрет", coded.data(), back.data(), false, static_cast<std::int32_t>(coded.size()));
    EXPECT_EQ(back, record);
    CipherBuffer("other", coded.data(), back.data(), false, static_cast<std::int32_t>(coded.size()));
    EXPECT_NE(back, record);
}

}  // namespace
