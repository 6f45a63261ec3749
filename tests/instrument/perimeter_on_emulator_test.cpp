// The device layer and the perimeter against the emulator, through the real serial code.
#include "emulator/emulator.h"
#include "instrument/perimtr.h"
#include "instrument/program_behaviour.h"
#include "instrument/rs_block.h"
#include "platform/message_box.h"
#include "tests/support/failure_text.h"
#include "tests/support/link_on_com1.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/pseudo_terminal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using emulator::busyReply;
using emulator::wrongCommandReply;
using emulator::wrongSerialNumberReply;
using emulator::wrongTypeReply;
using testing_support::failureText;

namespace {

// Sends the perimeter's commands over the serial code to an emulated device and checks both ends.
// The fixture opens the link, makes the global Perimeter and offers two levers: the emulator's
// model, which decides how replies look, and its log, which shows the bytes that arrived and when.
// A test sets the model, calls a command and compares the log with the fields, message box or
// failure text left on the calling side. Settings on the model, on RSBlock and on Perimeter last
// until changed, so the order of steps within a test counts.
const std::string firstByteText =
    "RS232. Ошибка задержки приема первого байта. Проверьте правильность соединения PC и устройства.";
const std::string typeText = "Принятый тип устройства не соответствует посланному.";
const std::string serialText = "Принятый серийный номер устройства не соответствует посланному.";
const std::string busyText = "RS232. Устройство занято. Возможно, оно находится в режиме местного управления.";
const std::string commandText = "Код принятой команды не соответствует коду посланной.";
const std::string incompleteText = "RS232. Неполный ответ устройства.";

class PerimeterOnEmulator : public ::testing::Test {
protected:
    void SetUp() override {
        setProgramBehaviour(examinationBehaviour);
        ASSERT_TRUE(testing_support::openLinkOnCom1(4800));
        Perimeter = std::make_unique<TPerimeter>();
    }
    void TearDown() override {
        // Taken down in the reverse order of SetUp(): the perimeter first, then the link it talks
        // through, both while emulator_ still exists.
        Perimeter.reset();
        RSBlock.reset();
        setProgramBehaviour(examinationBehaviour);
    }

    void configure(const std::function<void(emulator::PerimeterModel&)>& change) { emulator_.configure(change); }
    // Without a count the faults hold for every later reply until the next call, so
    // spoilReplies(0) puts healthy replies back. truncatedTo is the number of bytes a reply is cut
    // to; without it the length is left alone.
    void spoilReplies(unsigned faults, std::optional<std::size_t> truncatedTo = std::nullopt,
                      std::size_t count = emulator::PerimeterModel::everyReply) {
        configure([&](emulator::PerimeterModel& model) { model.spoilReplies(faults, truncatedTo, count); });
    }
    std::vector<emulator::ReceivedBlock> log() const { return emulator_.receivedBlocks(); }
    // The payload of the last block the device received.
    Bytes lastCommand() const {
        const auto blocks = log();
        // An empty log has no block to strip and gives an empty payload.
        if (blocks.empty()) return {};
        const Bytes& block = blocks.back().bytes;
        // Drops the first and last byte, the frame around the payload. A query logged as 06 00 00
        // 00 00 FA is 6 bytes long and adds up to 0x100, so 06 is the length and FA the checksum;
        // 00 00 00 00 is left.
        return Bytes(block.begin() + 1, block.end() - 1);
    }

