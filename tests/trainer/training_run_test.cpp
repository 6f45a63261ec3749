// Trainings against the emulated perimeter over a pseudo-terminal, read back from its log.
#include "emulator/emulator.h"
#include "instrument/perimtr.h"
#include "instrument/program_behaviour.h"
#include "instrument/rs_block.h"
#include "platform/event_pump.h"
#include "tests/support/link_on_com1.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/pseudo_terminal.h"
#include "trainer/training_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ostream>

namespace {

using namespace std::chrono_literals;
using testing_support::MessageBoxRecorder;

// Runs whole trainings through runTraining and compares what they leave behind: the commands in
// the emulator's log, the message boxes and the calls made to the display. SetUp opens the link on
// COM1 and then makes the global Perimeter. Two triggers counted in received blocks steer a run
// from outside: the pump hook clears FRunning as a Stop click would, and the emulator's callback
// makes the device fall silent.
const char* const firstByteText =
    "RS232. Ошибка задержки приема первого байта. Проверьте правильность соединения PC и устройства.";

// A command as the perimeter received it: its code and the parameters after the header.
struct Command {
    std::uint8_t code;
    std::vector<std::uint8_t> params;
    bool operator==(const Command&) const = default;
};

// gtest finds this by its name and argument type and uses it in failure messages.
void PrintTo(const Command& c, std::ostream* out) {
    *out << "{" << int(c.code) << ":";
    // Without int() the bytes would be printed as characters.
    for (std::uint8_t b : c.params) *out << " " << int(b);
    *out << "}";
}

// Block: length, device type, serial number (2 bytes), command code, parameters, checksum.
Command commandOf(const emulator::ReceivedBlock& block) {
    // The four header bytes put the code at index 4, and the checksum is left off. The idle
    // command {4, {0}} is a block of 7 bytes with one parameter; a block needs at least 6 for the
    // range to be valid.
    return {block.bytes[4], std::vector<std::uint8_t>(block.bytes.begin() + 5, block.bytes.end() - 1)};
}

// Keeps all calls in one list, so the tests check their order across the different methods too.
class RecordingDisplay : public TrainingDisplay {
public:
    std::vector<std::string> events;

    void trainingStarted() override { events.push_back("started"); }
    void showProgress(int percent) override { events.push_back("progress " + std::to_string(percent)); }
    void showTimeText(const std::string& text) override { events.push_back(text); }
    void trainingEnded() override { events.push_back("ended"); }
};

class TrainingRun : public ::testing::Test {
protected:
    void SetUp() override {
        // The behaviour is global, which is why TearDown puts the examination's back.
        setProgramBehaviour(trainerBehaviour);
        // If this fails, gtest skips the test body but still runs TearDown.
        ASSERT_TRUE(testing_support::openLinkOnCom1(4800));
        Perimeter = std::make_unique<TPerimeter>();
        // The window's Stop button, clicked once the perimeter has received so many blocks.
        platform::setPumpHook([this] {
            // Zero means no stop is planned. The comparison is >= because several blocks may
            // arrive between two calls of the hook.
            if (stopAfterBlocks_ && device_.receivedBlocks().size() >= stopAfterBlocks_) {
                // Disarmed before the stop, so a training that goes on after the answer No is not
                // stopped again.
                stopAfterBlocks_ = 0;
                state_.FRunning = false;
            }
        });
    }
    void TearDown() override {
        // The hook captures this fixture and must not outlive it.
        platform::setPumpHook(nullptr);
        // Taken down in reverse order: the perimeter goes before the link it was made on.
        Perimeter.reset();
        RSBlock.reset();
        setProgramBehaviour(examinationBehaviour);
    }

    // Position, stimulus level and background keep the initial values of TrainerState unless a
    // test sets them.
    void choose(std::uint8_t program, std::uint8_t size, std::uint8_t cycles, std::uint8_t speed) {
        state_.FProg = program;
        state_.FSize = size;
        state_.FQuant = cycles;
        state_.FSpeed = speed;
    }
    // The log runs on through all trainings of a test; from lets a test look at the later one
    // alone.
    std::vector<Command> commands(std::size_t from = 0) const {
        std::vector<Command> result;
        const auto log = device_.receivedBlocks();
        for (std::size_t i = from; i < log.size(); ++i) result.push_back(commandOf(log[i]));
        return result;
    }

