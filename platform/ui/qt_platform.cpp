// Implements qt_platform.h: a QMessageBox for each kind of box, and the hooks that reach Qt's event
// loop (its pump and its wait) and cursor.
#include "platform/ui/qt_platform.h"

#include "platform/event_pump.h"
#include "platform/message_box.h"
#include "platform/screen_cursor.h"
#include "platform/terminate.h"
#include "platform/ui/modal.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>
#include <QTranslator>

#include <algorithm>
#include <cstdint>
#include <optional>

namespace platform::ui {

namespace {

int showMessageBox(MessageKind kind, const std::string& text, MessageButtons buttons) {
    struct Look {
        QMessageBox::Icon icon;
        const char* caption;
    };
    static const Look looks[] = {
        {QMessageBox::Critical, "Ошибка"},
        {QMessageBox::Information, "Информация"},
        {QMessageBox::Question, "Подтверждение"},
        {QMessageBox::Warning, "Warning"},
    };
    const Look& look = looks[static_cast<int>(kind)];
    const QMessageBox::StandardButtons shown = buttons == MessageButtons::YesNo      ? QMessageBox::Yes | QMessageBox::No
                                               : buttons == MessageButtons::OkCancel ? QMessageBox::Ok | QMessageBox::Cancel
                                                                                     : QMessageBox::Ok;
    QMessageBox box(look.icon, QString::fromUtf8(look.caption), QString::fromStdString(text), shown);
    const int pressed = execModal(box);
    switch (buttons) {
        case MessageButtons::YesNo: return pressed == QMessageBox::Yes ? mrYes : mrNo;
        case MessageButtons::OkCancel: return pressed == QMessageBox::Ok ? mrOk : mrCancel;
        case MessageButtons::Ok: break;
    }
    return mrOk;
}

// One pass of Qt's own event loop that may sleep: it wakes for a window event, for the line turning
// readable (the notifier) or at the deadline (the timer), and processes what came. So a wait costs a
// wake-up per event, not one per millisecond.
void waitForEvents(int fd, std::uint32_t maxMs) {
    QTimer deadline;
    deadline.setTimerType(Qt::PreciseTimer);
    deadline.setSingleShot(true);
    deadline.start(static_cast<int>(std::min<std::uint32_t>(maxMs, INT32_MAX)));
    std::optional<QSocketNotifier> line;
    if (fd >= 0 && !platform::hungUp(fd)) line.emplace(fd, QSocketNotifier::Read);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace

void installQtPlatform(QApplication& app) {
    auto* translator = new QTranslator(&app);
    if (translator->load(QLocale(QLocale::Russian), "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(translator);

    setPumpHook([] { QCoreApplication::processEvents(); });
    setWaitHook(waitForEvents);
    setMessageBoxHook(showMessageBox);
    setTerminateHook([] { QCoreApplication::exit(0); });
    setDefaultCursorHook([] {
        while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    });
}

int runEventLoop() { return terminateRequested() ? 0 : QApplication::exec(); }

}  // namespace platform::ui