    emulator::Emulator emulator_;
    // Takes its path from emulator_, so it must stay declared after it.
    testing_support::ComPortVariable com1_{1, emulator_.devicePath()};
    testing_support::MessageBoxRecorder boxes_;
};

// The checks run in a fixed order, so a combination of faults shows which one is reported.
TEST_F(PerimeterOnEmulator, ReplyChecksInTheirOrderAndTexts) {
    // A single fault gives the same text in whatever order the checks run; the pairs fix the
    // order. Too short beats busy, a wrong type beats busy and a wrong command, a wrong serial
    // number beats busy, and busy beats a wrong command.
    struct Case {
        const char* name;
        unsigned faults;
        std::optional<std::size_t> truncatedTo;
        std::string text;
    } cases[] = {
        {"wrong type", wrongTypeReply, {}, typeText},
        {"wrong type and command", wrongTypeReply | wrongCommandReply, {}, typeText},
        {"wrong type, busy", busyReply | wrongTypeReply, {}, typeText},
        {"wrong serial number", wrongSerialNumberReply, {}, serialText},
        {"wrong serial number, busy", busyReply | wrongSerialNumberReply, {}, serialText},
        {"busy", busyReply, {}, busyText},
        {"busy beats wrong command", busyReply | wrongCommandReply, {}, busyText},
        {"wrong command", wrongCommandReply, {}, commandText},
        {"no header at all", 0, 0, incompleteText},
        {"header cut short", 0, 3, incompleteText},
        {"short and busy", busyReply, 3, incompleteText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        spoilReplies(c.faults, c.truncatedTo);
        const std::size_t before = log().size();
        EXPECT_EQ(failureText([] { Perimeter->StopStimulus(); }), c.text);
        EXPECT_EQ(log().size() - before, 3u) << "three tries";
    }
    spoilReplies(0);
    EXPECT_EQ(failureText([] { Perimeter->StopStimulus(); }), "no failure");
}

TEST_F(PerimeterOnEmulator, AFailedTryIsRepeatedWithTheSameBytes) {
    // The first two replies are spoiled and the third is good, so the call succeeds on its last
    // try and the status bit comes from that reply.
    spoilReplies(busyReply, std::nullopt, 2);
    configure([](emulator::PerimeterModel& model) { model.setStatus(0x01); });
    EXPECT_TRUE(Perimeter->GetStatus());
    const auto blocks = log();
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].bytes, blocks[1].bytes);
    EXPECT_EQ(blocks[1].bytes, blocks[2].bytes);
}

TEST_F(PerimeterOnEmulator, ReplyWithoutTheDataReadFromItFailsAndLeavesNoOldValue) {
    configure([](emulator::PerimeterModel& model) {
        model.setStatus(0x02);
        model.setReactionTimes({250});
    });
    EXPECT_FALSE(Perimeter->GetStatus());
    EXPECT_TRUE(Perimeter->StatusBit1);

    spoilReplies(0, 4);  // the header alone, no status byte
    EXPECT_EQ(failureText([] { Perimeter->GetStatus(); }), incompleteText);
    spoilReplies(0);

    Perimeter->Mode = TPerimeter::reactionTime;
    Perimeter->SendParams();
    Perimeter->Stimulus();
    // This 250 is what the failed call below must not leave standing: Response is to fall back to
    // noResponse.
    EXPECT_EQ(Perimeter->Response, 250);
    spoilReplies(0, 5);  // one byte of the two of a reaction time
    const std::size_t before = log().size();
    EXPECT_EQ(failureText([] { Perimeter->Stimulus(); }), incompleteText);
    EXPECT_EQ(log().size() - before, 3u);
    EXPECT_EQ(Perimeter->Response, TPerimeter::noResponse);
}

TEST_F(PerimeterOnEmulator, SilentDeviceGetsThreeTriesWithThePausesBetween) {
    emulator_.setBehaviour({emulator::Fault::Silent});
    struct Case {
        const char* program;
        ProgramBehaviour behaviour;
    } cases[] = {{"examination", examinationBehaviour}, {"trainer", trainerBehaviour}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        setProgramBehaviour(c.behaviour);
        // Shortened because the silent device costs the full time-out on all three tries.
        RSBlock->FirstByteTimeout = 100;
        const std::size_t before = log().size();
        EXPECT_EQ(failureText([] { Perimeter->GetStatus(); }), firstByteText);
        const auto blocks = log();
        ASSERT_EQ(blocks.size() - before, 3u);
        // Each try waits its first-byte time-out (plus 2 ms per byte sent at 4800 baud), then the pause;
        // some milliseconds go to the grain of the tick counter and to when the emulator logs a block
        // on a busy machine. Half the shorter pause is still told apart from no pause at all.
        const auto least = std::chrono::milliseconds(100 + 10 + c.behaviour.retryPauseMs - 25);
        // Starts one past before, so the gaps compared lie within this case and not between it and
        // the last one. Three blocks give two gaps.
        for (std::size_t i = before + 1; i < blocks.size(); ++i)
            EXPECT_GE(blocks[i].receivedAt - blocks[i - 1].receivedAt, least) << "before try " << i - before + 1;
    }
}