    // The device falls silent after it has answered this many blocks.
    std::atomic<std::size_t> silentAfterBlocks_{0};
    std::atomic<std::size_t> blocksSeen_{0};
    // The count is raised before it is compared, so it starts at 1 and a silentAfterBlocks_ of 0
    // never matches. Both counters are declared above the device, so they exist before its
    // callback can use them and outlive it.
    emulator::Emulator device_{{}, [this](const emulator::ReceivedBlock&) {
                                   if (++blocksSeen_ == silentAfterBlocks_)
                                       device_.setBehaviour({emulator::Fault::Silent});
                               }};
    // Must follow device_, whose path it publishes, and is in place before SetUp opens the link.
    testing_support::ComPortVariable com1_{1, device_.devicePath()};
    MessageBoxRecorder boxes_;
    TrainerState state_;
    RecordingDisplay display_;
    std::size_t stopAfterBlocks_ = 0;
};

TEST_F(TrainingRun, CompleteTrainingLightsEveryStepThenSendsCommand16) {
    choose(1, 1, 2, 9);  // centre and ring 1, twice; steps of 200 ms
    state_.FAmpl = 11;
    state_.FFon = 3;
    runTraining(state_, display_);

    // Level 11: stimulus code 100, fixation 10 x 10; exposure 200 + 200 ms in tens.
    const Command mode1{4, {1, 0, 100, 30}};
    const Command centre{6, {255, 100, 40, 0}};
    const Command fixationOn{4, {1, 1, 100, 30}};
    const Command ring1{6, {192, 100, 40, 0}};
    const Command idle{4, {0}};
    // By index in the log: mode 1 parameters at 0, the centre at 1 and 5, the fixation point on at
    // 2 and 6 and off again at 3 and 7, ring 1 at 4 and 8, then the ending. The timing checks
    // below rely on these places.
    EXPECT_EQ(commands(), (std::vector<Command>{mode1,
                                                centre,
                                                fixationOn,
                                                mode1,
                                                ring1,
                                                centre,
                                                fixationOn,
                                                mode1,
                                                ring1,
                                                idle,
                                                {16, {3, 100, 150}},
                                                idle}));
    EXPECT_EQ(boxes_.texts(), std::vector<std::string>{"Тренировка закончена."});
    // Four steps of 200 ms make 25 percent each. The time left is rounded to whole seconds: 0.8
    // and 0.6 s show as 1, 0.4 and 0.2 s as 0. The final 100 percent comes without a time text.
    EXPECT_EQ(display_.events, (std::vector<std::string>{
                                   "started", "progress 0", "Осталось примерно 0 мин. 1 сек.", "progress 25",
                                   "Осталось примерно 0 мин. 1 сек.", "progress 50", "Осталось примерно 0 мин. 0 сек.",
                                   "progress 75", "Осталось примерно 0 мин. 0 сек.", "progress 100", "ended"}));
    EXPECT_FALSE(state_.FRunning);

    // A light's step lasts its period from just before its command 6; the centre's from just after
    // its command 6 until the fixation point goes off. The log's times are those of arrival.
    const auto log = device_.receivedBlocks();
    // The 20 ms allow for uneven delays in arrival. There is no upper limit, since a busy machine
    // may stretch a step.
    const auto period = 200ms - 20ms;
    for (std::size_t i : {4u, 8u}) EXPECT_GE(log[i + 1].receivedAt - log[i].receivedAt, period) << "light at " << i;
    // Two entries on is the command that puts the fixation point out.
    for (std::size_t i : {1u, 5u}) EXPECT_GE(log[i + 2].receivedAt - log[i].receivedAt, period) << "centre at " << i;
}

// Around ring 1 every other meridian has no light: those steps send nothing, yet count.
TEST_F(TrainingRun, SkippedPointsSendNothingButCountAsSteps) {
    choose(3, 1, 1, 10);
    runTraining(state_, display_);

    // Mode 1 is sent just once here, as the circle never visits the centre and so never switches
    // the fixation point. Speed 10 means steps of 100 ms, and 100 + 200 ms of exposure give the
    // 30.
    std::vector<Command> expected{{4, {1, 0, 20, 0}}};
    for (std::uint8_t light = 192; light <= 203; ++light) expected.push_back({6, {light, 16, 30, 0}});
    expected.insert(expected.end(), {{4, {0}}, {16, {3, 100, 150}}, {4, {0}}});
    EXPECT_EQ(commands(), expected);

    std::vector<std::string> progress;
    for (const std::string& e : display_.events)
        if (e.rfind("progress ", 0) == 0) progress.push_back(e.substr(9));
    // The 24 steps give 25 values, the 12 without a light included. Step n shows 100 * n / 24
    // rounded, halves to the even number: step 3 is 12.5 and shows 12, step 9 is 37.5 and shows
    // 38.
    EXPECT_EQ(progress,
              (std::vector<std::string>{"0",  "4",  "8",  "12", "17", "21", "25", "29", "33", "38", "42", "46", "50",
                                        "54", "58", "62", "67", "71", "75", "79", "83", "88", "92", "96", "100"}));
}

TEST_F(TrainingRun, StopAnsweredYesEndsAtOnceWithoutCommand16) {
    choose(1, 3, 1, 10);
    boxes_.answers = {platform::mrYes};
    stopAfterBlocks_ = 5;  // during the step with the first light
    runTraining(state_, display_);

    // The idle mode still follows the interrupted light, so the device is not left in mode 1.
    EXPECT_EQ(commands(), (std::vector<Command>{{4, {1, 0, 20, 0}},
                                                {6, {255, 16, 30, 0}},
                                                {4, {1, 1, 20, 0}},
                                                {4, {1, 0, 20, 0}},
                                                {6, {192, 16, 30, 0}},
                                                {4, {0}}}));
    // The question is the only box: a stopped training does not announce its end. The assertion
    // also guards the indexing below.
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].text, "Остановить? Вы уверены?");
    EXPECT_EQ(boxes_.boxes[0].buttons, platform::MessageButtons::YesNo);
    EXPECT_EQ(display_.events.back(), "ended");
    EXPECT_EQ(std::count(display_.events.begin(), display_.events.end(), "progress 100"), 0);
    EXPECT_FALSE(state_.FRunning);
}

