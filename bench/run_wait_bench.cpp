// The examination's waits on the operator in the Reaction window against the emulator: the wait for
// the first point and the pause before a stimulus, each as processor time in % of one core and as
// wake-ups a second (the thread's context switches), beside the same window idle in Qt's own event
// loop.

#include "emulator/emulator.h"
#include "examwindow/chart_view.h"
#include "instrument/ui/program_platform.h"
#include "platform/ui/modal.h"
#include "reaction/main_r.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int spanMs = 3000;

// This thread alone: the emulator serves on its own.
rusage threadUsage() {
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return usage;
}

double processorSeconds(const rusage& usage) {
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Each sleep the thread wakes from, and each time it is put aside, is one switch.
long switches(const rusage& usage) { return usage.ru_nvcsw + usage.ru_nivcsw; }

// Processor time and wake-ups from begin() to end().
struct Span {
    Clock::time_point start;
    rusage atStart{};
    double percent = 0;
    double wakeUpsPerSecond = 0;

    void begin() {
        start = Clock::now();
        atStart = threadUsage();
    }
    void end() {
        const rusage atEnd = threadUsage();
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        percent = 100.0 * (processorSeconds(atEnd) - processorSeconds(atStart)) / wall;
        wakeUpsPerSecond = double(switches(atEnd) - switches(atStart)) / wall;
    }
};

}  // namespace

int main(int argc, char** argv) {
    emulator::Emulator perimeter;
    // Only COM1, the emulator, is tried; no real serial device is touched.
    for (int n = 2; n <= 9; ++n) ::setenv(("VARNEX_COM" + std::to_string(n)).c_str(), "/nonexistent", 1);
    ::setenv("VARNEX_COM1", perimeter.devicePath().c_str(), 1);
    if (!std::getenv("DISPLAY")) ::setenv("QT_QPA_PLATFORM", "offscreen", 0);

    QApplication app(argc, argv);
    installProgramPlatform(app);
    TMainForm form;
    form.FPDelay = 10;  // a pause of 9 to 11 s: the span below lies inside it
    form.show();
    QTest::qWait(200);

    // The peer: the window idle, Qt's event loop waiting with nothing to do.
    Span idle;
    QEventLoop loop;
    idle.begin();
    QTimer::singleShot(spanMs, [&] {
        idle.end();
        loop.quit();
    });
    loop.exec();

    Span firstPoint, pause;
    platform::ui::setModalHook([&](QDialog&) {
        firstPoint.begin();
        QTimer::singleShot(spanMs, [&] {
            firstPoint.end();
            QTest::mouseClick(form.PB, Qt::LeftButton, {}, form.chart.FPointXY30[1][6]);
            pause.begin();
            QTimer::singleShot(spanMs, [&] {
                pause.end();
                form.SBStart->click();  // Stop
            });
        });
        return int(QDialog::Accepted);
    });
    form.SBStart->click();
    platform::ui::setModalHook(nullptr);
    form.FUnsaved = false;

    std::printf("Reaction waiting on the operator for %d ms against the emulator on %s\n", spanMs,
                perimeter.devicePath().c_str());
    std::printf("  %-36s %6.3f%% of a core, %7.1f wake-ups a second\n", "idle in Qt's event loop (peer):", idle.percent,
                idle.wakeUpsPerSecond);
    std::printf("  %-36s %6.3f%% of a core, %7.1f wake-ups a second   (goal: under 0.1%%)\n",
                "the wait for the first point:", firstPoint.percent, firstPoint.wakeUpsPerSecond);
    std::printf("  %-36s %6.3f%% of a core, %7.1f wake-ups a second   (goal: under 0.1%%)\n",
                "the pause before a stimulus:", pause.percent, pause.wakeUpsPerSecond);
    // What the window's start-up left in the program folder (the benchmark's).
    QFile::remove(QStringLiteral("Varnex.ini"));
    QDir(QStringLiteral("DBase")).removeRecursively();
    return 0;
}