TEST_F(PerimeterOnEmulator, OnlyTheTrainerPausesAfterAStatusQuery) {
    struct Case {
        ProgramBehaviour behaviour;
        bool pauses;
    } cases[] = {{examinationBehaviour, false}, {trainerBehaviour, true}};
    for (const auto& c : cases) {
        setProgramBehaviour(c.behaviour);
        const auto start = std::chrono::steady_clock::now();
        Perimeter->GetStatus();
        if (c.pauses) {
            EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
        }
    }
}

TEST_F(PerimeterOnEmulator, ParameterBytesOfEveryCommandInEveryMode) {
    emulator_.setIdentity({3, 0x1234});
    Perimeter->SerialNum = 0x1234;
    // The serial number goes low byte first, after the device type 3: 0x1234 becomes 0x34, 0x12.
    // Unequal bytes would show a swap.
    const Bytes header = {3, 0x34, 0x12};
    struct Case {
        const char* name;
        std::function<void(TPerimeter&)> send;
        // Exposure goes out in tens of milliseconds, low byte first: 1200 gives 120, sent as 0x78
        // 0x00, and 65535 gives 6553, or 0x1999, sent as 0x99 0x19. The brightness of a light goes
        // out as its level code, so Ampl 11 arrives as 100 and Ampl 5 as 6.
        Bytes parameters;  // after the header: the command code and its parameters
        // The time-out expected once the command is done. Commands that set none keep the last
        // one, so the cases hang together: the status query finds the 200 of the stimulus-off
        // case, and those after command 16 find the 321 set there.
        std::uint16_t firstByteTimeout;
    } cases[] = {
        {"params, mode 0 sends the mode alone",
         [](TPerimeter& p) { p.Mode = 0, p.Sound = true, p.NumPoint = 2, p.PointAmpl = 5, p.Fon = 3, p.SendParams(); },
         {4, 0},
         200},
        {"params, mode 3 with sound and fixation 2",
         [](TPerimeter& p) { p.Mode = 3, p.Sound = true, p.NumPoint = 2, p.PointAmpl = 5, p.Fon = 3, p.SendParams(); },
         {4, 3, 0x82, 50, 30},
         200},
        {"params, mode 1 without sound",
         [](TPerimeter& p) {
             // The fixation byte is NumPoint with the top bit added for sound: 1 here, but 0x82 in
             // the case above, where NumPoint is 2 and sound is on. PointAmpl 10 times ten gives
             // 100.
             p.Mode = 1, p.Sound = false, p.NumPoint = 1, p.PointAmpl = 10, p.Fon = 0, p.SendParams();
         },
         {4, 1, 1, 100, 0},
         200},
        {"params, brightness times ten keeps the low byte",
         [](TPerimeter& p) {
             // 26 times ten is 260, whose low byte is 4, and 255 times ten is 2550, whose low byte
             // is 246.
             p.Mode = 2, p.Sound = false, p.NumPoint = 0, p.PointAmpl = 26, p.Fon = 255, p.SendParams();
         },
         {4, 2, 0, 4, 246},
         200},
        // The mode goes to the instrument first: it decides how the stimulus is read and answered.
        {"stimulus, mode 0",
         [](TPerimeter& p) { p.Mode = 0, p.Led = 7, p.Ampl = 11, p.SendParams(), p.Stimulus(); },
         {6, 7, 100},
         50},
        {"stimulus, mode 3",
         [](TPerimeter& p) { p.Mode = 3, p.Led = 192, p.Ampl = 5, p.SendParams(), p.Stimulus(); },
         {6, 192, 6},
         1500},
        {"stimulus, mode 2 adds the frequency",
         [](TPerimeter& p) { p.Mode = 2, p.Led = 241, p.Ampl = 10, p.Freq = 30, p.SendParams(), p.Stimulus(); },
         {6, 241, 63, 30},
         50},
        {"stimulus, mode 1 with 1200 ms",
         [](TPerimeter& p) { p.Mode = 1, p.Led = 0, p.Ampl = 1, p.Duration = 1200, p.SendParams(), p.Stimulus(); },
         {6, 0, 1, 0x78, 0x00},
         50},
        {"stimulus, mode 1 with the longest exposure",
         [](TPerimeter& p) { p.Mode = 1, p.Led = 3, p.Ampl = 0, p.Duration = 65535, p.SendParams(), p.Stimulus(); },
         {6, 3, 0, 0x99, 0x19},
         50},
        {"stimulus off", [](TPerimeter& p) { p.StopStimulus(); }, {7}, 200},
        {"status keeps the time-out", [](TPerimeter& p) { p.GetStatus(); }, {1}, 200},
        {"command 16",
         [](TPerimeter& p) { RSBlock->FirstByteTimeout = 321, p.Command16(3, 100, 150); },
         {16, 3, 100, 150},
         321},
        {"stop process", [](TPerimeter& p) { p.StopProcess(); }, {254}, 321},
        {"initialise", [](TPerimeter& p) { p.Initialize(); }, {9}, 321},
        {"command 5", [](TPerimeter& p) { p.Command5(); }, {5}, 321},
        {"command 8", [](TPerimeter& p) { p.Command8(); }, {8}, 321},
        {"command 21", [](TPerimeter& p) { p.Command21(); }, {21}, 321},
        {"command 40", [](TPerimeter& p) { EXPECT_TRUE(p.Command40()); }, {40}, 321},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.send(*Perimeter);
        Bytes expected = header;
        expected.insert(expected.end(), c.parameters.begin(), c.parameters.end());
        EXPECT_EQ(lastCommand(), expected);
        EXPECT_EQ(RSBlock->FirstByteTimeout, c.firstByteTimeout);
    }
    // The last parameters sent belong to the longest exposure, mode 1. The commands after it,
    // initialise among them, are expected to leave the mode as it was.
    EXPECT_EQ(emulator_.parameters().mode, 1);
}

