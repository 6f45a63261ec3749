#include "platform/ui/help.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#include <QWidget>

namespace platform::ui {

namespace {
QString helpFile;
}  // namespace

void setHelpFile(const QString& path) { helpFile = path; }

void setHelpContext(QWidget& widget, int context) { widget.setProperty("helpContext", context); }

void showHelp() {
    if (!helpFile.isEmpty() && QFileInfo::exists(helpFile))
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(helpFile).absoluteFilePath()));
}

}  // namespace platform::ui
