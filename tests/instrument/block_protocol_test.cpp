// The block protocol over a real pseudo-terminal, through the serial port code, against the emulator.

#include "emulator/emulator.h"
#include "instrument/rs_block.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/pseudo_terminal.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>
#include <stdexcept>
#include <thread>

using emulator::Behaviour;
using emulator::Fault;
using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

namespace {

const std::string firstByteText =
    "RS232. Ошибка задержки приема первого байта. Проверьте правильность соединения PC и устройства.";
const std::string insideBlockText = "RS232. Ошибка задержки приема внутри блока.";
const std::string checksumText = "RS232. Ошибка контрольной суммы.";

// Stimulus off: a command without parameters whose reply is its header alone.
const Bytes echoedCommand = {0x03, 0x01, 0x00, 0x07};
const Bytes echoedReply = {0x06, 0x03, 0x01, 0x00, 0x07, 0xEF};

class BlockProtocolAgainstEmulator : public ::testing::Test {
protected:
    void SetUp() override {
        // Started as a program starts: no settings yet, so the first free port (the emulator's
        // COM1, the only one) at the default speed of 9600 baud.
        block_ = std::make_unique<TRS_Block>();
        platform::IniFile noSettings("/nonexistent/Varnex.ini");
        block_->LoadSettings(noSettings);
        ASSERT_TRUE(block_->Handle.isOpen());
        ASSERT_EQ(emulator_.lineBaudRate(), 9600);
        ASSERT_TRUE(boxes_.boxes.empty());
        block_->FirstByteTimeout = 300;
        block_->InterByteTimeout = 50;
    }

    void send(const Bytes& payload) {
        block_->BeginBlock();
        for (auto b : payload) block_->AddByte(b);
        block_->SendBlock();
    }

    // The text Receive fails with, or empty when it succeeds.
    std::string receiveFailure() {
        try {
            block_->Receive();
            return {};
        } catch (const std::runtime_error& e) {
            return e.what();
        }
    }

    Bytes received(std::size_t count) const { return Bytes(block_->RxBuf.begin(), block_->RxBuf.begin() + count); }

    // Waits until bytes are waiting on the program's side of the line.
    bool bytesWaiting(std::chrono::milliseconds limit) const {
        pollfd p{block_->Handle.fd(), POLLIN, 0};
        return ::poll(&p, 1, static_cast<int>(limit.count())) == 1;
    }

    emulator::Emulator emulator_;
    testing_support::ComPortVariable com1_{1, emulator_.devicePath()};
    testing_support::MessageBoxRecorder boxes_;
    std::unique_ptr<TRS_Block> block_;
};

TEST_F(BlockProtocolAgainstEmulator, FramesBlocksBothWaysAndResendsTheSameBytes) {
    send({0x00, 0x00, 0x00, 0x00});
    EXPECT_EQ(block_->TxLen, 5);
    EXPECT_EQ(receiveFailure(), "");
    EXPECT_EQ(received(6), (Bytes{0x06, 0x03, 0x01, 0x00, 0x00, 0xF6}));  // type 3, serial number 1

    send({0x03, 0x01, 0x00, 0x04, 0x03, 0x82});
    EXPECT_EQ(receiveFailure(), "");
    EXPECT_EQ(received(6), (Bytes{0x06, 0x03, 0x01, 0x00, 0x04, 0xF2}));
    block_->ResendAndReceive();
    block_->SendAndReceive();  // length and checksum made again from the same buffer

    ASSERT_TRUE(emulator_.waitForBlocks(4, 2s));
    const auto log = emulator_.receivedBlocks();
    const Bytes parameters = {0x08, 0x03, 0x01, 0x00, 0x04, 0x03, 0x82, 0x6B};
    EXPECT_EQ(log[0].bytes, (Bytes{0x06, 0x00, 0x00, 0x00, 0x00, 0xFA}));
    EXPECT_EQ(log[1].bytes, parameters);
    EXPECT_EQ(log[2].bytes, parameters);
    EXPECT_EQ(log[3].bytes, parameters);
}

TEST_F(BlockProtocolAgainstEmulator, EachFaultOfTheLineGivesItsText) {
    struct Case {
        const char* name;
        Behaviour behaviour;
        const std::string& text;
    } cases[] = {
        {"silent", {Fault::Silent}, firstByteText},
        {"first byte after the deadline", {Fault::LateFirstByte, 600}, firstByteText},
        {"stop after the length byte", {Fault::StopInsideBlock, 0, 1}, insideBlockText},
        {"stop before the checksum", {Fault::StopInsideBlock, 0, 5}, insideBlockText},
        {"slow bytes", {Fault::SlowBytes, 150}, insideBlockText},
        {"corrupt checksum", {Fault::CorruptChecksum}, checksumText},
        {"length byte 1", {Fault::LengthByteOne}, checksumText},
        // No resynchronisation: the first stray byte, 0x55, is taken as the length of the block.
        {"stray bytes before the reply", {Fault::StrayBytesBeforeReply}, insideBlockText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        emulator_.setBehaviour(c.behaviour);
        send(echoedCommand);
        EXPECT_EQ(receiveFailure(), c.text);
        // Whatever the fault leaves on the line is purged before the next block goes out.
        const unsigned pauses = c.behaviour.fault == Fault::SlowBytes ? 6 : 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(c.behaviour.delayMs * pauses));
    }
}

TEST_F(BlockProtocolAgainstEmulator, FaultsWithinTheTimeOutsAreTolerated) {
    const Behaviour cases[] = {
        {Fault::LateFirstByte, 100},
        {Fault::SlowBytes, 10},
        {Fault::PauseInsideBlock, 10, 3},
    };
    for (const auto& behaviour : cases) {
        emulator_.setBehaviour(behaviour);
        send(echoedCommand);
        EXPECT_EQ(receiveFailure(), "") << "fault " << int(behaviour.fault);
        EXPECT_EQ(received(6), echoedReply);
    }
}

TEST_F(BlockProtocolAgainstEmulator, ALateByteInsideTheBlockFailsThoughTheRestComesLater) {
    emulator_.setBehaviour({Fault::PauseInsideBlock, 300, 3});
    send(echoedCommand);
    EXPECT_EQ(receiveFailure(), insideBlockText);
    EXPECT_EQ(received(3), (Bytes{0x06, 0x03, 0x01}));

    ASSERT_TRUE(bytesWaiting(2s));  // the rest of the old reply, purged before the next block
    emulator_.setBehaviour({});
    send(echoedCommand);
    EXPECT_EQ(receiveFailure(), "");
    EXPECT_EQ(received(6), echoedReply);
}

TEST_F(BlockProtocolAgainstEmulator, StrayBytesBeforeAnExchangeArePurged) {
    emulator_.sendUnsolicited({0x55, 0x00, 0xAA, 0x0A});
    ASSERT_TRUE(bytesWaiting(2s));
    send(echoedCommand);
    EXPECT_EQ(receiveFailure(), "");
    EXPECT_EQ(received(6), echoedReply);
}

TEST_F(BlockProtocolAgainstEmulator, FirstByteAllowanceFollowsTheSpeedAndTheBlockSent) {
    struct Case {
        std::int32_t baud;
        std::size_t payload;  // bytes; TxLen is one more
        std::uint32_t allowanceMs;
    } cases[] = {
        {4800, 7, 16},   // a nine-byte block
        {115200, 4, 0},  // a six-byte block
        {1200, 100, 808},
    };
    block_->FirstByteTimeout = 0;
    std::size_t logged = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.baud);
        ASSERT_TRUE(block_->SetBaudRate(c.baud));
        Bytes payload = echoedCommand;
        payload.resize(c.payload, 0x11);