TEST_F(PerimeterOnEmulator, StatusBitsAndReactionTimes) {
    struct StatusCase {
        std::uint8_t status;
        // result is bit 0 of the status byte, bit1 the bit of value 2 and bit2 that of value 4; in
        // 0xFF the remaining bits are set too and must disturb none of them.
        bool result, bit1, bit2;
    } statuses[] = {{0x00, false, false, false},
                    {0x01, true, false, false},
                    {0x02, false, true, false},
                    {0x04, false, false, true},
                    {0xFF, true, true, true}};
    for (const auto& c : statuses) {
        configure([&](emulator::PerimeterModel& model) { model.setStatus(c.status); });
        EXPECT_EQ(Perimeter->GetStatus(), c.result) << int(c.status);
        EXPECT_EQ(Perimeter->StatusBit1, c.bit1) << int(c.status);
        EXPECT_EQ(Perimeter->StatusBit2, c.bit2) << int(c.status);
    }

    configure([](emulator::PerimeterModel& model) { model.setReactionTimes({180, 999, 1000}); });
    Perimeter->Mode = TPerimeter::reactionTime;
    Perimeter->SendParams();
    // The fourth stimulus is answered with 180 again: the emulator starts its list over once it
    // runs out.
    for (std::uint16_t expected : {180, 999, 1000, 180}) {
        Perimeter->Stimulus();
        EXPECT_EQ(Perimeter->Response, expected);
    }

    // A simulated patient: times in the range, and misses that come only after 1000 ms.
    configure([](emulator::PerimeterModel& model) { model.setPatient({150, 400, 0.3, 7}); });
    for (int i = 0; i < 8; ++i) {
        // Taken before the call because Stimulus() returns when the reply is in, so the time it
        // takes covers the patient's delay.
        const auto start = std::chrono::steady_clock::now();
        Perimeter->Stimulus();
        if (Perimeter->Response == emulator::PerimeterModel::missMs) {
            EXPECT_GE(std::chrono::steady_clock::now() - start, 1000ms);
        } else {
            EXPECT_GE(Perimeter->Response, 150);
            EXPECT_LE(Perimeter->Response, 400);
        }
    }
}

TEST_F(PerimeterOnEmulator, TheLogDecodesEachCommand) {
    Perimeter->Mode = 3, Perimeter->Sound = true, Perimeter->NumPoint = 2, Perimeter->PointAmpl = 5, Perimeter->Fon = 3;
    Perimeter->SendParams();
    Perimeter->Led = 192, Perimeter->Ampl = 11;
    Perimeter->Stimulus();
    // Led and Ampl stay as they were, so the second stimulus repeats light 192 and code 100, and
    // its log text differs by mode and exposure.
    Perimeter->Mode = 1, Perimeter->Duration = 1200;
    Perimeter->SendParams();
    Perimeter->Stimulus();
    Perimeter->Command16(3, 100, 150);
    const auto blocks = log();
    ASSERT_EQ(blocks.size(), 5u);
    EXPECT_EQ(
        blocks[0].command,
        "type 3, serial number 1: command 4 (parameters): mode 3, fixation kind 2 with sound, fixation brightness "
        "50, background 30");
    // The stimulus command itself carries no mode; the emulator names the one from the parameters
    // it received before.
    EXPECT_EQ(blocks[1].command,
              "type 3, serial number 1: command 6 (stimulus) in mode 3: light 192, brightness code 100");
    EXPECT_EQ(blocks[3].command,
              "type 3, serial number 1: command 6 (stimulus) in mode 1: light 192, brightness code 100, 1200 ms");
    EXPECT_EQ(blocks[4].command, "type 3, serial number 1: command 16: 3, 100, 150");
}

