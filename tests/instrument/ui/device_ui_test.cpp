// The device layer's dialogs, the protocol title and the instruction dialog as real Qt windows,
// with the test answering their modal dialogs and message boxes.

#include "instrument/dev_base.h"
#include "instrument/program_behaviour.h"
#include "instrument/rs_block.h"
#include "instrument/ui/device_dialogs.h"
#include "instrument/ui/main_pars_dlg.h"
#include "instrument/ui/memo_dlg.h"
#include "instrument/ui/pass_w_dlg.h"
#include "instrument/ui/progress_form.h"
#include "instrument/ui/prot_title.h"
#include "instrument/ui/title_dlg.h"
#include "platform/ui/modal.h"
#include "platform/ui/qt_platform.h"
#include "tests/support/link_on_com1.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/temporary_settings.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <fstream>
#include <memory>

using testing_support::ComPortVariable;
using testing_support::MessageBoxRecorder;
using testing_support::PseudoTerminal;

namespace {

// Finds the window by type among the top-level ones, as the exchange creates it and gives out no
// pointer. Returns null when none is on screen.
TProgressForm* visibleProgressForm() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* form = dynamic_cast<TProgressForm*>(widget); form && form->isVisible()) return form;
    return nullptr;
}

// Counts hidden forms as well, so a false result means the window was destroyed and not merely
// hidden.
bool anyProgressForm() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (dynamic_cast<TProgressForm*>(widget)) return true;
    return false;
}

}  // namespace

class DeviceUiTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir folder_;
    testing_support::TemporarySettings file_;
    platform::IniFile settings(const std::string& text) { return file_.with(text); }

