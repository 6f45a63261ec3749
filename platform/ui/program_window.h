#pragma once
// Another program's window, as the examination programs handle the video window: started by file
// name, closed by its title.

#include <QString>

namespace platform::ui {

// Starts another program by its path, detached from this one; a missing or failing program goes
// unnoticed.
void startProgram(const QString& path);

// Asks the top-level window with exactly this title to close (a close request from the window
// manager's protocol), through the X server named by DISPLAY. False when there is no X display or
// no such window.
bool closeWindowByTitle(const QString& title);

}  // namespace platform::ui