TEST_F(PerimeterOnEmulator, IdentifyStopsAtTheFirstSpeedThatAnswers) {
    struct Case {
        // Speeds are probed from the fastest down. A probe at the wrong speed is logged but gets
        // no answer, so a device at 9600 costs two time-outs before its own speed is reached.
        std::int32_t listening;
        std::vector<std::int32_t> probed;
    } cases[] = {{115200, {115200}}, {9600, {115200, 19200, 9600}}, {4800, {115200, 19200, 9600, 4800}}};
    // 513 is 0x0201, two unequal bytes, so a serial number read in the wrong order would come out
    // as 258.
    emulator_.setIdentity({7, 513});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.listening);
        configure([&](emulator::PerimeterModel& model) { model.setListenBaudRate(c.listening); });
        RSBlock->FirstByteTimeout = 300;
        const std::size_t before = log().size();
        std::int32_t found = 0;
        EXPECT_EQ(Perimeter->Identify(found), 513);
        EXPECT_EQ(found, c.listening);
        // The type is left in the receive buffer, behind the first byte, while Identify() returns
        // the serial number.
        EXPECT_EQ(RSBlock->RxBuf[1], 7);
        const auto blocks = log();
        std::vector<std::int32_t> probed;
        for (std::size_t i = before; i < blocks.size(); ++i) {
            // The probe goes to type 0 and serial number 0 with command code 0, the same bytes at
            // each speed.
            EXPECT_EQ(blocks[i].bytes, (Bytes{0x06, 0, 0, 0, 0, 0xFA}));
            probed.push_back(blocks[i].lineBaudRate);
        }
        EXPECT_EQ(probed, c.probed);
        EXPECT_EQ(emulator_.lineBaudRate(), c.listening) << "the link stays at the speed that answered";
    }
}

TEST_F(PerimeterOnEmulator, IdentifyFailures) {
    std::int32_t found = 0;
    spoilReplies(busyReply);
    EXPECT_EQ(failureText([&] { Perimeter->Identify(found); }), busyText);
    spoilReplies(wrongCommandReply);
    EXPECT_EQ(failureText([&] { Perimeter->Identify(found); }), commandText);
    spoilReplies(0);
    emulator_.setBehaviour({emulator::Fault::Silent});
    RSBlock->FirstByteTimeout = 50;
    const std::size_t before = log().size();
    EXPECT_EQ(failureText([&] { Perimeter->Identify(found); }), firstByteText);
    // found is left at the last speed tried although nothing answered, so its value alone does not
    // tell that a device was found.
    EXPECT_EQ(found, 4800);
    // One try at each of the four speeds, not the three tries that GetStatus() makes.
    EXPECT_EQ(log().size() - before, 4u);
}