TEST_F(TrainingRun, StopAnsweredNoGoesOnWithTheSameStep) {
    choose(1, 3, 2, 10);
    // The first run, left alone, is the yardstick for the second.
    runTraining(state_, display_);
    const std::vector<Command> uninterrupted = commands();
    const std::vector<std::string> shownUninterrupted = display_.events;

    display_.events.clear();
    boxes_.answers = {platform::mrNo};
    // The log already holds the first run, so its length is added; the fifth block of the second
    // run is again the first light.
    stopAfterBlocks_ = uninterrupted.size() + 5;
    runTraining(state_, display_);

    // Equal lists mean that the light of the interrupted step is not sent a second time.
    EXPECT_EQ(commands(uninterrupted.size()), uninterrupted);
    // The pause for the question changes nothing of what is shown, the time left included.
    EXPECT_EQ(display_.events, shownUninterrupted);
    EXPECT_EQ(boxes_.texts(),
              (std::vector<std::string>{"Тренировка закончена.", "Остановить? Вы уверены?", "Тренировка закончена."}));
}

TEST_F(TrainingRun, FailingFirstCommandShowsItsErrorAndSendsNoStimulus) {
    // Silent from the start, yet the emulator still logs what it receives, which makes the
    // repeated tries countable.
    device_.setBehaviour({emulator::Fault::Silent});
    choose(0, 5, 10, 5);
    runTraining(state_, display_);

    // Three tries of the mode 1 parameters, then three of the idle mode, whose failure is not shown.
    const Command mode1{4, {1, 0, 20, 0}};
    const Command idle{4, {0}};
    EXPECT_EQ(commands(), (std::vector<Command>{mode1, mode1, mode1, idle, idle, idle}));
    EXPECT_EQ(boxes_.texts(), std::vector<std::string>{firstByteText});
    EXPECT_EQ(boxes_.boxes[0].kind, platform::MessageKind::Error);
    // No progress appears, not even 0 percent, because the failure comes before the first step.
    EXPECT_EQ(display_.events, (std::vector<std::string>{"started", "ended"}));
    EXPECT_FALSE(state_.FRunning);
}

TEST_F(TrainingRun, FailureDuringTheTrainingEndsItAndTriesTheIdleMode) {
    choose(1, 3, 1, 10);
    // The five are the mode 1 parameters, the centre, the fixation point on and off, and light
    // 192; the sixth block, light 7 of ring 2, gets no answer.
    silentAfterBlocks_ = 5;  // the first light is answered, the next one is not
    runTraining(state_, display_);

    const Command second{6, {7, 16, 30, 0}};
    const Command idle{4, {0}};
    const std::vector<Command> sent = commands();
    // 5 answered blocks, 3 tries of the second light and 3 of the idle mode make 11. It has to be
    // an assertion, since the iterator arithmetic below needs at least 5 entries.
    ASSERT_EQ(sent.size(), 11u);
    EXPECT_EQ(std::vector<Command>(sent.begin() + 5, sent.end()),
              (std::vector<Command>{second, second, second, idle, idle, idle}));
    EXPECT_EQ(boxes_.texts(), std::vector<std::string>{firstByteText});
    EXPECT_EQ(display_.events.back(), "ended");
}

}  // namespace
