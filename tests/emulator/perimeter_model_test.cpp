// The perimeter model without a line: the simulated patient, the reaction mode, spoilt replies and
// the decoding of commands for the log.
#include "emulator/perimeter_model.h"

#include <gtest/gtest.h>

using emulator::PerimeterModel;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Feeds command payloads straight to PerimeterModel::answer, without length byte or checksum, and
// checks the reply payload and the delay that goes with it. The model keeps state between calls: a
// parameters command sets the mode that decides how later stimulus commands are answered, so the
// order of calls matters. Here the command is number 4 for type 3, serial number 1, with mode 3,
// fixation kind 1, fixation brightness 50 and background 30.
const Bytes reactionParameters = {3, 1, 0, 4, 3, 1, 50, 30};
const Bytes stimulus = {3, 1, 0, 6, 192, 6};

TEST(PerimeterModel, SimulatedPatientReactsInItsRangeAndMissesItsShare) {
    PerimeterModel model({});
    model.answer(reactionParameters, 4800);
    // Has to come before the stimuli: outside mode 3 their replies are four bytes long and carry
    // no time.
    model.setPatient({200, 450, 0.25, 42});
    int misses = 0;
    for (int i = 0; i < 1000; ++i) {
        const auto reply = model.answer(stimulus, 4800);
        ASSERT_TRUE(reply);
        ASSERT_EQ(reply->payload.size(), 6u);
        // The time follows the echoed header, low byte first: 450 ms would arrive as 194, 1, since
        // 194 + 256 = 450.
        const unsigned time = reply->payload[4] + 256u * reply->payload[5];
        EXPECT_EQ(reply->delayMs, time) << "answers when the patient reacts";
        // A miss is reported as a fixed time of its own, so it is counted here and kept out of the
        // range check below.
        if (time == PerimeterModel::missMs) {
            ++misses;
            continue;
        }
        EXPECT_GE(time, 200u);
        EXPECT_LE(time, 450u);
    }
    // A share of 0.25 in 1000 stimuli gives about 250 misses; the bounds leave 50 either way for
    // chance.
    EXPECT_GT(misses, 200);
    EXPECT_LT(misses, 300);
}

TEST(PerimeterModel, OnlyTheReactionModeAnswersAStimulusWithATime) {
    PerimeterModel model({});
    model.setReactionTimes({120});
    for (std::uint8_t mode : {0, 1, 2}) {
        // The mode is the fifth byte of the parameters command; the rest equals
        // reactionParameters, so the mode alone makes the difference.
        model.answer({3, 1, 0, 4, mode, 1, 50, 30}, 4800);
        const auto reply = model.answer(stimulus, 4800);
        EXPECT_EQ(reply->payload, (Bytes{3, 1, 0, 6})) << int(mode);
        EXPECT_EQ(reply->delayMs, 0u);
    }
    model.answer(reactionParameters, 4800);
    EXPECT_EQ(model.parameters().fixationBrightness, 50);
    EXPECT_EQ(model.answer(stimulus, 4800)->payload, (Bytes{3, 1, 0, 6, 120, 0}));
}

TEST(PerimeterModel, SpoilsAsManyRepliesAsToldThenAnswersProperly) {
    PerimeterModel model({});
    model.spoilReplies(emulator::busyReply | emulator::wrongTypeReply, std::nullopt, 2);
    const Bytes status = {3, 1, 0, 1};
    // The two flags together change the first byte from 3 to 4 and the fourth from 1 to 0xFF. The
    // count of 2 covers this reply and the next, and the third is proper again.
    EXPECT_EQ(model.answer(status, 4800)->payload, (Bytes{4, 1, 0, 0xFF, 0}));
    EXPECT_EQ(model.answer(status, 4800)->payload, (Bytes{4, 1, 0, 0xFF, 0}));
    EXPECT_EQ(model.answer(status, 4800)->payload, (Bytes{3, 1, 0, 1, 0}));
    model.spoilReplies(0, 2);
    // With no flags set, the second argument alone acts: the reply is cut to its first two bytes.
    EXPECT_EQ(model.answer(status, 4800)->payload, (Bytes{3, 1}));
}

TEST(PerimeterModel, DescribesEachCommand) {
    // The mode is handed in because a stimulus command does not carry it. Parameters are described
    // as far as they are present, so {4, 0} after the serial number yields the mode alone. The
    // serial number is read low byte first: 0x34, 0x12 is 0x1234, or 4660.
    struct Case {
        Bytes command;
        std::uint8_t mode;
        std::string text;
    } cases[] = {
        {{0, 0, 0, 0}, 0, "identification probe"},
        {{0, 0, 0, 6, 1, 2}, 3, "type 0, serial number 0: command 6 (stimulus) in mode 3: light 1, brightness code 2"},
        {{3, 0x34, 0x12, 4, 0}, 0, "type 3, serial number 4660: command 4 (parameters): mode 0"},
        {{3, 1, 0, 4, 1, 0x01, 100, 0},
         0,
         "type 3, serial number 1: command 4 (parameters): mode 1, fixation kind 1, fixation brightness 100, "
         "background 0"},
        {{3, 1, 0, 6, 7, 63, 30},
         2,
         "type 3, serial number 1: command 6 (stimulus) in mode 2: light 7, brightness code 63, 30 Hz"},
        {{3, 1, 0, 7}, 2, "type 3, serial number 1: command 7 (stimulus off)"},
        {{3, 1, 0, 9}, 0, "type 3, serial number 1: command 9 (initialise)"},
        {{3, 1, 0, 254}, 0, "type 3, serial number 1: command 254 (stop process)"},
        {{3, 1, 0, 40}, 0, "type 3, serial number 1: service command 40"},
        {{3, 1, 0, 77, 1}, 0, "type 3, serial number 1: command 77: 1"},
        {{3, 1}, 0, "too short for a command"},
    };
    for (const auto& c : cases) EXPECT_EQ(emulator::describeCommand(c.command, c.mode), c.text);
}

}  // namespace
