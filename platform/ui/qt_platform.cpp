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
#include <string_view>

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
    const QMessageBox::StandardButtons shown = buttons == MessageButtons::YesNo ? QMessageBox::Yes | QMessageBox::No
                                               : buttons == MessageButtons::OkCancel
                                                   ? QMessageBox::Ok | QMessageBox::Cancel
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

// Qt's own texts that reach the operator and that its Russian catalog leaves in English: key names
// of the menus' shortcuts and the file dialog's kinds of entry.
class MissingQtTexts : public QTranslator {
public:
    using QTranslator::QTranslator;

    QString translate(const char* context, const char* source, const char* /*disambiguation*/,
                      int /*n*/) const override {
        struct Text {
            std::string_view context, source;
            const char* russian;
        };
        static constexpr Text texts[] = {
            {"QShortcut", "Return", "Ввод"},
            {"QShortcut", "Enter", "Ввод"},
            {"QAbstractFileIconProvider", "Folder", "Папка"},
            {"QAbstractFileIconProvider", "File", "Файл"},
            {"QAbstractFileIconProvider", "%1 File", "Файл %1"},
            {"QAbstractFileIconProvider", "Drive", "Диск"},
        };
        if (!context || !source) return {};
        for (const Text& t : texts)
            if (t.context == context && t.source == source) return QString::fromUtf8(t.russian);
        return {};
    }
    bool isEmpty() const override { return false; }
};

}  // namespace

void installQtPlatform(QApplication& app) {
    // The programs speak Russian whatever the system's locale: Qt's texts, numbers and dates too.
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    QLocale::setDefault(russian);
    auto* translator = new QTranslator(&app);
    if (translator->load(russian, "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(translator);
    // Installed last, so asked first.
    app.installTranslator(new MissingQtTexts(&app));

    setPumpHook([] { QCoreApplication::processEvents(); });
    setWaitHook(waitForEvents);
    setMessageBoxHook(showMessageBox);
    setTerminateHook([] { QCoreApplication::exit(0); });
    setDefaultCursorHook([] {
        while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    });
}

// QCoreApplication::exit has no effect while no loop is running, so an earlier request would be
// lost without this test.
int runEventLoop() { return terminateRequested() ? 0 : QApplication::exec(); }

}  // namespace platform::ui
