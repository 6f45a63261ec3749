// The device layer against a line on which nothing answers.
#include "instrument/dev_base.h"
#include "instrument/dev_dialogs.h"
#include "instrument/rs_block.h"
#include "platform/screen_cursor.h"
#include "platform/tick.h"
#include "tests/support/failure_text.h"
#include "tests/support/link_on_com1.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/pseudo_terminal.h"

#include <gtest/gtest.h>

#include <sys/ioctl.h>

#include <functional>

namespace {

const char* const firstByteText =
    "RS232. Ошибка задержки приема первого байта. Проверьте правильность соединения PC и устройства.";

// Lives outside the window because the exchange destroys its window before the test looks at the
// results.
struct RecordedProgress {
    int opened = 0;
    int closed = 0;
    std::string caption;
    bool showStop = false;
    std::vector<int> positions;
    // Runs after a position has been stored, which lets a test step in during an exchange.
    std::function<void()> onPosition;
};

class RecordingWindow : public ProgressWindow {
public:
    // Opening and closing are counted by the window's own lifetime, so a leaked window shows up as
    // a missing close.
    explicit RecordingWindow(RecordedProgress& record) : record_(record) { ++record_.opened; }
    ~RecordingWindow() override { ++record_.closed; }
    void setPosition(int percent) override {
        record_.positions.push_back(percent);
        if (record_.onPosition) record_.onPosition();
    }
    // The operator never stops the exchange here; it has to end by its limit.
    bool stopped() const override { return false; }

private:
    RecordedProgress& record_;
};

class SilentLine : public ::testing::Test {
protected:
    void SetUp() override {
        // The speed is high and the time-out short, so a failed attempt costs roughly 20 ms.
        ASSERT_TRUE(testing_support::openLinkOnCom1(115200));
        RSBlock->FirstByteTimeout = 20;
        platform::setDefaultCursorHook([this] { ++cursorRestored; });
        setDevDialogs({nullptr, nullptr, [this](const std::string& caption, bool showStop) {
                           progress.caption = caption;
                           progress.showStop = showStop;
                           return std::make_unique<RecordingWindow>(progress);
                       }});
    }
    void TearDown() override {
        // The dialogs and the cursor hook refer to this fixture, so they are removed before it is
        // destroyed.
        setDevDialogs({});
        platform::setDefaultCursorHook(nullptr);
        RSBlock.reset();
    }

    // Blocks the device was sent: each is the 4-byte header and its frame, 6 bytes.
    std::size_t blocksSent() const {
        int waiting = 0;
        ::ioctl(line_.masterFd(), FIONREAD, &waiting);
        return static_cast<std::size_t>(waiting) / 6;
    }

    testing_support::PseudoTerminal line_;
    testing_support::ComPortVariable com1_{1, line_.slavePath()};
    testing_support::MessageBoxRecorder boxes_;
    TDevBase device;
    RecordedProgress progress;
    int cursorRestored = 0;
};

TEST_F(SilentLine, ZeroTriesSendNothingAndSucceed) {
    device.BeginCommand(1);
    EXPECT_NO_THROW(device.ExchangeRetry(1, 0));
    EXPECT_EQ(blocksSent(), 0u);
}

TEST_F(SilentLine, EveryTryIsSentAndTheCursorIsRestoredAfterEach) {
    device.BeginCommand(1);
    EXPECT_EQ(testing_support::failureText([&] { device.ExchangeRetry(1, 3); }), firstByteText);
    EXPECT_EQ(blocksSent(), 3u);
    EXPECT_EQ(cursorRestored, 3);
}

TEST_F(SilentLine, ZeroLimitsMakeOneAttemptAndAFullGauge) {
    device.BeginCommand(1);
    EXPECT_EQ(testing_support::failureText([&] { device.ExchangeUntil(1, 0); }), firstByteText);
    EXPECT_EQ(blocksSent(), 1u);

    EXPECT_EQ(testing_support::failureText([&] { device.ExchangeWithProgress(1, 0, "Ждите", false); }), firstByteText);
    EXPECT_EQ(blocksSent(), 2u);
    EXPECT_EQ(progress.positions, std::vector<int>{100});
    EXPECT_EQ(progress.caption, "Ждите");
    EXPECT_FALSE(progress.showStop);
    EXPECT_EQ(progress.opened, 1);
    EXPECT_EQ(progress.closed, 1);
}

TEST_F(SilentLine, ProgressRisesWithinTheGaugeUntilTheLimit) {
    device.BeginCommand(1);
    EXPECT_EQ(testing_support::failureText([&] { device.ExchangeWithProgress(1, 3, "Ждите", true); }), firstByteText);
    ASSERT_GE(progress.positions.size(), 2u);
    EXPECT_EQ(progress.positions.back(), 100);
    for (std::size_t i = 1; i < progress.positions.size(); ++i) {
        EXPECT_GE(progress.positions[i], progress.positions[i - 1]);
        EXPECT_LE(progress.positions[i], 100);
    }
    EXPECT_EQ(progress.closed, 1);
}

// An elapsed time held in 16 bits would wrap after 6553.5 s and the exchange would never end.
TEST_F(SilentLine, ProgressPastTheLongestLimitEnds) {
    progress.onPosition = [this] {
        if (progress.positions.size() == 1) platform::shiftTickCount(6600 * 1000);
        if (progress.positions.size() > 20) throw std::logic_error("the exchange did not end at its limit");
    };
    device.BeginCommand(1);
    EXPECT_EQ(testing_support::failureText([&] { device.ExchangeWithProgress(1, 65535, "Ждите", true); }),
              firstByteText);
    EXPECT_EQ(progress.positions.size(), 2u);
    EXPECT_EQ(progress.positions.back(), 100);
}

TEST_F(SilentLine, RepeatedExchangeEndsAcrossTheWrapOfTheTickCounter) {
    platform::shiftTickCount(0u - platform::tickCount() - 100);
    device.BeginCommand(1);
    EXPECT_EQ(testing_support::failureText([&] { device.ExchangeUntil(1, 4); }), firstByteText);
    EXPECT_GE(blocksSent(), 2u);
}

}  // namespace
