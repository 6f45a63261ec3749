#pragma once
// What each test of a program's main window starts from: the program's folder without its settings
// file and tables, the emulated perimeter on COM1, and message boxes recorded instead of shown.

#include "emulator/emulator.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/pseudo_terminal.h"

#include <QString>

namespace testing_support {

// Empties the program's folder before the fixture's members are made.
struct EmptyProgramFolder {
    EmptyProgramFolder();
};

class ProgramWindowFixture : private EmptyProgramFolder {
public:
    ProgramWindowFixture();

    emulator::Emulator device;
    ComPortVariable com1;
    MessageBoxRecorder boxes;
};

// Gives the offscreen platform one screen of 1920 x 1080 pixels, where a maximized window has the
// size it has on an operator's monitor. Call before the application object is made.
void useFullHdOffscreenScreen();

// A file in the program's folder.
QString programFile(const QString& name);
QString readProgramSettings();
bool writeProgramSettings(const QString& text);

}  // namespace testing_support
