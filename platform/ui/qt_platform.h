#pragma once
// The Qt side of the platform hooks: Qt in Russian whatever the system locale, message boxes, the message
// pump and the idle wait, the terminate request and the default cursor. Each program calls installQtPlatform right
// after making its application object and runEventLoop in place of exec().

class QApplication;

namespace platform::ui {

void installQtPlatform(QApplication& app);

// Returns at once when termination was requested before the loop started.
int runEventLoop();

}  // namespace platform::ui