private slots:
    void initTestCase() {
        platform::ui::installQtPlatform(*qApp);
        installDeviceDialogs();
    }
    void cleanup() {
        platform::ui::setModalHook(nullptr);
        RSBlock.reset();
        setProgramBehaviour(examinationBehaviour);
    }

    // A silent device: every attempt ends with the first-byte time-out until the operator stops.
    void progressWindowStopEndsTheExchangeAndGoes() {
        MessageBoxRecorder boxes;
        PseudoTerminal line;
        ComPortVariable com1(1, line.slavePath());
        QVERIFY(testing_support::openLinkOnCom1(4800));
        RSBlock->FirstByteTimeout = 150;
        TDevBase device;

        QString label, caption;
        bool stopShown = false;
        // Set up before the blocking call below and fired from the event pumping inside it. At 400
        // ms the exchange is in its third attempt of about 150 ms, so Stop has to work in the
        // middle of a wait.
        QTimer::singleShot(400, [&] {
            TProgressForm* form = visibleProgressForm();
            if (!form) return;
            // Copied out now, because the form no longer exists when the checks run.
            label = form->ProgressLabel->text();
            caption = form->windowTitle();
            stopShown = form->BitBtn1->isVisible();
            form->BitBtn1->click();
        });
        device.BeginCommand(1);
        // Set so that the check after the exchange can tell that the normal cursor was really
        // brought back.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        QString failure;
        try {
            // The limit of 600 tenths is a minute, so an exchange that ends soon was ended by the
            // button.
            device.ExchangeWithProgress(1, 600, "Ожидание устройства", true);
        } catch (const std::runtime_error& e) {
            failure = QString::fromUtf8(e.what());
        }
        QCOMPARE(failure, QString::fromUtf8("Процесс остановлен пользователем."));
        QVERIFY(!QGuiApplication::overrideCursor());
        QCOMPARE(label, QString::fromUtf8("Ожидание устройства"));
        QCOMPARE(caption, QString("Progress..."));
        QVERIFY(stopShown);
        QVERIFY(!anyProgressForm());
    }

    void progressFormLooksAsItShould() {
        TProgressForm form;
        QVERIFY(!form.Stopped);
        QCOMPARE(form.ProgressLabel->text(), QString::fromUtf8("Прогресс"));
        QVERIFY(form.ProgressLabel->wordWrap());
        QVERIFY(form.windowFlags() & Qt::WindowStaysOnTopHint);
        // With no close button in its frame, the window offers the operator its own Stop button
        // for ending the exchange.
        QVERIFY(!(form.windowFlags() & Qt::WindowCloseButtonHint));
        // The gauge limits what it is given: 140 is stored as 100.
        form.ProgressGauge->setProgress(140);
        QCOMPARE(form.ProgressGauge->progress(), 100);
        form.BitBtn1->click();
        QVERIFY(form.Stopped);
    }

    // OK is clicked in the dialog itself, so its own check decides whether it closes. The results
    // go to the device after acceptance and are dropped on Cancel.
    void serialNumberIsCheckedOnOkToo() {
        MessageBoxRecorder boxes;
        TDevBase device;
        device.DevName = "Периметр";
        device.SerialNum = 5;
        QStringList shown;
        QList<bool> acceptedAfter;
        // Any dialog of another type is turned down at once, so an unexpected one makes the test
        // fail and not hang.
        platform::ui::setModalHook([&](QDialog& dialog) {
            auto* dlg = dynamic_cast<TMainParsDlg*>(&dialog);
            if (!dlg) return int(QDialog::Rejected);
            // Read before anything is changed, so this is what the dialog was filled with from the
            // device.
            shown << dlg->windowTitle() << dlg->LabelDN->text() << dlg->EditDN->text() << dlg->MaskEditSN->text();
            dlg->EditDN->setText(QString::fromUtf8("Стенд 2"));
            // 99999 doesn't fit in 16 bits, and 0 and an empty entry are no serial numbers either:
            // each costs one box and the dialog stays open. 65535 is the largest one allowed.
            for (const char* entry : {"99999", "0", "", "65535"}) {
                dlg->MaskEditSN->setText(entry);
                dlg->Buttons->button(QDialogButtonBox::Ok)->click();
                acceptedAfter << (dlg->result() == QDialog::Accepted);
            }
            return dlg->result();
        });
        QVERIFY(device.EditIdentity());
        QCOMPARE(shown, QStringList({QString::fromUtf8("Основные параметры устройства"),
                                     QString::fromUtf8("Название  устройства (до 40 символов)"),
                                     QString::fromUtf8("Периметр"), "5"}));
        QCOMPARE(acceptedAfter, QList<bool>({false, false, false, true}));
        QCOMPARE(boxes.boxes.size(), std::size_t(3));
        QCOMPARE(boxes.boxes[0].kind, platform::MessageKind::Information);
        QCOMPARE(device.DevName, std::string("Стенд 2"));
        QCOMPARE(device.SerialNum, std::uint16_t(65535));

        // Changes the entry but answers Cancel; the device must still hold 65535 afterwards.
        platform::ui::setModalHook([](QDialog& dialog) {
            if (auto* dlg = dynamic_cast<TMainParsDlg*>(&dialog)) dlg->MaskEditSN->setText("77");
            return int(QDialog::Rejected);
        });
        QVERIFY(!device.EditIdentity());
        QCOMPARE(device.SerialNum, std::uint16_t(65535));
    }

    void serialNumberIsCheckedWhenTheFieldIsLeft() {
        MessageBoxRecorder boxes;
        TMainParsDlg dialog;
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        // Focus events are delivered in an active window, and the check under test hangs on them.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        dialog.MaskEditSN->setFocus();
        dialog.MaskEditSN->setText("70000");
        // Leaving the field with 70000, which is past 65535, shows one box and sends the focus
        // back.
        dialog.EditDN->setFocus(Qt::TabFocusReason);
        QCOMPARE(boxes.boxes.size(), std::size_t(1));
        QCOMPARE(QApplication::focusWidget(), dialog.MaskEditSN);
        dialog.MaskEditSN->setText("12");
        dialog.EditDN->setFocus(Qt::TabFocusReason);
        // Still one box: leaving with a valid entry is silent.
        QCOMPARE(boxes.boxes.size(), std::size_t(1));

        // Going to Cancel drops the entry, so it is not checked.
        dialog.MaskEditSN->setFocus();
        dialog.MaskEditSN->setText("0");
        dialog.Buttons->button(QDialogButtonBox::Cancel)->setFocus(Qt::MouseFocusReason);
        QCOMPARE(boxes.boxes.size(), std::size_t(1));
    }

    void passwordDialogRefusesTheWrongCase() {
        MessageBoxRecorder boxes;
        TDevBase device;
        QStringList entries = {"zul", "ZUL"};
        QString prompt;
        int asked = 0;
        platform::ui::setModalHook([&](QDialog& dialog) {
            auto* dlg = dynamic_cast<TPasswDlg*>(&dialog);
            if (!dlg) return int(QDialog::Rejected);
            ++asked;
            prompt = dlg->Label1->text();
            [&] {
                QCOMPARE(dlg->windowTitle(), QString::fromUtf8("Контроль доступа"));
                QCOMPARE(dlg->MaskEdit1->maxLength(), 10);
                QCOMPARE(dlg->MaskEdit1->echoMode(), QLineEdit::Password);
            }();
            QTest::keyClicks(dlg->MaskEdit1, entries.takeFirst());
            dlg->OKBtn->click();
            return dlg->result();
        });
        setProgramBehaviour(trainerBehaviour);
        QVERIFY(!device.CheckServicePassword());
        QVERIFY(device.CheckServicePassword());
        QVERIFY(device.CheckServicePassword());
        QCOMPARE(asked, 2);
        QCOMPARE(prompt, QString::fromUtf8("Данная команда будет выполняться только после ввода пароля!"));
        QCOMPARE(boxes.texts(), std::vector<std::string>{"Неверный пароль!"});
    }

    void titleSettingsRoundTripAndAHugeCountStops() {
        TProtocolTitle title;
        title.LoadSettings(settings("[Re]\nTitleLinesCount=2000000000\nTitleLine(0)=Клиника\nTitleLine(1)=\n"), "Re",
                           "ReF");
        QCOMPARE(title.TitleLines, QStringList({QString::fromUtf8("Клиника"), ""}));
        QCOMPARE(title.TitleFont.face.pixelSize(), 17);

        // A line missing from a hand-edited file is an empty line; the lines after it are kept.
        TProtocolTitle gap;
        gap.LoadSettings(settings("[Re]\nTitleLinesCount=4\nTitleLine(0)=A\ntitleline(2)=C\nTitleLine(9)=beyond\n"),
                         "Re", "ReF");
        QCOMPARE(gap.TitleLines, QStringList({"A", "", "C"}));

        title.TitleLines = QStringList({"A", QString::fromUtf8("Отделение  "), "C"});
        platform::IniFile ini = settings("[Re]\nTitleLine(5)=old\n");
        title.SaveSettings(ini, "Re", "ReF");
        TProtocolTitle back;
        back.LoadSettings(platform::IniFile(file_.path()), "Re", "ReF");
        QCOMPARE(back.TitleLines, title.TitleLines);
        QCOMPARE(platform::IniFile(file_.path()).readString("Re", "TitleLine(5)", ""), std::string("old"));

        TProtocolTitle none;
        none.LoadSettings(settings("[Re]\nTitleLinesCount=-4\nTitleLine(0)=x\n"), "Re", "ReF");
        QVERIFY(none.TitleLines.isEmpty());

        // No more lines than the page can show: a line stored far down is ignored, not reached by
        // millions of empty ones, and the last line the page shows is still read.
        TProtocolTitle far;
        far.LoadSettings(settings("[Re]\nTitleLinesCount=2147483647\nTitleLine(4000000)=b\n"), "Re", "ReF");
        QVERIFY(far.TitleLines.isEmpty());
        const std::string last = "TitleLine(" + std::to_string(TProtocolTitle::maxLines - 1) + ")";
        TProtocolTitle full;
        full.LoadSettings(settings("[Re]\nTitleLinesCount=2147483647\n" + last + "=last\nTitleLine(" +
                                   std::to_string(TProtocolTitle::maxLines) + ")=beyond\n"),
                          "Re", "ReF");
        QCOMPARE(full.TitleLines.size(), TProtocolTitle::maxLines);
        QCOMPARE(full.TitleLines.back(), QStringLiteral("last"));
    }

    void titleDialogCancelKeepsLinesAndFont() {
        TProtocolTitle title;
        title.TitleLines = QStringList({"One", "Two"});
        title.TitleFont.face = QFont("DejaVu Sans");
        title.TitleFont.face.setPixelSize(17);
        QStringList shownLines;
        int answer = QDialog::Rejected;
        platform::ui::setModalHook([&](QDialog& dialog) {
            if (auto* fonts = dynamic_cast<QFontDialog*>(&dialog)) {
                QFont big("DejaVu Serif");
                big.setPixelSize(30);
                fonts->setCurrentFont(big);
                return int(QDialog::Accepted);
            }
            auto* dlg = dynamic_cast<TTitleDlg*>(&dialog);
            if (!dlg) return int(QDialog::Rejected);
            shownLines = dlg->lines();
            [&] {
                QCOMPARE(dlg->windowTitle(), QString::fromUtf8("Ввод заголовка протокола"));
                QCOMPARE(dlg->property("helpContext").toInt(), 2300);
                QCOMPARE(dlg->BitBtn3->property("helpContext").toInt(), 2300);
                QCOMPARE(dlg->FontBtn->text(), QString::fromUtf8("Шрифт"));
            }();
            dlg->FontBtn->click();
            [&] { QCOMPARE(dlg->TitleMemo->font().family(), QString("DejaVu Serif")); }();
            dlg->TitleMemo->setPlainText(QString::fromUtf8("Новая строка\nВторая\nТретья"));
            return answer;
        });
        title.Edit();
        QCOMPARE(shownLines, QStringList({"One", "Two"}));
        QCOMPARE(title.TitleLines, QStringList({"One", "Two"}));
        QCOMPARE(title.TitleFont.face.pixelSize(), 17);
        QCOMPARE(title.TitleFont.face.family(), QString("DejaVu Sans"));

        answer = QDialog::Accepted;
        title.Edit();
        QCOMPARE(title.TitleLines, QStringList({QString::fromUtf8("Новая строка"), QString::fromUtf8("Вторая"),
                                                QString::fromUtf8("Третья")}));
        QCOMPARE(title.TitleFont.face.family(), QString("DejaVu Serif"));
    }

    void drawOnBitmapPlacesTwoLinesAndAnEmptyOne() {
        TProtocolTitle title;
        title.TitleFont.face = QFont("DejaVu Sans");
        title.TitleFont.face.setPixelSize(17);
        title.TitleLines = QStringList({"MMMM", "MMMM"});
        QImage page(400, 100, QImage::Format_RGB32);
        page.fill(Qt::white);
        int y = 10;
        // The position is passed in and moved on: from 10 by two lines and an empty one of 17
        // pixels each, to 61.
        title.DrawOnBitmap(page, y);
        QCOMPARE(y, 61);
        // Looks for a pixel that isn't white in the rows from the first up to but not including
        // the second.
        auto inkInRows = [&](int from, int to) {
            for (int row = from; row < to; ++row)
                for (int x = 0; x < page.width(); ++x)
                    if (page.pixel(x, row) != qRgb(255, 255, 255)) return true;
            return false;
        };
        QVERIFY(!inkInRows(0, 10));
        QVERIFY(inkInRows(10, 27));
        // Both bands are 17 rows high and must hold ink, while the empty line from 44 on must
        // leave no mark.
        QVERIFY(inkInRows(27, 44));
        QVERIFY(!inkInRows(44, 100));

        TProtocolTitle empty;
        empty.TitleFont = title.TitleFont;
        QImage blank(400, 100, QImage::Format_RGB32);
        blank.fill(Qt::white);
        y = 10;
        empty.DrawOnBitmap(blank, y);
        // A title without lines still takes up one line height, 10 + 17.
        QCOMPARE(y, 27);
    }

    // Grabs of the dialogs in the build folder, for people to look at.
    void dialogsAreGrabbedForALook() {
        QDir().mkpath("screenshots");
        TProgressForm progress;
        progress.ProgressLabel->setText(QString::fromUtf8("Ожидание ответа устройства"));
        progress.ProgressGauge->setProgress(40);
        TMainParsDlg identity;
        identity.EditDN->setText(QString::fromUtf8("Периметр"));
        identity.MaskEditSN->setText("1");
        TPasswDlg password;
        password.Label1->setText(QString::fromUtf8("Данная команда будет выполняться только после ввода пароля!"));
        password.MaskEdit1->setText("ZUL");
        TTitleDlg title;
        title.setLines({QString::fromUtf8("Глазная клиника"), QString::fromUtf8("Кабинет периметрии")});
        TMemoDlg memo;
        memo.Memo1->setPlainText(
            QString::fromUtf8("Смотрите на центральную точку.\nНажимайте кнопку, когда увидите свет."));
        const std::pair<QWidget*, const char*> dialogs[] = {{&progress, "progress"},
                                                            {&identity, "identity"},
                                                            {&password, "password"},
                                                            {&title, "title"},
                                                            {&memo, "memo"}};
        for (const auto& [dialog, name] : dialogs) {
            dialog->show();
            QVERIFY(dialog->grab().save(QString("screenshots/%1.png").arg(name)));
            dialog->hide();
        }
    }

    void instructionDialogShowsItsFileReadOnly() {
        const QString utf8 = QDir(folder_.path()).filePath("MemoR.txt");
        // The unnamed stream closes at the end of the statement, so the file is complete when the
        // dialog reads it.
        std::ofstream(utf8.toStdString()) << "Смотрите на центр.\nНажимайте кнопку.\n";
        const QString old = QDir(folder_.path()).filePath("MemoTamsel.txt");
        // These bytes are not valid UTF-8, so the dialog has to recognise the older encoding and
        // convert it.
        std::ofstream(old.toStdString()) << "\xCC\xE5\xF0\xF6\xE0\xED\xE8\xE5\n";  // "Мерцание" in code page 1251

        struct Case {
            QString file;
            QString text;
        } cases[] = {
            {utf8, QString::fromUtf8("Смотрите на центр.\nНажимайте кнопку.\n")},
            {old, QString::fromUtf8("Мерцание\n")},
            {QDir(folder_.path()).filePath("Missing.txt"), ""},
            {"", ""},
        };
        // A missing file and an empty name both give an empty text, without an exception.
        for (const auto& c : cases) {
            TMemoDlg dialog;
            dialog.FileName = c.file;
            QString shown;
            // The hook replaces the modal run, so it has to show the dialog itself before the text
            // is read.
            platform::ui::setModalHook([&](QDialog& modal) {
                modal.show();
                // The cast needs no check, since the one dialog run under this hook is the
                // TMemoDlg above.
                shown = static_cast<TMemoDlg&>(modal).Memo1->toPlainText();
                return int(QDialog::Accepted);
            });
            QCOMPARE(platform::ui::execModal(dialog), int(QDialog::Accepted));
            QCOMPARE(shown + "\n", c.text + "\n");
            QCOMPARE(dialog.windowTitle(), QString::fromUtf8("Инструкция"));
            QVERIFY(dialog.Memo1->isReadOnly());
            QVERIFY(dialog.OKBtn->isDefault());
        }
    }
};

// Supplies the main function with a QApplication, which the slots use through qApp. The generated
// source included after it is needed because a class with Q_OBJECT is defined here and not in a
// header.
QTEST_MAIN(DeviceUiTest)
#include "device_ui_test.moc"
