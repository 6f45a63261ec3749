// Implements help.h.
#include "platform/ui/help.h"

#include "platform/message_box.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#include <QWidget>

namespace platform::ui {

namespace {
QString helpFile;
}  // namespace

void setHelpFile(const QString& path) { helpFile = path; }

// Only records the number on the widget; showHelp does not read it.
void setHelpContext(QWidget& widget, int context) { widget.setProperty("helpContext", context); }

void showHelp() {
    if (helpFile.isEmpty() || !QFileInfo::exists(helpFile))
        messageBox(MessageKind::Information,
                   "Файл справки " + QFileInfo(helpFile).fileName().toStdString() + " не найден.", MessageButtons::Ok);
    else if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(helpFile).absoluteFilePath())))
        messageBox(MessageKind::Information, "Не найдена программа просмотра справки.", MessageButtons::Ok);
}

}  // namespace platform::ui