TEST_F(PerimeterOnEmulator, DetectDeviceReportsWhatAnsweredAndGoesBackTo4800) {
    configure([](emulator::PerimeterModel& model) { model.setListenBaudRate(115200); });
    boxes_.answers = {platform::mrYes};
    Perimeter->DetectDevice();
    ASSERT_EQ(boxes_.boxes.size(), 2u);
    EXPECT_EQ(boxes_.boxes[0].text, "В сети должно работать ТОЛЬКО ОДНО устройство. Это действительно так?");
    EXPECT_EQ(boxes_.boxes[0].buttons, platform::MessageButtons::YesNo);
    EXPECT_EQ(boxes_.boxes[1].kind, platform::MessageKind::Information);
    EXPECT_EQ(
        boxes_.boxes[1].text,
        "Обнаружено устройство:\nТип:  Неизвестное устройство.\nСерийный номер:  1.\nСкорость передачи:  115200.");
    EXPECT_EQ(RSBlock->BaudRate, 4800);
    EXPECT_EQ(emulator_.lineBaudRate(), 4800);

    const std::size_t before = log().size();
    boxes_.answers = {platform::mrNo};
    Perimeter->DetectDevice();
    EXPECT_EQ(log().size(), before) << "No sends nothing";

    emulator_.setBehaviour({emulator::Fault::Silent});
    RSBlock->FirstByteTimeout = 50;
    // The recorder still holds the boxes of the earlier runs, which would spoil the count below.
    boxes_.boxes.clear();
    boxes_.answers = {platform::mrYes};
    Perimeter->DetectDevice();
    ASSERT_EQ(boxes_.boxes.size(), 2u);
    EXPECT_EQ(boxes_.boxes[1].kind, platform::MessageKind::Error);
    EXPECT_EQ(boxes_.boxes[1].text, firstByteText);
    // The speed goes back after a failure as well, not just after a device was found.
    EXPECT_EQ(emulator_.lineBaudRate(), 4800);
}

TEST_F(PerimeterOnEmulator, DialogWrappersAskConfirmAndShowFailures) {
    struct Case {
        const char* name;
        // Named through TDevBase but called on the TPerimeter, so SendParamsDialog sends the
        // perimeter's own parameters, command 4.
        void (TDevBase::*dialog)();
        std::vector<int> answers;
        unsigned faults;
        // Stopping the process shows no box after a success, unlike the other two dialogs, which
        // confirm.
        std::vector<std::string> texts;  // after the question, if there is one
        std::uint8_t command;            // 0: nothing sent
    } cases[] = {
        // clang-format off
        {"initialise", &TDevBase::InitializeDialog, {platform::mrYes}, 0,
         {"Вы действительно хотите ИНИЦИАЛИЗИРОВАТЬ устройствo?", "Устройство инициализировано."}, 9},
        {"initialise refused", &TDevBase::InitializeDialog, {platform::mrNo}, 0,
         {"Вы действительно хотите ИНИЦИАЛИЗИРОВАТЬ устройствo?"}, 0},
        {"initialise failing", &TDevBase::InitializeDialog, {platform::mrYes}, busyReply,
         {"Вы действительно хотите ИНИЦИАЛИЗИРОВАТЬ устройствo?", busyText}, 9},
        {"stop process", &TDevBase::StopProcessDialog, {platform::mrYes}, 0,
         {"Вы действительно хотите ПРЕРВАТЬ ход выполнения процесса?"}, 254},
        {"stop process failing", &TDevBase::StopProcessDialog, {platform::mrYes}, wrongTypeReply,
         {"Вы действительно хотите ПРЕРВАТЬ ход выполнения процесса?", typeText}, 254},
        {"send params", &TDevBase::SendParamsDialog, {}, 0, {"Параметры переданы устройству"}, 4},
        {"send params failing", &TDevBase::SendParamsDialog, {}, wrongCommandReply, {commandText}, 4},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        spoilReplies(c.faults);
        boxes_.boxes.clear();
        boxes_.answers.assign(c.answers.begin(), c.answers.end());
        const std::size_t before = log().size();
        (Perimeter.get()->*c.dialog)();
        EXPECT_EQ(boxes_.texts(), c.texts);
        if (c.command == 0) {
            EXPECT_EQ(log().size(), before);
        } else {
            // Checked first because lastCommand() would otherwise show a block of an earlier case.
            // More than one new block is fine, as a failing command is repeated.
            ASSERT_GT(log().size(), before);
            // Index 3 is the command code, behind the type and the two bytes of the serial number.
            EXPECT_EQ(lastCommand()[3], c.command);
        }
    }
}

TEST_F(PerimeterOnEmulator, Command8IsTriedOnceAndCommand40FailsRatherThanReturnFalse) {
    spoilReplies(wrongCommandReply);
    std::size_t before = log().size();
    EXPECT_EQ(failureText([] { Perimeter->Command8(); }), commandText);
    EXPECT_EQ(log().size() - before, 1u);
    before = log().size();
    // The result type is bool, yet a spoiled reply ends in a raised failure after three tries,
    // while Command8() gives up after one.
    EXPECT_EQ(failureText([] { Perimeter->Command40(); }), commandText);
    EXPECT_EQ(log().size() - before, 3u);
}

}  // namespace
