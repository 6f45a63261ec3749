#include "platform/ui/help.h"

#include "platform/folders.h"
#include "platform/message_box.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QObject>
#include <QUrl>
#include <QVariant>

namespace platform::ui {

namespace {
QString& helpFileName() {
  static QString name;
  return name;
}
const char* const kContextProperty = "helpContext";
}  // namespace

void setHelpFile(const QString& name) { helpFileName() = name; }

void showHelp(int context) {
  const QString fileName = helpFileName() + QStringLiteral(".html");
  const QFileInfo file(QString::fromStdString(programFolder()) + QLatin1Char('/') + fileName);
  if (!file.isFile()) {
    messageBox(MessageKind::Information, "Файл справки " + fileName.toStdString() + " не найден.",
               MessageButtons::Ok);
    return;
  }
  QUrl url = QUrl::fromLocalFile(file.absoluteFilePath());
  if (context != 0) url.setFragment(QStringLiteral("context-%1").arg(context));
  QDesktopServices::openUrl(url);
}

void setHelpContext(QObject* object, int context) {
  object->setProperty(kContextProperty, context);
}

int helpContext(const QObject* object) {
  return object ? object->property(kContextProperty).toInt() : 0;
}

}  // namespace platform::ui
