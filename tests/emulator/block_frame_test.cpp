// The emulator's block encoding and assembly, the 256-byte block with length byte 0 included.
#include "emulator/block_frame.h"

#include <gtest/gtest.h>

using emulator::BlockAssembler;
using emulator::encodeBlock;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Checks the framing both ways: encodeBlock wraps a payload into a block, and BlockAssembler
// recovers blocks from single bytes. The first byte counts the whole block, itself and the
// checksum included, and the checksum brings the sum of the block to 0 modulo 256. For {0xFF,
// 0xFF} that is 4 + 255 + 255 = 514, which leaves 2, so the checksum is 0xFE.
TEST(EmulatorBlockFrame, EncodesLengthAndChecksum) {
    struct Case {
        Bytes payload;
        Bytes block;
    } cases[] = {
        {{}, {0x02, 0xFE}},
        {{0x00, 0x00, 0x00, 0x00}, {0x06, 0x00, 0x00, 0x00, 0x00, 0xFA}},
        {{0x03, 0x01, 0x00, 0x00}, {0x06, 0x03, 0x01, 0x00, 0x00, 0xF6}},
        {{0xFF, 0xFF}, {0x04, 0xFF, 0xFF, 0xFE}},  // the sum wraps more than once
    };
    for (const auto& c : cases) EXPECT_EQ(encodeBlock(c.payload), c.block);
}

TEST(EmulatorBlockFrame, A254BytePayloadMakesA256ByteBlockWithLengthByteZero) {
    // 254 payload bytes plus length and checksum make 256, which wraps to 0 in one byte. A payload
    // of 255 would need 257, so encodeBlock throws.
    const Bytes block = encodeBlock(Bytes(254, 0x81));
    ASSERT_EQ(block.size(), 256u);
    EXPECT_EQ(block.front(), 0x00);
    EXPECT_TRUE(emulator::blockChecksumOK(block));
    EXPECT_THROW(encodeBlock(Bytes(255, 0)), std::length_error);
}

TEST(EmulatorBlockFrame, AssemblerHandsOutEachBlockWhenItsLastByteComes) {
    const Bytes first = {0x06, 0x03, 0x01, 0x00, 0x04, 0xF2};
    const Bytes second = encodeBlock(Bytes(254, 0x07));  // length byte 0: 256 bytes
    const Bytes third = {0x01};                          // length byte 1: a block of itself alone
    Bytes line = first;
    line.insert(line.end(), second.begin(), second.end());
    line.insert(line.end(), third.begin(), third.end());

    BlockAssembler assembler;
    std::vector<Bytes> blocks;
    for (std::size_t i = 0; i < line.size(); ++i) {
        auto block = assembler.add(line[i]);
        if (block) blocks.push_back(*block);
        // After any byte either a complete block has come out or one is still open, never both and
        // never neither.
        EXPECT_EQ(assembler.inBlock(), !block) << "after byte " << i;
    }
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0], first);
    EXPECT_EQ(blocks[1], second);
    EXPECT_EQ(blocks[2], third);
    EXPECT_FALSE(emulator::blockChecksumOK(blocks[2]));
}

TEST(EmulatorBlockFrame, DroppingABlockBegunStartsAfresh) {
    BlockAssembler assembler;
    assembler.add(0x07);
    assembler.add(0x03);
    // Without the drop, 0x02 would count as the third of the seven bytes announced by 0x07 instead
    // of opening a new block.
    EXPECT_EQ(assembler.drop(), (Bytes{0x07, 0x03}));
    EXPECT_FALSE(assembler.inBlock());
    EXPECT_FALSE(assembler.add(0x02));
    EXPECT_EQ(assembler.add(0xFE), (Bytes{0x02, 0xFE}));
}

}  // namespace
