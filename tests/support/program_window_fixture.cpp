/*
 * Resets the program's folder, joins the emulated device to COM1, and gives tests access to the
 * settings file the program uses.
 */
#include "tests/support/program_window_fixture.h"

#include "platform/folders.h"
#include "platform/terminate.h"

#include <QDir>
#include <QFile>

namespace testing_support {

namespace {
const QString kSettingsFile = QStringLiteral("Varnex.ini");
}  // namespace

EmptyProgramFolder::EmptyProgramFolder() {
    QFile::remove(programFile(kSettingsFile));
    QDir(programFile(QStringLiteral("DBase"))).removeRecursively();
    platform::clearTerminateRequest();
}

// Device must stay declared before Com1, which needs its path; destruction runs in reverse, so the
// variable is restored before the device goes.
ProgramWindowFixture::ProgramWindowFixture() : Com1(1, Device.devicePath()) {}

QString programFile(const QString& name) {
    return QString::fromStdString(platform::programFolder()) + QLatin1Char('/') + name;
}

QString readProgramSettings() {
    QFile f(programFile(kSettingsFile));
    // A file that cannot be opened reads the same as an empty one.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

bool writeProgramSettings(const QString& text) {
    QFile f(programFile(kSettingsFile));
    // Success is counted in encoded bytes, not characters: one Cyrillic letter counts as 2.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text.toUtf8()) == text.toUtf8().size();
}

}  // namespace testing_support
