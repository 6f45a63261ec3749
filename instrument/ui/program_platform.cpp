// Implements program_platform.h.
#include "instrument/ui/program_platform.h"

#include "instrument/ui/rs_select_dialogs.h"
#include "platform/ui/qt_platform.h"

void installProgramPlatform(QApplication& app) {
    platform::ui::installQtPlatform(app);
    installRsSelectDialogs();
}
