// Implements program_window_fixture.h; the program's folder is the test executable's.
#include "tests/support/program_window_fixture.h"

#include "platform/folders.h"
#include "platform/terminate.h"

#include <QDir>
#include <QFile>

namespace testing_support {

namespace {
// Clears, reads and writes the files of the program's folder, whose paths all come from
// programFile. The cleanup sits in a base class constructor, so it has run before the emulator and
// the COM port variable of the fixture exist.
const QString settingsFile = QStringLiteral("Varnex.ini");
}  // namespace

EmptyProgramFolder::EmptyProgramFolder() {
    QFile::remove(programFile(settingsFile));
    QDir(programFile(QStringLiteral("DBase"))).removeRecursively();
    platform::clearTerminateRequest();
}

ProgramWindowFixture::ProgramWindowFixture() : com1(1, device.devicePath()) {}

void useFullHdOffscreenScreen() {
    // Only the bare name passes, so a second call, which finds "offscreen:configfile=...", changes
    // nothing.
    if (qgetenv("QT_QPA_PLATFORM") != "offscreen") return;
    const QString config = programFile(QStringLiteral("offscreen-screen.json"));
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    f.write(R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96}]})");
    // Closing flushes the JSON before the platform plugin is pointed at it.
    f.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
}

QString programFile(const QString& name) {
    return QString::fromStdString(platform::programFolder()) + QLatin1Char('/') + name;
}

QString readProgramSettings() {
    QFile f(programFile(settingsFile));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

bool writeProgramSettings(const QString& text) {
    QFile f(programFile(settingsFile));
    // Counts UTF-8 bytes, not characters: a Cyrillic letter makes two.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text.toUtf8()) == text.toUtf8().size();
}

}  // namespace testing_support
