// The emulator on its pseudo-terminal, through a bare client: its answers, its log, each way it
// misbehaves on the line, and stopping it.
#include "emulator/block_frame.h"
#include "emulator/emulator.h"
#include "tests/emulator/line_client.h"

#include <gtest/gtest.h>

#include <thread>

using emulator::Behaviour;
using emulator::BlockStatus;
using emulator::Emulator;
using emulator::Fault;
using emulator_test::bytesOf;
using emulator_test::LineClient;
using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

namespace {

// Drives an emulator through its pseudo-terminal and compares the bytes that come back, their
// timing and the entries in its log. A good block holding a command is answered with the command's
// four header bytes, while the all-zero probe gets the identity instead; a block that is damaged,
// cut or too short is logged without an answer. Faults set through setBehaviour alter that normal
// reply. The emulator works while the test runs, so a test waits for a reply or for waitForBlocks
// before it relies on a new log entry.
const Bytes probe = {0x06, 0x00, 0x00, 0x00, 0x00, 0xFA};
// Stimulus off: a command without parameters whose reply is its header alone.
const Bytes echoedCommand = {0x06, 0x03, 0x01, 0x00, 0x07, 0xEF};
const Bytes echoedReply = echoedCommand;

// Long enough that a reply not sent by then is not coming.
constexpr auto quiet = 300ms;

class EmulatorOnLine : public ::testing::Test {
protected:
    // Must stay declared before client_: members are initialised in this order, and the client
    // opens the device path that the emulator provides.
    Emulator emulator_;
    LineClient client_{emulator_.devicePath()};
};

TEST_F(EmulatorOnLine, AnswersTheProbeWithItsIdentityWhichCanChangeWhileServing) {
    client_.send(probe);
    EXPECT_EQ(bytesOf(client_.receive(6, 2s)), (Bytes{0x06, 0x03, 0x01, 0x00, 0x00, 0xF6}));

    emulator_.setIdentity({0x07, 0x1234});
    client_.send(probe);
    // The serial number 0x1234 travels low byte first, as 0x34, 0x12. The checksum follows from
    // 0x06 + 0x07 + 0x34 + 0x12 = 0x53, and 0x100 - 0x53 = 0xAD.
    EXPECT_EQ(bytesOf(client_.receive(6, 2s)), (Bytes{0x06, 0x07, 0x34, 0x12, 0x00, 0xAD}));
}

TEST(Emulator, TakesItsIdentityFromTheConstructor) {
    Emulator emulator({0x09, 0x0102});
    LineClient client(emulator.devicePath());
    client.send(probe);
    EXPECT_EQ(bytesOf(client.receive(6, 2s)), emulator::encodeBlock({0x09, 0x02, 0x01, 0x00}));
}

TEST_F(EmulatorOnLine, EchoesTheCommandHeaderOfEveryCommand) {
    Bytes longCommand = {0x03, 0x01, 0x00, 0x10};
    // Fills up to the longest payload a block can carry, so this command goes out as 256 bytes
    // with length byte 0.
    longCommand.resize(254, 0x5A);
    const std::vector<Bytes> commands = {
        {0x03, 0x01, 0x00, 0x07},
        {0x03, 0x01, 0x00, 0x10, 0x03, 0x64, 0x96},
        {0x05, 0x02, 0x01, 0xFE},  // another device's header is echoed as it came
        {0x00, 0x00, 0x00, 0x06},  // a zero header with a command code is no probe
        longCommand,
    };
    for (const auto& command : commands) {
        client_.send(emulator::encodeBlock(command));
        // The expected reply is built from the first four bytes alone, so parameters must not show
        // up in it, however long the command is.
        EXPECT_EQ(bytesOf(client_.receive(6, 2s)), emulator::encodeBlock(Bytes(command.begin(), command.begin() + 4)))
            << "command of " << command.size() << " bytes, code " << int(command[3]);
    }
}

TEST_F(EmulatorOnLine, LogsEveryBlockButAnswersOnlyGoodCommands) {
    // The second block is wrong by one: 6 + 3 + 1 + 0 + 1 = 11 calls for 0xF5, not 0xF4. The last
    // one announces seven bytes and brings three, so it can only be logged once the emulator gives
    // up waiting for the rest.
    struct Case {
        Bytes block;
        BlockStatus status;
    } cases[] = {
        {emulator::encodeBlock({0x03, 0x01, 0x00}), BlockStatus::Good},  // too short for a command
        {{0x06, 0x03, 0x01, 0x00, 0x01, 0xF4}, BlockStatus::BadChecksum},
        {{0x01}, BlockStatus::BadChecksum},
        {{0x07, 0x03, 0x01}, BlockStatus::Cut},  // the rest never comes
    };
    std::size_t logged = 0;
    for (const auto& c : cases) {
        client_.send(c.block);
        // waitForBlocks is given the total since the emulator started, hence the running count.
        // The assertion is fatal because back() below needs a log that is not empty.
        ASSERT_TRUE(emulator_.waitForBlocks(++logged, 2s));
        EXPECT_TRUE(client_.receive(1, quiet).empty()) << "answered block of " << c.block.size() << " bytes";
        const auto entry = emulator_.receivedBlocks().back();
        EXPECT_EQ(entry.bytes, c.block);
        EXPECT_EQ(entry.status, c.status);
    }
    // Each bad block above was left behind: the next good one is read from its own length byte.
    client_.send(echoedCommand);
    EXPECT_EQ(bytesOf(client_.receive(6, 2s)), echoedReply);
}

TEST(Emulator, LogsTheTimeAndTheLineSpeedOfEachBlock) {
    struct Case {
        speed_t speed;
        std::int32_t baud;
    } cases[] = {{B4800, 4800}, {B19200, 19200}, {B115200, 115200}};
    // One emulator serves all three clients in turn, so its log grows across the loop, and it has
    // to go on working after a client closes the line.
    Emulator emulator;
    std::size_t logged = 0;
    for (const auto& c : cases) {
        LineClient client(emulator.devicePath(), c.speed);
        // The speed is set on the client's end of the pseudo-terminal only; the emulator has to
        // pick it up from there.
        EXPECT_EQ(emulator.lineBaudRate(), c.baud);
        const auto before = std::chrono::system_clock::now();
        client.send(echoedCommand);
        ASSERT_TRUE(emulator.waitForBlocks(++logged, 2s));
        const auto entry = emulator.receivedBlocks().back();
        EXPECT_EQ(entry.bytes, echoedCommand);
        EXPECT_EQ(entry.lineBaudRate, c.baud);
        // The log's time is checked against system_clock readings taken before the send and after
        // the wait, so the entry must carry wall-clock time rather than a steady one.
        EXPECT_GE(entry.receivedAt, before);
        EXPECT_LE(entry.receivedAt, std::chrono::system_clock::now());
    }
}

TEST_F(EmulatorOnLine, MisbehavesAsTold) {
    Bytes corrupt = echoedReply;
    corrupt.back() += 1;
    // Starts with the echoed header and is then padded with bytes equal to their own index, 4 to
    // 253, giving 254 bytes and thus a block whose length byte is 0.
    Bytes filled = {0x03, 0x01, 0x00, 0x07};
    while (filled.size() < 254) filled.push_back(static_cast<std::uint8_t>(filled.size()));
    Bytes stray = {0x55, 0xAA, 0x0D};
    Bytes strayThenReply = stray;
    strayThenReply.insert(strayThenReply.end(), echoedReply.begin(), echoedReply.end());

    struct Case {
        const char* name;
        Behaviour behaviour;
        Bytes expected;
        std::vector<std::size_t> gapBefore;  // bytes that come well after the one before (or the send)
    } cases[] = {
        {"silent", {Fault::Silent}, {}, {}},
        {"late first byte", {Fault::LateFirstByte, 300}, echoedReply, {0}},
        {"stop inside block", {Fault::StopInsideBlock, 0, 2}, {0x06, 0x03}, {}},
        {"pause inside block", {Fault::PauseInsideBlock, 300, 3}, echoedReply, {3}},
        {"corrupt checksum", {Fault::CorruptChecksum}, corrupt, {}},
        {"length byte one", {Fault::LengthByteOne}, {0x01}, {}},
        {"length byte zero", {Fault::LengthByteZero}, emulator::encodeBlock(filled), {}},
        {"slow bytes", {Fault::SlowBytes, 150}, echoedReply, {1, 2, 3, 4, 5}},
        {"stray bytes", {Fault::StrayBytesBeforeReply, 0, 1, stray}, strayThenReply, {}},
        {"behaving again", {}, echoedReply, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The behaviour is replaced before the command is sent and stays in force until the next
        // call, which is why the last case passes an empty one to return to normal replies.
        emulator_.setBehaviour(c.behaviour);
        const auto sent = std::chrono::steady_clock::now();
        client_.send(echoedCommand);
        // The limit must cover all the pauses of a reply: slow bytes allow for 6 x 150 ms plus the
        // quiet time, 1200 ms in all, while the other faults pause once at most.
        const auto pauses = c.behaviour.fault == Fault::SlowBytes ? c.expected.size() : 1;
        // One byte more than expected, to see that nothing follows.
        const auto arrivals =
            client_.receive(c.expected.size() + 1, quiet + pauses * std::chrono::milliseconds(c.behaviour.delayMs));
        EXPECT_EQ(bytesOf(arrivals), c.expected);
        for (auto i : c.gapBefore) {
            // The comparison above is not fatal, so a reply that came short still gets here and
            // must not be indexed past its end.
            if (i >= arrivals.size()) continue;
            const auto previous = i == 0 ? sent : arrivals[i - 1].at;
            EXPECT_GE(arrivals[i].at - previous, 100ms) << "before byte " << i;  // the delays are 150 ms and more
        }
    }
}

TEST_F(EmulatorOnLine, SendsBytesOutsideAnyExchange) {
    // On a line that is not raw, 0x13 and 0x11 could be taken as flow control and vanish, so their
    // arrival also shows that the client's raw mode works.
    emulator_.sendUnsolicited({0x13, 0x11, 0x0A});
    EXPECT_EQ(bytesOf(client_.receive(3, 2s)), (Bytes{0x13, 0x11, 0x0A}));
    EXPECT_TRUE(emulator_.receivedBlocks().empty());
}

TEST(Emulator, ReportsEachBlockToItsSinkOnceLogged) {
    // The list and its mutex are declared before the emulator so that they outlive it, since its
    // sink refers to both.
    std::vector<Bytes> reported;
    std::mutex reportedMutex;
    Emulator emulator({}, [&](const emulator::ReceivedBlock& block) {
        std::lock_guard lock(reportedMutex);
        reported.push_back(block.bytes);
    });
    LineClient client(emulator.devicePath());
    client.send(probe);
    client.send(echoedCommand);
    // Two replies of six bytes show that both commands were handled, so the sink's list can be
    // compared without a further wait.
    ASSERT_EQ(client.receive(12, 2s).size(), 12u);
    std::lock_guard lock(reportedMutex);
    EXPECT_EQ(reported, (std::vector<Bytes>{probe, echoedCommand}));
}

TEST(Emulator, StopsPromptlyInTheMiddleOfALongPause) {
    auto emulator = std::make_unique<Emulator>();
    LineClient client(emulator->devicePath());
    emulator->setBehaviour({Fault::LateFirstByte, 60'000});
    client.send(echoedCommand);
    // Makes sure the command has been taken in before the emulator is destroyed; otherwise it
    // could end before any pause was due.
    ASSERT_TRUE(emulator->waitForBlocks(1, 2s));
    emulator.reset();  // would hang for a minute if the pause could not be cut short
}

}  // namespace
