// TRS_Block's framing and reception, on a pseudo-terminal whose other end the test drives.

#include "instrument/rs_block.h"
#include "platform/event_pump.h"
#include "platform/tick.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/pseudo_terminal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

using testing_support::ComPortVariable;
using testing_support::PseudoTerminal;

namespace {

// The first byte is the length, counting itself and the checksum; the last byte brings the sum of
// the frame to 0 modulo 256. For {9} the frame is 3, 9, 244, which adds up to 256.
std::vector<std::uint8_t> framed(std::vector<std::uint8_t> payload) {
    payload.insert(payload.begin(), static_cast<std::uint8_t>(payload.size() + 2));
    unsigned sum = 0;
    for (auto b : payload) sum += b;
    payload.push_back(static_cast<std::uint8_t>(0u - sum));
    return payload;
}

// The cases follow TxLen * 9600 / BaudRate, rounded to the nearest whole number: 8 bytes at 4800
// give 16, and 4 at 115200 give 0.33, so 0.
TEST(BlockProtocol, FirstByteAllowance) {
    struct Case {
        std::int32_t baud;
        std::uint16_t txLen;
        std::uint32_t allowance;
    } cases[] = {
        // clang-format off
        {4800, 8, 16}, {115200, 4, 0}, {9600, 5, 5},  {2400, 255, 1020},
        {19200, 3, 2},  // 1.5 goes to the even neighbour
        {19200, 5, 2},  // 2.5 as well
        {0, 8, 0},     {-9600, 8, 0},  // a hand-edited file must not divide by zero
        // clang-format on
    };
    for (const auto& c : cases) {
        TRS_Block block;
        block.BaudRate = c.baud;
        block.TxLen = c.txLen;
        EXPECT_EQ(block.firstByteAllowance(), c.allowance) << c.baud << " baud, TxLen " << c.txLen;
    }
}

TEST(BlockProtocol, AddByteRaisesPast254PayloadBytes) {
    testing_support::MessageBoxRecorder boxes;  // no port is free here
    TRS_Block block;
    block.BeginBlock();
    // BeginBlock leaves TxLen at 1, with the place of the length byte taken, so 254 bytes bring it
    // to 255. The one after that is refused and must leave the count alone.
    for (int i = 0; i < 254; ++i) block.AddByte(static_cast<std::uint8_t>(i));
    EXPECT_EQ(block.TxLen, 255);
    EXPECT_THROW(block.AddByte(0xEE), std::length_error);
    EXPECT_EQ(block.TxLen, 255);
}

// Gives the test a block already open on COM1. The members are declared in the order they depend
// on each other, so the block is destroyed first and the terminal last.
class BlockOnLine : public ::testing::Test {
protected:
    void SetUp() override {
        block_ = std::make_unique<TRS_Block>();
        block_->Port = 1;
        block_->BaudRate = 9600;
        block_->ByteSize = 8;
        block_->StopBits = 2;
        block_->Open();
        ASSERT_TRUE(block_->Handle.isOpen());
        block_->FirstByteTimeout = 5000;  // these tests are not about time-outs
        block_->InterByteTimeout = 5000;
    }
    void TearDown() override { platform::setPumpHook(nullptr); }

    PseudoTerminal pty_;
    ComPortVariable com1_{1, pty_.slavePath()};
    std::unique_ptr<TRS_Block> block_;
};

TEST_F(BlockOnLine, ShortReplyLeavesNoOlderBytesInRxBuf) {
    pty_.write(framed({1, 2, 3, 4, 5, 6, 7, 8}));
    block_->Receive();
    EXPECT_EQ(block_->RxBuf[8], 8);

    pty_.write(framed({9}));
    block_->Receive();
    EXPECT_EQ(block_->RxBuf[0], 3);
    EXPECT_EQ(block_->RxBuf[1], 9);
    // The first reply filled ten places, the second just three (0 to 2). From index 3 on nothing
    // of the older one may be left.
    for (size_t i = 3; i < block_->RxBuf.size(); ++i) ASSERT_EQ(block_->RxBuf[i], 0) << i;
}

TEST_F(BlockOnLine, WindowEventsRunWhileWaitingForTheReply) {
    int pumped = 0;
    platform::setPumpHook([&] {
        // The reply is written from inside the third pump, so it can arrive only if the block
        // pumps events while it waits.
        if (++pumped == 3) pty_.write(framed({0x42}));
    });
    block_->BeginBlock();
    block_->AddByte(0x42);
    block_->SendAndReceive();
    EXPECT_GE(pumped, 3);
    EXPECT_EQ(block_->RxBuf[1], 0x42);
}

TEST_F(BlockOnLine, BytesThatATerminalWouldTranslatePassBothWays) {
    // Line feed, carriage return, the two flow-control characters, interrupt, suspend and erase,
    // then 0xFF: a line not in raw mode would change, swallow or act on such bytes.
    const std::vector<std::uint8_t> payload = {0x0A, 0x0D, 0x11, 0x13, 0x03, 0x1A, 0x7F, 0xFF};
    block_->BeginBlock();
    for (auto b : payload) block_->AddByte(b);
    block_->SendBlock();
    EXPECT_EQ(pty_.read(payload.size() + 2), framed(payload));

    pty_.write(framed(payload));
    block_->Receive();
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), block_->RxBuf.begin() + 1));
}

// Waits measured as "start + limit" end at once, or never, when the counter wraps in between.
TEST_F(BlockOnLine, WaitsEndOnTimeWhenTheTickCounterWraps) {
    testing_support::MessageBoxRecorder boxes;
    for (const std::uint32_t beforeWrap : {30u, 3u}) {
        platform::shiftTickCount(0u - platform::tickCount() - beforeWrap);
        block_->FirstByteTimeout = 60;
        block_->BaudRate = 9600;
        block_->TxLen = 0;
        const auto start = std::chrono::steady_clock::now();
        try {
            block_->Receive();
            ADD_FAILURE() << "no reply came";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()).rfind("RS232. Ошибка задержки приема первого байта.", 0), 0u);
        }
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(59))
            << beforeWrap;  // whole ticks
    }
}

}  // namespace
