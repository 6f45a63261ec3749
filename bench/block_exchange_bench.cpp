// Block exchanges through TRS_Block against the emulator on a pseudo-terminal, beside the same
// exchanges by a bare client that blocks in poll (the emulator's own reply time and the line), and
// the processor time taken by one wait for a reply that never comes: without hooks, and with the Qt
// hooks the programs install, whose wait also takes the clicks and repaints that come meanwhile.

#include "emulator/block_frame.h"
#include "emulator/emulator.h"
#include "instrument/rs_block.h"
#include "platform/ui/qt_platform.h"
#include "tests/emulator/line_client.h"

#include <QApplication>
#include <QPushButton>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int exchanges = 1000;
// Stimulus off: its reply is its header alone, as long as the command.
const std::vector<std::uint8_t> echoedCommand = {0x03, 0x01, 0x00, 0x07};

double microsecondsPerExchange(Clock::duration total) {
    return std::chrono::duration<double, std::micro>(total).count() / exchanges;
}

// The peer: a bare client that writes the block and sleeps in poll until each reply byte is there.
Clock::duration bareClientExchanges(const std::string& path) {
    emulator_test::LineClient client(path, B115200);
    const auto block = emulator::encodeBlock(echoedCommand);
    const auto start = Clock::now();
    for (int i = 0; i < exchanges; ++i) {
        client.send(block);
        if (client.receive(block.size(), std::chrono::seconds(2)).size() != block.size())
            throw std::runtime_error("no reply");
    }
    return Clock::now() - start;
}

void sendEchoedCommand(TRS_Block& block) {
    block.BeginBlock();
    for (auto b : echoedCommand) block.AddByte(b);
    block.SendBlock();
}

Clock::duration blockExchanges(TRS_Block& block) {
    const auto start = Clock::now();
    for (int i = 0; i < exchanges; ++i) {
        sendEchoedCommand(block);
        block.Receive();
    }
    return Clock::now() - start;
}

double processorSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);  // this thread alone: the emulator serves on its own
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Wait {
    double wall = 0;
    double processor = 0;
    double percent() const { return 100.0 * processor / wall; }
};

// One wait for a reply that never comes; false when the silent emulator answered all the same.
bool silentWait(TRS_Block& block, emulator::Emulator& perimeter, Wait& wait) {
    perimeter.setBehaviour({emulator::Fault::Silent});
    block.FirstByteTimeout = 1500;  // the allowance is 0 at 115200 baud for this block
    sendEchoedCommand(block);
    const auto start = Clock::now();
    const double processorStart = processorSeconds();
    bool answered = true;
    try {
        block.Receive();
    } catch (const std::runtime_error&) {
        answered = false;
    }
    wait.processor = processorSeconds() - processorStart;
    wait.wall = std::chrono::duration<double>(Clock::now() - start).count();
    perimeter.setBehaviour({});
    return !answered;
}

// Counts the times it is painted.
class PaintCounter : public QWidget {
public:
    int painted = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++painted; }
};

// What a window meets during a wait: every 100 ms a Stop click and a repaint come from outside the
// waiting thread, as the window system's events do.
struct WindowDuringWait {
    QPushButton stop{QStringLiteral("Стоп")};
    PaintCounter chart;
    int clicks = 0;
    double slowestClickMs = 0;
    Clock::time_point posted;

    WindowDuringWait() {
        QObject::connect(&stop, &QPushButton::clicked, [this] {
            ++clicks;
            slowestClickMs =
                std::max(slowestClickMs, std::chrono::duration<double, std::milli>(Clock::now() - posted).count());
        });
        stop.show();
        chart.show();
        QCoreApplication::processEvents();
        chart.painted = 0;
    }

    std::thread comeEvery100Ms(std::atomic<bool>& waiting) {
        return std::thread([this, &waiting] {
            while (waiting) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                QMetaObject::invokeMethod(
                    &stop,
                    [this, at = Clock::now()] {
                        posted = at;
                        stop.click();
                    },
                    Qt::QueuedConnection);
                QMetaObject::invokeMethod(
                    &chart, [this] { chart.update(); }, Qt::QueuedConnection);
            }
        });
    }
};

int answeredSilently() {
    std::fprintf(stderr, "a silent emulator answered\n");
    return 1;
}

void printExchanges(const char* label, double perExchange, double bare) {
    std::printf("  %-40s %8.1f us per exchange, %8.1f us added   (goal: under 1000 us)\n", label, perExchange,
                perExchange - bare);
}

}  // namespace

int main(int argc, char** argv) {
    emulator::Emulator perimeter;
    // Only COM1, the emulator, is tried; no real serial device is touched.
    for (int n = 2; n <= 9; ++n) ::setenv(("VARNEX_COM" + std::to_string(n)).c_str(), "/nonexistent", 1);
    ::setenv("VARNEX_COM1", perimeter.devicePath().c_str(), 1);

    const double bare = microsecondsPerExchange(bareClientExchanges(perimeter.devicePath()));

    TRS_Block block;
    platform::IniFile noSettings("/nonexistent/Varnex.ini");
    block.LoadSettings(noSettings);  // the first free port, COM1
    if (!block.Handle.isOpen() || !block.SetBaudRate(115200)) {
        std::fprintf(stderr, "cannot open the emulator's line %s\n", perimeter.devicePath().c_str());
        return 1;
    }
    const double withoutHooks = microsecondsPerExchange(blockExchanges(block));
    Wait hookless;
    if (!silentWait(block, perimeter, hookless)) return answeredSilently();

    // The programs' hooks: the pump and the wait go through Qt's event loop.
    if (!std::getenv("DISPLAY")) ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    platform::ui::installQtPlatform(app);
    const double withQt = microsecondsPerExchange(blockExchanges(block));
    Wait quiet;
    if (!silentWait(block, perimeter, quiet)) return answeredSilently();
    WindowDuringWait window;
    std::atomic<bool> waiting = true;
    std::thread events = window.comeEvery100Ms(waiting);
    Wait busy;
    const bool silent = silentWait(block, perimeter, busy);
    waiting = false;
    events.join();
    if (!silent) return answeredSilently();

    std::printf("%d block exchanges against the emulator on %s\n", exchanges, perimeter.devicePath().c_str());
    std::printf("  %-40s %8.1f us per exchange\n", "bare client (emulator reply and line):", bare);
    printExchanges("TRS_Block without hooks:", withoutHooks, bare);
    printExchanges("TRS_Block with the programs' Qt hooks:", withQt, bare);
    std::printf("one wait for a reply that never comes (%.3f s), processor time in %% of one core:\n", hookless.wall);
    std::printf("  without hooks:                     %6.3f%%\n", hookless.percent());
    std::printf("  with the Qt hooks:                 %6.3f%%   (goal: under 0.5%%)\n", quiet.percent());
    std::printf(
        "  with the Qt hooks, a Stop click and a repaint every 100 ms: %6.3f%%   (goal: under 0.5%%);\n"
        "    %d clicks taken, the slowest %.2f ms after it came (goal: under 50 ms); %d repaints\n",
        busy.percent(), window.clicks, window.slowestClickMs, window.chart.painted);
    return 0;
}
