#pragma once
// The entry of both examination programs, for the main window Form: a window that cannot be made
// reports why, and a start-up that asked to terminate ends the program before the window shows.

#include "instrument/messages.h"
#include "instrument/ui/program_platform.h"
#include "platform/terminate.h"
#include "platform/ui/qt_platform.h"

#include <QApplication>

#include <exception>
#include <memory>

template <class Form>
int runExamProgram(int argc, char** argv) {
    QApplication app(argc, argv);
    installProgramPlatform(app);
    std::unique_ptr<Form> MainForm;
    try {
        MainForm = std::make_unique<Form>();
    } catch (const std::exception& e) {
        ShowError(e.what());  // a program folder that cannot be made current or written to
        return 1;
    }
    // A second copy, or no free port, ends the program before its window is shown.
    if (platform::terminateRequested()) return 0;
    MainForm->show();
    return platform::ui::runEventLoop();
}
