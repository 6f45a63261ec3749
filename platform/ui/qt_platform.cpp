#include "platform/ui/qt_platform.h"

#include "platform/event_pump.h"
#include "platform/message_box.h"
#include "platform/screen_cursor.h"
#include "platform/terminate.h"
#include "platform/ui/modal.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>

namespace platform::ui {

namespace {

int showMessageBox(MessageKind kind, const std::string& text, MessageButtons buttons) {
    struct Look {
        QMessageBox::Icon icon;
        const char* caption;
    };
    static const Look kLooks[] = {
        {QMessageBox::Critical, "Ошибка"},
        {QMessageBox::Information, "Информация"},
        {QMessageBox::Question, "Подтверждение"},
    };
    const Look& look = kLooks[static_cast<int>(kind)];
    const bool question = buttons == MessageButtons::YesNo;
    QMessageBox box(look.icon, QString::fromUtf8(look.caption), QString::fromStdString(text),
                    question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok);
    const int pressed = execModal(box);
    if (!question) return mrOk;
    return pressed == QMessageBox::Yes ? mrYes : mrNo;
}

}  // namespace

void installQtPlatform(QApplication& app) {
    auto* translator = new QTranslator(&app);
    if (translator->load(QLocale(QLocale::Russian), "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(translator);

    setPumpHook([] { QCoreApplication::processEvents(); });
    setMessageBoxHook(showMessageBox);
    setTerminateHook([] { QCoreApplication::exit(0); });
    setDefaultCursorHook([] {
        while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    });
}

int runEventLoop() { return terminateRequested() ? 0 : QApplication::exec(); }

}  // namespace platform::ui
