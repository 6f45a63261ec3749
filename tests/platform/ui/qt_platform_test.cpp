// The Qt side of the hooks: message boxes with their Russian captions and buttons, the pump, the
// terminate request; and the spin edit's limits.
#include "platform/event_pump.h"
#include "platform/message_box.h"
#include "platform/terminate.h"
#include "platform/ui/modal.h"
#include "platform/ui/qt_platform.h"
#include "platform/ui/screen_centre.h"
#include "platform/ui/spin_edit.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFileIconProvider>
#include <QKeySequence>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// Checks that the Qt hooks behind platform::messageBox, pumpMessages and requestTerminate do their
// work, along with window placement and the spin edit's limits. initTestCase installs the hooks
// once on the application, and the tests then call the platform functions as a program would. The
// message box test never waits for a user: a modal hook is handed the dialog, records what it
// holds and supplies the result. The hook and the terminate request outlive a test, so cleanup
// resets both after each one.
class QtPlatformTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { platform::ui::installQtPlatform(*qApp); }
    void cleanup() {
        // The hook set by the message box test refers to that test's local variables, so it must
        // be gone before another dialog could reach it. A terminate request left standing would
        // end the next runEventLoop at once.
        platform::ui::setModalHook(nullptr);
        platform::clearTerminateRequest();
    }

    void messageBoxesAreQtBoxesWithRussianStandardButtons() {
        struct Seen {
            QString title, text, yesText;
            QMessageBox::Icon icon;
            QMessageBox::StandardButtons buttons;
        };
        QList<Seen> seen;
        // One answer for each of the three calls below, in their order; the hook takes them from
        // the front, so a fourth box would find the list empty.
        QList<int> answers = {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::No};
        platform::ui::setModalHook([&](QDialog& dialog) {
            auto* box = qobject_cast<QMessageBox*>(&dialog);
            if (!box) return int(QDialog::Rejected);
            const QAbstractButton* yes = box->button(QMessageBox::Yes);
            seen.append(
                {box->windowTitle(), box->text(), yes ? yes->text() : QString(), box->icon(), box->standardButtons()});
            return answers.takeFirst();
        });

        QCOMPARE(platform::messageBox(platform::MessageKind::Error, "Ошибка при открытии СОМ-порта.",
                                      platform::MessageButtons::Ok),
                 platform::mrOk);
        QCOMPARE(platform::messageBox(platform::MessageKind::Confirmation, "Удалить запись?",
                                      platform::MessageButtons::YesNo),
                 platform::mrYes);
        QCOMPARE(platform::messageBox(platform::MessageKind::Confirmation, "Удалить запись?",
                                      platform::MessageButtons::YesNo),
                 platform::mrNo);

        QCOMPARE(seen.size(), 3);
        QCOMPARE(seen[0].title, QString::fromUtf8("Ошибка"));
        QCOMPARE(seen[0].text, QString::fromUtf8("Ошибка при открытии СОМ-порта."));
        QCOMPARE(seen[0].icon, QMessageBox::Critical);
        QCOMPARE(seen[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(seen[1].title, QString::fromUtf8("Подтверждение"));
        QCOMPARE(seen[1].icon, QMessageBox::Question);
        QCOMPARE(seen[1].buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(seen[1].yesText, QString::fromUtf8("&Да"));
    }

    // The programs speak Russian whatever the system locale: Qt's own texts, its key names and its
    // dates too, where its Russian catalog leaves some in English.
    void qtsOwnTextsAreRussian() {
        QCOMPARE(QKeySequence(Qt::Key_Return).toString(QKeySequence::NativeText), QStringLiteral("Ввод"));
        QCOMPARE(QKeySequence(Qt::ALT | Qt::Key_X).toString(QKeySequence::NativeText), QStringLiteral("Alt+X"));
        QCOMPARE(QFileIconProvider().type(QFileInfo(QDir::tempPath())), QStringLiteral("Папка"));
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Перейти к:"));
        // The fourth of January tells day from month: a month-first format would give 01.04.2027.
        QCOMPARE(QLocale().toString(QDate(2027, 1, 4), QLocale::ShortFormat), QStringLiteral("04.01.2027"));
        QCOMPARE(QLocale().toString(2.5), QStringLiteral("2,5"));
    }

    // A window's rectangle comes inside an area, which need not start at the origin (a second screen).
    void aWindowIsPlacedInsideTheArea() {
        // The area spans x from 1920 to 3200 and y from 0 to 1024. A window at x 3000 and 640 wide
        // would reach 3640, so its left edge moves back to 3200 - 640 = 2560, and its top to 1024
        // - 480 = 544. A window larger than the area takes the area's own rectangle.
        const QRect area(1920, 0, 1280, 1024);
        const struct {
            QRect window, expected;
        } cases[] = {
            {QRect(2000, 100, 640, 480), QRect(2000, 100, 640, 480)},
            {QRect(100, 100, 640, 480), QRect(1920, 100, 640, 480)},
            {QRect(3000, 900, 640, 480), QRect(2560, 544, 640, 480)},
            {QRect(2060, 154, 1600, 1100), QRect(1920, 0, 1280, 1024)},
        };
        for (const auto& c : cases) QCOMPARE(platform::ui::insideArea(c.window, area), c.expected);
    }

    void pumpRunsPendingEvents() {
        bool ran = false;
        QTimer::singleShot(0, [&] { ran = true; });
        platform::pumpMessages();
        QVERIFY(ran);
    }

    void terminateRequestedBeforeTheLoopEndsItAtOnce() {
        // The request is made while no loop runs, so it has to be remembered until runEventLoop
        // starts.
        platform::requestTerminate();
        QCOMPARE(platform::ui::runEventLoop(), 0);
    }

    void terminateRequestedInsideTheLoopEndsIt() {
        QTimer::singleShot(0, [] { platform::requestTerminate(); });
        // If the request did not end the loop, the test would hang; the watchdog leaves the loop
        // with code 1 after ten seconds instead, and timedOut tells that exit from the wanted one.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        bool timedOut = false;
        connect(&watchdog, &QTimer::timeout, [&] {
            timedOut = true;
            QCoreApplication::exit(1);
        });
        watchdog.start(10000);
        QCOMPARE(platform::ui::runEventLoop(), 0);
        QVERIFY(!timedOut);
    }

    void spinEditLimits() {
        platform::ui::SpinEdit edit;
        QCOMPARE(edit.decimals(), 0);
        edit.setValue(-250000);
        QCOMPARE(edit.value(), -250000.0);  // no limits by default
        edit.setLimits(110, 115200);
        edit.setValue(200000);
        QCOMPARE(edit.value(), 115200.0);
        edit.setValue(50);
        QCOMPARE(edit.value(), 110.0);
    }
};

QTEST_MAIN(QtPlatformTest)
#include "qt_platform_test.moc"
