// The Qt side of the hooks: message boxes with their Russian captions and buttons, the pump, the
// terminate request; and the spin edit's limits.
#include "platform/event_pump.h"
#include "platform/message_box.h"
#include "platform/terminate.h"
#include "platform/ui/modal.h"
#include "platform/ui/qt_platform.h"
#include "platform/ui/spin_edit.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

class QtPlatformTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { platform::ui::installQtPlatform(*qApp); }
    void cleanup() {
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
        QList<int> answers = {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::No};
        platform::ui::setModalHook([&](QDialog& dialog) {
            auto* box = qobject_cast<QMessageBox*>(&dialog);
            if (!box) return int(QDialog::Rejected);
            const QAbstractButton* yes = box->button(QMessageBox::Yes);
            seen.append({box->windowTitle(), box->text(), yes ? yes->text() : QString(), box->icon(), box->standardButtons()});
            return answers.takeFirst();
        });

        QCOMPARE(platform::messageBox(platform::MessageKind::Error, "Ошибка при открытии СОМ-порта.", platform::MessageButtons::Ok),
                 platform::mrOk);
        QCOMPARE(platform::messageBox(platform::MessageKind::Confirmation, "Удалить запись?", platform::MessageButtons::YesNo),
                 platform::mrYes);
        QCOMPARE(platform::messageBox(platform::MessageKind::Confirmation, "Удалить запись?", platform::MessageButtons::YesNo),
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

    void pumpRunsPendingEvents() {
        bool ran = false;
        QTimer::singleShot(0, [&] { ran = true; });
        platform::pumpMessages();
        QVERIFY(ran);
    }

    void terminateRequestedBeforeTheLoopEndsItAtOnce() {
        platform::requestTerminate();
        QCOMPARE(platform::ui::runEventLoop(), 0);
    }

    void terminateRequestedInsideTheLoopEndsIt() {
        QTimer::singleShot(0, [] { platform::requestTerminate(); });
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
