// Quorvel, the muscle trainer.
#include "instrument/ui/program_platform.h"
#include "platform/terminate.h"
#include "platform/ui/help.h"
#include "platform/ui/qt_platform.h"
#include "trainer/main_qv.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    installProgramPlatform(app);
    platform::ui::setHelpFile(QStringLiteral("Quorvel.hlp"));
    TMainForm MainForm;
    // A second copy, or no free port, ends the program before its window is shown.
    if (platform::terminateRequested()) return 0;
    MainForm.show();
    return platform::ui::runEventLoop();
}