        // A silent device is waited for the allowance and no less.
        emulator_.setBehaviour({Fault::Silent});
        send(payload);
        EXPECT_EQ(block_->firstByteAllowance(), c.allowanceMs);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(receiveFailure(), firstByteText);
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(c.allowanceMs));

        ASSERT_TRUE(emulator_.waitForBlocks(++logged, 2s));
        EXPECT_EQ(emulator_.receivedBlocks().back().lineBaudRate, c.baud);
    }
    // A reply 200 ms late is in time when the allowance is 808 ms.
    emulator_.setBehaviour({Fault::LateFirstByte, 200});
    send(Bytes(100, 0x03));
    EXPECT_EQ(receiveFailure(), "");
}

TEST_F(BlockProtocolAgainstEmulator, A254BytePayloadTravelsAsA256ByteBlock) {
    Bytes payload = echoedCommand;
    payload.resize(254, 0xC3);
    send(payload);
    EXPECT_EQ(block_->TxLen, 255);
    EXPECT_EQ(receiveFailure(), "");
    EXPECT_EQ(received(6), echoedReply);

    ASSERT_TRUE(emulator_.waitForBlocks(1, 2s));
    const auto sent = emulator_.receivedBlocks().back();
    ASSERT_EQ(sent.bytes.size(), 256u);
    EXPECT_EQ(sent.bytes.front(), 0x00);
    EXPECT_EQ(sent.status, emulator::BlockStatus::Good);
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), sent.bytes.begin() + 1));
}

TEST_F(BlockProtocolAgainstEmulator, LengthByteZeroReadsA256ByteReplyAndAShortOneAfterItLeavesNoTrace) {
    emulator_.setBehaviour({Fault::LengthByteZero});
    send(echoedCommand);
    EXPECT_EQ(receiveFailure(), "");
    EXPECT_EQ(received(5), (Bytes{0x00, 0x03, 0x01, 0x00, 0x07}));
    for (std::size_t i = 5; i < 255; ++i) ASSERT_EQ(block_->RxBuf[i], i - 1) << i;  // the emulator's filling
    EXPECT_TRUE(block_->RxChecksumOK());

    emulator_.setBehaviour({});
    send(echoedCommand);
    EXPECT_EQ(receiveFailure(), "");
    EXPECT_EQ(received(6), echoedReply);
    for (std::size_t i = 6; i < block_->RxBuf.size(); ++i) ASSERT_EQ(block_->RxBuf[i], 0) << i;
}

}  // namespace
