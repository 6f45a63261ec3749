// The shared routines: text wrapping, number and date texts, message boxes, the delay that keeps
// the windows alive, and the program's folder.

#include "instrument/convert.h"
#include "instrument/messages.h"
#include "instrument/sys.h"
#include "platform/event_pump.h"
#include "platform/folders.h"
#include "platform/io_error.h"
#include "platform/tick.h"
#include "tests/support/message_box_recorder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace std::chrono;

namespace {

// A line keeps the blank that ended it, and that blank counts towards the width: "abc def " is
// exactly 8. A word longer than the width is not cut but gets a line of its own.
TEST(WrapText, Cases) {
    const std::string cataract = "Катаракта";  // 9 characters, 18 bytes
    std::string diagnosis;
    // Ten words and nine blanks make 99 characters. At width 70 the first seven words with their
    // blanks fill one line and three words remain; counted in bytes, seven words would already be
    // 133 and the break would come too early.
    for (int i = 0; i < 10; ++i) diagnosis += (i ? " " : "") + cataract;
    std::string seventy;  // seven words with their blanks: exactly 70 characters
    for (int i = 0; i < 7; ++i) seventy += cataract + " ";

    struct Case {
        std::string text;
        int width;
        std::vector<std::string> lines;
    } cases[] = {
        {"abc def ghi", 8, {"abc def ", "ghi"}},
        {"abcdefghijkl", 5, {"abcdefghijkl"}},
        {"abc def", 7, {"abc def"}},
        {"abc def", 100, {"abc def"}},
        {"a verylongword b", 5, {"a ", "verylongword ", "b"}},
        {"abc def ", 5, {"abc ", "def "}},
        {"", 0, {""}},
        {diagnosis, 70, {seventy, cataract + " " + cataract + " " + cataract}},
        {"Глаз Ухо", 8, {"Глаз Ухо"}},
    };
    for (const auto& c : cases) {
        // The leftover entry shows that the output list is replaced and not appended to. Empty
        // text still yields one line, an empty one.
        std::vector<std::string> lines = {"left over"};
        WrapText(c.text, c.width, lines);
        EXPECT_EQ(lines, c.lines) << c.text << " / " << c.width;
    }
}

// Two is the least number of digits, not the most: 123 and 65535 come out whole.
TEST(TwoDigits, Cases) {
    struct Case {
        std::uint16_t number;
        const char* text;
    } cases[] = {{0, "00"}, {7, "07"}, {9, "09"}, {10, "10"}, {12, "12"}, {99, "99"}, {123, "123"}, {65535, "65535"}};
    for (const auto& c : cases) EXPECT_EQ(TwoDigits(c.number), c.text) << c.number;
}

// Month and day are padded to two digits, the year is not: 987 stays three digits long.
TEST(DateToText, Cases) {
    struct Case {
        year_month_day date;
        const char* text;
    } cases[] = {
        {2001y / March / 7, "2001.03.07"},
        {1999y / December / 31, "1999.12.31"},
        {2026y / October / 1, "2026.10.01"},
        {year(987) / January / 5, "987.01.05"},
    };
    for (const auto& c : cases) EXPECT_EQ(DateToText(c.date), c.text);
}

TEST(MessageBoxes, KindsButtonsAndAnswer) {
    testing_support::MessageBoxRecorder recorder;
    // Three answers for four boxes: the last question finds none left and must come back as No.
    recorder.answers = {platform::mrOk, platform::mrOk, platform::mrYes};
    ShowError("Ошибка");
    ShowInfo("Готово");
    EXPECT_EQ(AskYesNo("Удалить?"), platform::mrYes);
    EXPECT_EQ(AskYesNo("Ещё раз?"), platform::mrNo);
    // Stops the test here on a mismatch, since the lines below index the list.
    ASSERT_EQ(recorder.boxes.size(), 4u);
    EXPECT_EQ(recorder.boxes[0].kind, platform::MessageKind::Error);
    EXPECT_EQ(recorder.boxes[0].buttons, platform::MessageButtons::Ok);
    EXPECT_EQ(recorder.boxes[1].kind, platform::MessageKind::Information);
    EXPECT_EQ(recorder.boxes[1].buttons, platform::MessageButtons::Ok);
    EXPECT_EQ(recorder.boxes[2].kind, platform::MessageKind::Confirmation);
    EXPECT_EQ(recorder.boxes[2].buttons, platform::MessageButtons::YesNo);
    EXPECT_EQ(recorder.texts(), (std::vector<std::string>{"Ошибка", "Готово", "Удалить?", "Ещё раз?"}));
}

TEST(PumpDelay, ZeroReturnsAtOnceAndAWaitKeepsPumping) {
    int pumped = 0;
    platform::setPumpHook([&] { ++pumped; });
    PumpDelay(0);
    EXPECT_EQ(pumped, 0);

    const std::uint32_t start = platform::tickCount();
    PumpDelay(30);
    EXPECT_GE(platform::tickCount() - start, 30u);
    EXPECT_GT(pumped, 0);
    // The hook refers to a local counter, so it has to go before the test returns.
    platform::setPumpHook(nullptr);

    // Across the wrap of the tick counter the delay is still the whole delay.
    platform::shiftTickCount(0u - platform::tickCount() - 10);
    // The counter now stands 10 ticks before its wrap, so a delay of 40 passes through zero after
    // about a quarter of its time. The steady clock measures it independently of the shifted
    // counter.
    const auto begin = std::chrono::steady_clock::now();
    PumpDelay(40);
    EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(39));  // whole ticks
}

TEST(ChangeToExeDir, MakesTheProgramsFolderCurrent) {
    const auto before = std::filesystem::current_path();
    // Starting from another folder makes sure the check below can't pass merely because the
    // program's folder was already current.
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    ChangeToExeDir();
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(platform::programFilePath()).parent_path());
    std::filesystem::current_path(before);
    EXPECT_THROW(platform::changeCurrentFolder("/nonexistent/varnex"), platform::InOutError);
}

}  // namespace
