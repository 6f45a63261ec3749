// The Reaction main window against the emulator on a pseudo-terminal: start-up, settings, the
// parameter dialog, the size and closing rules, printing, clipboard and help, and examinations.
#include "emulator/emulator.h"
#include "examdb/react_exch_db_dlg.h"
#include "examdb/react_show_db_dlg.h"
#include "examwindow/about_box.h"
#include "examwindow/chart_view.h"
#include "examwindow/react_pars_dlg.h"
#include "instrument/perimtr.h"
#include "instrument/salted_password.h"
#include "instrument/service_password.h"
#include "instrument/ui/memo_dlg.h"
#include "instrument/ui/program_platform.h"
#include "instrument/ui/prot_title.h"
#include "instrument/ui/select_comm_br_dlg.h"
#include "instrument/ui/select_comm_num_dlg.h"
#include "instrument/ui/title_dlg.h"
#include "platform/event_pump.h"
#include "platform/folders.h"
#include "platform/message_box.h"
#include "platform/terminate.h"
#include "platform/tick.h"
#include "platform/ui/modal.h"
#include "platform/ui/radio_group.h"
#include "platform/ui/spin_edit.h"
#include "platform/ui/string_grid.h"
#include "reaction/main_r.h"
#include "reaction/reaction_times.h"
#include "tests/support/examination_records.h"
#include "tests/support/layout_check.h"
#include "tests/support/port_choice_check.h"
#include "tests/support/program_window_fixture.h"
#include "tests/support/run_script.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <deque>
#include <functional>
#include <memory>

using testing_support::programFile;
using testing_support::ProgramWindowFixture;
using testing_support::readProgramSettings;
using testing_support::RunScript;
using testing_support::writeProgramSettings;

namespace {

// The blocks from index from to the end, as a copy. A test takes the block count before it acts
// and passes it here, so start-up traffic drops out and index 0 is the first block of the run. The
// count must not exceed the present number of blocks.
std::vector<emulator::ReceivedBlock> commandBlocks(const emulator::Emulator& e, std::size_t from) {
    auto blocks = e.receivedBlocks();
    return {blocks.begin() + static_cast<std::ptrdiff_t>(from), blocks.end()};
}

}  // namespace

// Qt Test calls init and cleanup around every test and every data row, so each row gets its own
// fixture and window. A modal dialog does not wait for a user: the hook set in init hands it to
// answer, which takes the next entry of answers_. A run lasts as long as the click on the start
// button that began it, so a test prepares its answers and its script before that click and checks
// the outcome after it.
class ReactionWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramWindowFixture> fixture_;
    // Declared after the fixture and therefore destroyed before it, the same order that cleanup
    // follows explicitly.
    std::unique_ptr<TMainForm> form_;
    // Answers for the modal dialogs in the order they come; a dialog without an answer is cancelled.
    std::deque<std::function<int(QDialog&)>> answers_;
    // Titles are recorded for cancelled dialogs too, so an empty list proves that no dialog came
    // up.
    QStringList dialogs_;  // the titles of the dialogs shown
    // The folder belongs to the test object and goes with it when the program ends; a picture to
    // be looked at must be copied before that.
    QTemporaryDir shots_;  // the pictures of the windows, kept out of the working folder

    // Builds the window from the settings file as it is now, so a test writes its settings before
    // calling this. The new window is complete before the assignment destroys an old one; a test
    // that restarts the program deletes the old window first.
    TMainForm& start() {
        form_ = std::make_unique<TMainForm>();
        return *form_;
    }

    // Stands in for the user of a modal dialog: what it returns is the dialog's result. The answer
    // leaves the queue before it is called, so an answer that leads to another dialog finds its
    // successor in front and not itself.
    int answer(QDialog& dialog) {
        dialogs_ << dialog.windowTitle();
        if (answers_.empty()) return QDialog::Rejected;
        auto next = std::move(answers_.front());
        answers_.pop_front();
        return next(dialog);
    }

private slots:
    // The fixture comes before the window, which finds its folder, message boxes and instrument
    // there. Queue and titles are cleared because the test object, unlike the fixture, lives
    // through the whole program.
    void init() {
        fixture_ = std::make_unique<ProgramWindowFixture>();
        answers_.clear();
        dialogs_.clear();
        platform::ui::setModalHook([this](QDialog& d) { return answer(d); });
    }

    // Runs after a failed test as well, where the checks have returned early. The window goes
    // first, while the fixture it works with still exists. The print variable is unset here so
    // that a later test without a printer does not print into a file.
    void cleanup() {
        form_.reset();
        platform::ui::setModalHook(nullptr);
        fixture_.reset();
        qunsetenv("VARNEX_PRINT_PDF");
    }

    void firstStartInAnEmptyFolder() {
        TMainForm& w = start();
        // Start-up itself creates the database folder, without a message box.
        QVERIFY(QDir(programFile(QStringLiteral("DBase"))).exists());
        QVERIFY(fixture_->boxes.boxes.empty());
        QCOMPARE(w.ParsSG->cell(1, 4), QStringLiteral("10"));                 // stimulus
        QCOMPARE(w.ParsSG->cell(1, 5), QStringLiteral("0"));                  // background
        QCOMPARE(w.ParsSG->cell(1, 6), QStringLiteral("10"));                 // fixation
        QCOMPARE(w.ParsSG->cell(1, 7), QStringLiteral("2"));                  // pause
        // Date, time and duration belong to a run, so these three cells stay empty until there has
        // been one.
        for (int row : {0, 1, 2}) QVERIFY(w.ParsSG->cell(1, row).isEmpty());  // date, time, duration
        QCOMPARE(w.ParsSG->cell(0, 7), QStringLiteral("Средняя длит. паузы, с"));
        QCOMPARE(w.STSex->text(), QStringLiteral("Жен."));
        QVERIFY(w.FLeftEye);
        QVERIFY(!w.SBScale->isChecked());  // the 30-degree chart
        QVERIFY(w.ResSG->isHidden());
        QCOMPARE(w.windowTitle(), QStringLiteral("Varnex-300  ---> Сенсомоторная реакция"));
        // The settings file exists at once and holds the defaults after saving.
        QCOMPARE(readProgramSettings().trimmed(), QString());
        // Defaults reach the file through this call; just before it the file has no content.
        w.SaveSettings();
        const QString ini = readProgramSettings();
        for (const char* line : {"aAmpl=10", "aFon=0", "aPointAmpl=10", "PDelay=2", "LeftEye=1", "ScaleFlag=0",
                                 "FlagVideoAuto=0", "BaudRate=4800", "Port=1"})
            QVERIFY2(ini.contains(QString::fromLatin1(line)), line);
        // Start-up put the instrument into idle mode: command 4 with the mode byte 0 alone.
        const auto blocks = fixture_->device.receivedBlocks();
        // Checked before back() is used, which needs at least one block.
        QVERIFY(!blocks.empty());
        // The first byte equals the block's length of 7, and the bytes add up to 256: 7 + 3 + 1 +
        // 0 + 4 + 0 = 15, and 15 + 0xF1 (241) = 256. The tests below read the command at index 4
        // and its parameters from index 5 up to the byte before the last.
        QCOMPARE(blocks.back().bytes, (std::vector<std::uint8_t>{7, 3, 1, 0, 4, 0, 0xF1}));
        // The window opens maximized; it has to leave that state before a size of its own can be
        // given to it.
        w.setWindowState(Qt::WindowNoState);
        w.show();
        w.resize(1000, 750);
        // The layout settles while events are handled, so the width is polled and not read once.
        QTRY_VERIFY(w.PB->width() > 300);
        w.grab().save(shots_.filePath(QStringLiteral("reaction_window.png")));
    }

    void aMissingPortLeadsToThePortDialog() {
        // Start-up is passed as a function because the helper decides when the window is made. The
        // second function reads form_ when it is called, as the pointer is still null at this
        // point.
        testing_support::checkPortChoice(
            fixture_->device, fixture_->boxes, [this] { start(); }, [this] { form_->miRS232->trigger(); });
    }

    void menuItems_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("help");
        QTest::addColumn<QKeySequence>("shortcut");
        // A row without a shortcut carries an empty key sequence, so the test also proves that
        // such an item has none.
        auto row = [](const char* name, const char* text, int help, QKeySequence shortcut = {}) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromUtf8(text) << help << shortcut;
        };
        row("miNew", "Новое обследование", 100);
        row("miStart", "Начать обследование", 110, QKeySequence(Qt::Key_Return));
        row("miPrint", "Печать протокола", 120);
        row("miClipBrd", "Протокол в буфер обмена", 130);
        row("miExit", "Выход", 300, QKeySequence(Qt::ALT | Qt::Key_X));
        row("miWriteDB", "Записать", 200);
        row("miShowDB", "Просмотр", 210);
        row("miExchangeDB", "Обмен", 220);
        row("miSetOptions", "Параметры управления", 400);
        row("miScale", "Масштаб изображения", 410);
        row("miSetTitle", "Заголовок протокола обследования", 420);
        row("miRS232", "Выбрать СОМ-порт", 430);  // a Cyrillic "СОМ"
        row("miVideoAuto", "Открывать окно видео при запуске", 500);
        row("miVideoOpen", "Открыть окно видео", 510);
        row("miVideoClose", "Закрыть окно видео", 520);
        row("miSaveOptions", "Сохранить настройки", 490);
    }

    void menuItems() {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(int, help);
        QFETCH(QKeySequence, shortcut);
        TMainForm& w = start();
        // Actions are found by object name, so renaming one in the window breaks its row here even
        // if the menu looks the same.
        auto* action = w.findChild<QAction*>(name);
        QVERIFY(action);
        QCOMPARE(action->text(), text);
        // The help number is kept as a dynamic property; an action without it would give 0, which
        // no row expects.
        QCOMPARE(action->property("helpContext").toInt(), help);
        QCOMPARE(action->shortcut(), shortcut);
    }

    void toolbarButtons_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<int>("help");
        auto row = [](const char* name, const char* hint, int help) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromUtf8(hint) << help;
        };
        row("SBNew", "Новое обследование", 100);
        row("SBStart", "Начать/закончить обследование", 110);
        row("SBPrint", "Печать протокола", 120);
        row("SBWriteDB", "Записать в базу даннных", 200);  // the three n are the original hint's
        row("SBShowDB", "Просмотр базы данных", 210);
        row("SBSetOptions", "Параметры управления", 400);
        row("SBScale", "Масштаб изображения", 410);
        row("SBExit", "Выход", 300);
    }

    void toolbarButtons() {
        QFETCH(QString, name);
        QFETCH(QString, hint);
        QFETCH(int, help);
        TMainForm& w = start();
        // The buttons, too, are looked up by object name. A button shares its help number with the
        // menu item that does the same, for example 110 for SBStart and miStart.
        auto* button = w.findChild<QToolButton*>(name);
        QVERIFY(button);
        QCOMPARE(button->toolTip(), hint);
        QCOMPARE(button->property("helpContext").toInt(), help);
    }

    void settingsOutOfRangeAreHeldToTheControls() {
        QVERIFY(writeProgramSettings(
            QStringLiteral("[Re]\naAmpl=200\naFon=-3\naPointAmpl=11\nPDelay=0\naNumPoint=7\nPatientName=Сидоров\n")));
        TMainForm& w = start();
        // Each value goes to the nearest limit and not back to its default: 200 becomes 11, -3
        // becomes 0, 11 becomes 10, a pause of 0 becomes 2, and 7 becomes 2. The stimulus reaches
        // 11, but the fixation point stops at 10. The name is taken as written.
        QCOMPARE(int(w.FAmpl), 11);
        QCOMPARE(int(w.FFon), 0);
        QCOMPARE(int(w.FPointAmpl), 10);
        QCOMPARE(int(w.FPDelay), 2);
        QCOMPARE(int(w.FNumPoint), 2);
        QCOMPARE(w.STName->text(), QStringLiteral("Сидоров"));
    }

    // The service operations of the instrument library are guarded by the password of the settings
    // file, not by the default, once the program has started.
    void startUpTakesTheServicePasswordFromTheSettings() {
        // The file holds the salted form of a password, not its text, so the test stores that form
        // and then compares with the plain one.
        const std::string stored = SaltedPassword::fromPassword("Q7w").storedForm();
        QVERIFY(writeProgramSettings(QStringLiteral("[Service]\nPassword=") + QString::fromStdString(stored) + "\n"));
        start();
        // The result is kept in a variable and checked last. A failing check returns at once, and
        // the changed password would then stay in force for the later tests of this process.
        const bool configured = ServicePassword().matches("Q7w") && !ServicePassword().matches("ZUL");
        LoadServicePassword(
            platform::IniFile(programFile(QStringLiteral("NoSuch.ini")).toStdString()));  // the default again
        QVERIFY(configured);
    }

    void parameterDialogRoundTrip() {
        TMainForm& w = start();
        // The answer runs inside the click below, while the dialog is up. A check macro cannot be
        // used in it, because the macro returns without a value; a wrong opening value therefore
        // cancels the dialog, and the comparisons after the click fail.
        answers_.push_back([](QDialog& d) {
            // The cast to a reference throws if another kind of dialog appears, so a wrong dialog
            // cannot pass unnoticed.
            auto& dlg = dynamic_cast<TReactParsDlg&>(d);
            // It opens with the window's values.
            if (dlg.ASE->value() != 10 || dlg.PSE->value() != 2 || dlg.ERG->itemIndex() != 0 ||
                dlg.SRG->itemIndex() != 1)
                return int(QDialog::Rejected);
            dlg.NE->setText(QStringLiteral("Иванов Иван"));
            dlg.OE->setText(QStringLiteral("61"));
            dlg.DE->setText(QStringLiteral("Глаукома"));
            // Index 0 is male and 1 female; for the eye, 0 is left and 1 right. Both are switched
            // away from the defaults, so a value that was not taken over shows up below.
            dlg.SRG->setItemIndex(0);
            dlg.ERG->setItemIndex(1);
            dlg.PRG->setItemIndex(1);
            dlg.ASE->setValue(5);
            dlg.FSE->setValue(3);
            dlg.NSE->setValue(4);
            dlg.PSE->setValue(7);
            dlg.SCB->setChecked(true);
            return int(QDialog::Accepted);
        });
        // Returns after the dialog has been answered and its values are in the window.
        w.SBSetOptions->click();
        QCOMPARE(dialogs_, QStringList{QStringLiteral("Параметры управления")});
        QCOMPARE(w.STName->text(), QStringLiteral("Иванов Иван"));
        QCOMPARE(w.STAge->text(), QStringLiteral("61"));
        QCOMPARE(w.STDiagn->text(), QStringLiteral("Глаукома"));
        QCOMPARE(w.STSex->text(), QStringLiteral("Муж."));
        QVERIFY(!w.FLeftEye);
        // The radio group counts from 0 and the field from 1: item 1 gives 2.
        QCOMPARE(int(w.FNumPoint), 2);
        QVERIFY(w.FFlagSound);
        // Rows 4 to 7 are stimulus, background, fixation and pause, as in the first-start test.
        for (auto [row, text] : {std::pair{4, "5"}, {5, "3"}, {6, "4"}, {7, "7"}})
            QCOMPARE(w.ParsSG->cell(1, row), QString::fromLatin1(text));

        // Cancel keeps everything, and the dialog shows what was taken.
        answers_.push_back([](QDialog& d) {
            auto& dlg = dynamic_cast<TReactParsDlg&>(d);
            // Here the logic is turned round: a dialog that opened with wrong values is accepted.
            // The 1 set below would then reach the window, and the comparison with 5 after the
            // trigger would fail.
            const bool shown = dlg.NE->text() == QStringLiteral("Иванов Иван") && dlg.PSE->value() == 7 &&
                               dlg.ERG->itemIndex() == 1 && dlg.PRG->itemIndex() == 1 && dlg.SCB->isChecked();
            dlg.ASE->setValue(1);
            return int(shown ? QDialog::Rejected : QDialog::Accepted);
        });
        // The menu item opens the same dialog as the button did above.
        w.miSetOptions->trigger();
        QCOMPARE(int(w.FAmpl), 5);

        w.SaveSettings();
        // The old window must be gone before start builds the next one; without this line both
        // would exist together for a moment.
        delete form_.release();
        TMainForm& again = start();
        // These values can come from the file alone, since the window that held them no longer
        // exists.
        QCOMPARE(again.STName->text(), QStringLiteral("Иванов Иван"));
        QCOMPARE(int(again.FPDelay), 7);
        QVERIFY(!again.FLeftEye);
    }

    // The dialogs the examination programs show, each at its own size: every control whole, inside
    // its group and clear of its neighbours (the radio items of "Пол" and "Глаз" were drawn over each
    // other).
    void everyControlOfEveryDialogShowsWhole_data() {
        using Make = std::function<std::unique_ptr<QDialog>()>;
        // The column holds a function and not a dialog, so the dialog is built inside the test,
        // after init has prepared the fixture for that row.
        QTest::addColumn<Make>("make");
        // The argument says whether the dialog has the controls for the pause and the sound;
        // without them it is a lower window.
        QTest::newRow("parameters") << Make([] { return std::make_unique<TReactParsDlg>(true); });
        QTest::newRow("parameters without pause") << Make([] { return std::make_unique<TReactParsDlg>(false); });
        QTest::newRow("about") << Make(
            [] { return std::make_unique<TAboutBox>(QStringLiteral("Критическая частота слияния мерцаний")); });
        QTest::newRow("title") << Make([] { return std::make_unique<TTitleDlg>(); });
        QTest::newRow("instruction") << Make([] { return std::make_unique<TMemoDlg>(); });
        QTest::newRow("port") << Make([] { return std::make_unique<TSelectCommNumDlg>(); });
        QTest::newRow("baud rate") << Make([] { return std::make_unique<TSelectCommBRDlg>(); });
        QTest::newRow("browse") << Make([] { return std::make_unique<TReactShowDBDlg>(); });
        QTest::newRow("split and merge") << Make(
            [] { return std::make_unique<TReactExchDBDlg>(std::int32_t(ReactionTimes::memoSize)); });
    }

    void everyControlOfEveryDialogShowsWhole() {
        QFETCH(std::function<std::unique_ptr<QDialog>()>, make);
        const std::unique_ptr<QDialog> dialog = make();
        dialog->show();
        // Sizes and positions are final once the dialog is on the screen, so the layout is
        // measured after this wait.
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        dialog->grab().save(
            shots_.filePath(QStringLiteral("dialog_%1.png").arg(QString::fromLatin1(QTest::currentDataTag()))));
        // Both helpers return a list of faults, empty when there are none. Joined, they show
        // everything wrong with a dialog in one message instead of stopping at the first.
        const QStringList faults = testing_support::dialogLayoutFaults(*dialog) + testing_support::cutTexts(*dialog);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    void spinEditsChangeThroughTheirArrowsOnly() {
        TReactParsDlg dlg(true);
        dlg.show();
        dlg.ASE->setValue(10);
        dlg.ASE->setFocus();
        // The typed digit must leave the value at 10; a field open to typing could end up outside
        // its limits.
        QTest::keyClicks(dlg.ASE, QStringLiteral("3"));
        QCOMPARE(dlg.ASE->value(), 10.0);
        dlg.ASE->stepUp();
        dlg.ASE->stepUp();  // held at its upper limit
        QCOMPARE(dlg.ASE->value(), 11.0);
        // Values set by the program are limited too: 1 becomes the lower limit 2.
        dlg.PSE->setValue(1);
        QCOMPARE(dlg.PSE->value(), 2.0);
        // The designed 540 x 371 and 540 x 335, grown 1.234 times for the tests' font (DejaVu Sans 9 pt
        // at 96 dpi, offscreen).
        QCOMPARE(dlg.size(), QSize(666, 458));
        TReactParsDlg withoutPause(false);
        // The pointers of the two controls left out are null, so code that uses them has to test
        // them first.
        QVERIFY(!withoutPause.PSE && !withoutPause.SCB);
        // The same factor gives both sizes: 540 x 1.234 = 666, 371 x 1.234 = 458 and 335 x 1.234 =
        // 413, rounded. Another font or resolution gives other numbers.
        QCOMPARE(withoutPause.size(), QSize(666, 413));
    }

    void sizeRules_data() {
        QTest::addColumn<QSize>("asked");
        QTest::addColumn<QSize>("got");
        // The height decides and the width follows at 4 to 3. 500 is raised to the least height of
        // 600, and 600 x 4 / 3 = 800. For 750 the width is 1000, whether 900 or 1300 was asked
        // for.
        QTest::newRow("too low") << QSize(700, 500) << QSize(800, 600);
        QTest::newRow("750 high") << QSize(900, 750) << QSize(1000, 750);
        QTest::newRow("width follows the height") << QSize(1300, 750) << QSize(1000, 750);
    }

    void sizeRules() {
        QFETCH(QSize, asked);
        QFETCH(QSize, got);
        TMainForm& w = start();
        w.setWindowState(Qt::WindowNoState);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.resize(asked);
        // The window may correct its size after the resize event, so the size is polled until it
        // fits.
        QTRY_COMPARE(w.size(), got);
        QCOMPARE(w.PBPanel->width(), w.PBPanel->height());  // the chart area stays square
    }

    // The operator reads every caption and value whole, in the window as designed and maximized on a
    // screen of 1920 x 1080, with a name and a diagnosis as long as the record keeps them.
    void everyTextShowsWhole_data() {
        QTest::addColumn<bool>("maximized");
        QTest::newRow("designed") << false;
        QTest::newRow("maximized") << true;
    }

    void everyTextShowsWhole() {
        QFETCH(bool, maximized);
        const QString name = QStringLiteral("Константинопольская-Преображенская Александра Викт");
        const QString diagnosis = QStringLiteral(
            "Первичная открытоугольная глаукома II стадии, подозрение на возрастную макулярную дегенерацию, начальная "
            "катаракта обоих глаз, гипертоническая ангиопатия сетчатки, частичная атрофия зрительного нерва, миопия "
            "средней степени обоих глаз, астигматизм ОИ");
        // Guards the test's own data: a shorter text would make the check below weaker without
        // anyone noticing. Both lengths count characters, not bytes.
        QCOMPARE(name.size(), 50);
        QCOMPARE(diagnosis.size(), 250);
        // Both texts go in with one call of arg, which replaces the two markers in a single pass.
        // The keys must be spelled as here for the window to find them.
        QVERIFY(writeProgramSettings(
            QStringLiteral("[Re]\nPatientName=%1\nPatientAge=47\nDiagnosys=%2\n").arg(name, diagnosis)));
        TMainForm& w = start();
        if (!maximized) w.setWindowState(Qt::WindowNoState);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_COMPARE(w.isMaximized(), maximized);
        // Holds because main sets up a screen 1920 wide; on a smaller one the maximized case would
        // prove less.
        if (maximized) QVERIFY(w.width() > 1900);
        // The fields are filled by hand in place of a run. They reach the table through
        // ShowPatientAndParameters below; 700 seconds show as 12 minutes.
        w.FExamDate = QStringLiteral("2027.01.01");
        w.FExamTime = QStringLiteral("12:34:56");
        w.FElapsedSec = 700;
        w.ShowPatientAndParameters();
        // The results table is hidden outside a run, so its texts would otherwise escape the
        // check.
        w.ResSG->show();  // as during a run
        QApplication::processEvents();
        w.grab().save(
            shots_.filePath(QStringLiteral("reaction_texts_%1.png").arg(QString::fromLatin1(QTest::currentDataTag()))));
        const QStringList cut = testing_support::cutTexts(w);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    }

    void durationCell_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        // Zero means that there was no run and leaves the cell empty. Otherwise the cell shows the
        // minute that has begun, whole minutes plus one: 59 / 60 + 1 = 1, 60 / 60 + 1 = 2 and 3600
        // / 60 + 1 = 61.
        QTest::newRow("0") << 0 << QString();
        QTest::newRow("1") << 1 << QStringLiteral("1 мин.");
        QTest::newRow("59") << 59 << QStringLiteral("1 мин.");
        QTest::newRow("60") << 60 << QStringLiteral("2 мин.");
        QTest::newRow("3600") << 3600 << QStringLiteral("61 мин.");
    }

    void durationCell() {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        TMainForm& w = start();
        w.FElapsedSec = seconds;
        w.ShowDuration();
        QCOMPARE(w.ParsSG->cell(1, 2), text);
    }

    void examinationClockCountsAcrossTheCounterWrap() {
        TMainForm& w = start();
        const std::uint32_t now = platform::tickCount();
        platform::shiftTickCount(0xFFFFFFFFu - now - 500);  // half a second before the wrap
        w.FStartTime = platform::tickCount();
        // The counter passes its end and stands near 60,499, far below the start time. Subtraction
        // in 32 unsigned bits still gives 61,000 ms, hence 61 seconds and the second minute. A
        // signed or wider difference would be negative.
        platform::shiftTickCount(61'000);
        w.UpdateElapsedTime();
        QCOMPARE(w.FElapsedSec, 61);
        QCOMPARE(w.ParsSG->cell(1, 2), QStringLiteral("2 мин."));
    }

    void scaleFromTheMenuAndTheButton() {
        TMainForm& w = start();
        // Button, menu item and flag must change together; each way of switching is tried once,
        // one on and the other off.
        w.miScale->trigger();
        QVERIFY(w.SBScale->isChecked() && w.FScaleFlag);
        w.SBScale->click();
        QVERIFY(!w.SBScale->isChecked() && !w.FScaleFlag);
    }

    void closing() {
        TMainForm& w = start();
        w.show();
        // The flag is set by hand, so the refusal is tested without an instrument taking part.
        w.FRunning = true;
        QVERIFY(!w.close());
        QVERIFY(dialogs_.isEmpty());  // refused without a question
        w.FRunning = false;

        const QString before = readProgramSettings();
        // No answer is queued, so the about box that asks for confirmation is cancelled and the
        // window stays.
        QVERIFY(!w.close());  // Cancel in the about box
        QCOMPARE(dialogs_, QStringList{QStringLiteral("О программе")});
        QCOMPARE(readProgramSettings(), before);  // no settings written

        // The same question is now accepted. The background is changed first, so that the value 7
        // in the file proves the settings were written by this very close.
        answers_.push_back([](QDialog&) { return int(QDialog::Accepted); });
        w.FFon = 7;
        QVERIFY(w.close());
        QVERIFY(readProgramSettings().contains(QStringLiteral("aFon=7")));
    }

    void newExaminationAnsweredNoChangesNothing() {
        TMainForm& w = start();
        // A date and one reaction time stand for an examination that could be lost, which is what
        // brings up the question.
        w.FExamDate = QStringLiteral("2026.12.21");
        w.FResults.AddReactionTime(1, 1, 300);
        fixture_->boxes.answers.push_back(platform::mrNo);
        w.SBNew->click();
        QCOMPARE(fixture_->boxes.texts(), std::vector<std::string>{"Стереть результаты текущего обследования?"});
        // After No the parameter dialog does not open either.
        QVERIFY(dialogs_.isEmpty());
        QCOMPARE(w.FExamDate, QStringLiteral("2026.12.21"));
        QCOMPARE(w.FResults.result(1, 1), 300);

        fixture_->boxes.answers.push_back(platform::mrYes);
        w.miNew->trigger();
        // This dialog has no queued answer and is cancelled, yet date and result are gone: the Yes
        // in the message box clears them, not the acceptance of the parameters.
        QCOMPARE(dialogs_, QStringList{QStringLiteral("Параметры управления")});
        QVERIFY(w.FExamDate.isEmpty());
        QCOMPARE(w.FResults.result(1, 1), std::nullopt);
    }

    void printsOnePortraitPageToPdf() {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) QSKIP("poppler-utils are missing");
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("protocol.pdf"));
        // With this variable set, the page goes into the named file and no printer is needed. It
        // must be set before the print command, and cleanup removes it.
        qputenv("VARNEX_PRINT_PDF", pdf.toLocal8Bit());
        QVERIFY(writeProgramSettings(
            QStringLiteral("[Re]\nTitleLinesCount=2\nTitleLine(0)=Глазная клиника №1\nTitleLine(1)=Кабинет периметрии\n"
                           "PatientName=Кузнецова Анна\nPatientAge=47\nDiagnosys=Подозрение на глаукому\n")));
        TMainForm& w = start();
        w.setWindowState(Qt::WindowNoState);
        w.show();
        w.resize(1000, 750);
        QTRY_VERIFY(w.PB->width() > 500);  // a page wide enough for the title lines
        w.SBPrint->click();
        // An empty list means that printing reported no error; without this check the missing text
        // below would be harder to explain.
        QVERIFY(fixture_->boxes.boxes.empty());
        QProcess text;
        // The dash sends the text to standard output. The test looks for the words themselves and
        // says nothing about their places, which the next test covers.
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(10000));
        const QString out = QString::fromUtf8(text.readAllStandardOutput());
        for (const char* expected :
             {"Глазная клиника №1", "Кабинет периметрии", "Сенсомоторная реакция", "ФИО:", "Кузнецова Анна", "Жен.",
              "47", "Подозрение на глаукому", "Яркость свечения стимула"})
            QVERIFY2(out.contains(QString::fromUtf8(expected)), expected);
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {pdf});
        QVERIFY(info.waitForFinished(10000));
        const QString facts = QString::fromUtf8(info.readAllStandardOutput());
        // Whitespace and a line end surround the 1, so 10 or 12 pages do not match.
        QVERIFY2(facts.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))), qPrintable(facts));
        const auto size = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)")).match(facts);
        QVERIFY(size.hasMatch());
        QVERIFY(size.captured(1).toDouble() < size.captured(2).toDouble());  // portrait
    }

    // Each word of the printed page stands apart from its neighbours, as pdftotext finds the words
    // from the gaps between the glyphs: a value that runs into the next caption reads as one word.
    void noTextOfThePrintedPageRunsIntoItsNeighbour() {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) QSKIP("poppler-utils are missing");
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("protocol.pdf"));
        qputenv("VARNEX_PRINT_PDF", pdf.toLocal8Bit());
        QVERIFY(writeProgramSettings(QStringLiteral(
            "[Re]\nTitleLinesCount=1\nTitleLine(0)=Глазная клиника\nPatientName=Кузнецова Анна Сергеевна\n"
            "PatientAge=47\nDiagnosys=Подозрение на глаукому\naAmpl=11\naPointAmpl=10\nPDelay=10\n")));
        TMainForm& w = start();
        w.setWindowState(Qt::WindowNoState);
        w.show();
        w.resize(1400, 1050);
        // The page follows the chart's width up to 1000, so a wider window would not give a wider
        // page.
        QTRY_VERIFY(w.PB->width() >= 1000);  // the widest page
        w.FExamDate = QStringLiteral("2027.01.01");
        w.FExamTime = QStringLiteral("12:34:56");
        w.FElapsedSec = 700;
        w.ShowPatientAndParameters();
        w.SBPrint->click();
        QVERIFY(fixture_->boxes.boxes.empty());

        // The words the page is meant to show, taken from the same content the window prints. A
        // value that has run into the next caption comes back from the file as one longer word,
        // which is not in this set.
        QSet<QString> drawn;
        // Split at spaces and without empty parts, since a missing value leaves just the space
        // after its caption.
        auto addWords = [&](const QString& text) {
            for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) drawn << word;
        };
        const ProtocolContent content = w.protocolContent();
        for (const QString& line : ProtocolTitle->TitleLines) addWords(line);
        addWords(content.heading);
        for (const auto& pair : content.patient) addWords(pair.caption + u' ' + pair.value);
        addWords(content.diagnosisCaption + u' ' + content.diagnosis);
        for (const auto& row : content.parameters)
            addWords(row.left.caption + u' ' + row.left.value + u' ' + row.right.caption + u' ' + row.right.value);

        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(10000));
        struct Word {
            QString text;
            QRectF box;
        };
        QList<Word> words;
        // Groups 1 to 4 are the left, top, right and bottom edges of a word, group 5 its text. The
        // pattern is static, so it is compiled once.
        static const QRegularExpression wordPattern(QStringLiteral(
            R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
        for (const auto& m : wordPattern.globalMatch(QString::fromUtf8(text.readAllStandardOutput()))) {
            const QPointF topLeft(m.captured(1).toDouble(), m.captured(2).toDouble());
            const QPointF bottomRight(m.captured(3).toDouble(), m.captured(4).toDouble());
            words.push_back({m.captured(5), QRectF(topLeft, bottomRight)});
        }
        // Both loops below would pass on an empty list, so this proves first that the page was
        // really read.
        QVERIFY(words.size() > 40);
        for (const Word& word : words) QVERIFY2(drawn.contains(word.text), qPrintable(word.text));
        // Each pair is compared once, as j starts after i. Boxes that merely touch do not
        // intersect, so the test objects to real overlap.
        for (qsizetype i = 0; i < words.size(); ++i)
            for (qsizetype j = i + 1; j < words.size(); ++j)
                QVERIFY2(!words[i].box.intersects(words[j].box),
                         qPrintable(words[i].text + QStringLiteral(" | ") + words[j].text));
    }

    void printingWithoutAPrinterSaysSo() {
        // With a default printer the command would really print, so the test is skipped on such a
        // machine.
        if (!QPrinterInfo::defaultPrinter().isNull()) QSKIP("this machine has a default printer");
        TMainForm& w = start();
        w.miPrint->trigger();
        // The count is compared before the first box is read, since a list without boxes has no
        // element 0.
        QCOMPARE(fixture_->boxes.boxes.size(), std::size_t(1));
        QCOMPARE(fixture_->boxes.boxes[0].kind, platform::MessageKind::Error);
    }

    void clipboardHoldsThePage() {
        TMainForm& w = start();
        w.show();
        w.resize(800, 600);
        QTRY_VERIFY(w.PB->width() > 100);
        // Row 1 and column 6, the indices used for chart points and results elsewhere. No run is
        // needed, because the marker is drawn by a direct call.
        w.chart.FCurPoint = {1, 6};
        w.chart.DrawCurrentPointMarker(true);  // what the chart shows goes into the page, marker included
        w.miClipBrd->trigger();
        const QImage page = QGuiApplication::clipboard()->image();
        int red = 0;
        // Counts the clearly red pixels: each comparison adds 0 or 1. The marker is what should
        // bring red into a page without results.
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) red += qRed(page.pixel(x, y)) > 200 && qGreen(page.pixel(x, y)) < 60;
        QVERIFY(red > 10);
        // The page is as wide as the chart, but at most 1000, and 1.6 times as high: a width of
        // 500 gives 800, and 1000 gives 1600. The division is done in whole numbers.
        QCOMPARE(page.width(), std::min(w.PB->width(), 1000));
        QCOMPARE(page.height(), page.width() * 16 / 10);
        page.save(shots_.filePath(QStringLiteral("reaction_protocol.png")));
    }

    void helpWithoutAHelpFileSaysSo() {
        TMainForm& w = start();
        // The test's program folder holds no help file. The box is information and not an error,
        // as the program goes on working.
        w.miHelp->trigger();
        QCOMPARE(fixture_->boxes.texts(), std::vector<std::string>{"Файл справки Reaction.html не найден."});
        QCOMPARE(fixture_->boxes.boxes[0].kind, platform::MessageKind::Information);
    }

    void videoProgramStartsWithTheWindowAndClosesByItsTitle() {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) QSKIP("Xvfb is not installed");
        QProcess xvfb;
        xvfb.setStandardErrorFile(QProcess::nullDevice());
        // Xvfb chooses a free display itself and writes its number to descriptor 1, its standard
        // output. A fixed number could collide with a server already running.
        xvfb.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                    QStringLiteral("tcp"), QStringLiteral("-noreset")});
        QVERIFY(xvfb.waitForReadyRead(10000));
        // Set before the window starts the video program, which inherits the environment of this
        // process; the same goes for the mark variable below.
        qputenv("DISPLAY", ":" + xvfb.readLine().trimmed());
        QTemporaryDir dir;
        const QString mark = dir.filePath(QStringLiteral("closed"));
        qputenv("VARNEX_VIDEO_CLOSED_MARK", mark.toLocal8Bit());

        QVERIFY(writeProgramSettings(QStringLiteral("[Re]\nFlagVideoAuto=1\n")));
        TMainForm& w = start();  // starts "VarnexVideo" beside the program
        QVERIFY(w.miVideoAuto->isChecked());
        // Until its window is up there is nothing to close; the command may be given again.
        QTRY_VERIFY_WITH_TIMEOUT((w.miVideoClose->trigger(), QFile::exists(mark)), 10000);

        qunsetenv("VARNEX_VIDEO_CLOSED_MARK");
        qunsetenv("DISPLAY");
        xvfb.terminate();
        // Waits for the server to end before its process object is destroyed at the end of the
        // function.
        xvfb.waitForFinished();
    }

    void aSilentInstrumentEndsTheRunWithTheFirstByteText() {
        TMainForm& w = start();
        fixture_->device.setBehaviour({emulator::Fault::Silent});
        const std::size_t before = fixture_->device.receivedBlocks().size();
        // The click returns when the failed start is over, so everything below is the final state.
        // The silent device still records the blocks it receives, which makes the attempts
        // countable.
        w.SBStart->click();
        QCOMPARE(fixture_->boxes.texts(),
                 std::vector<std::string>{"RS232. Ошибка задержки приема первого байта. Проверьте правильность "
                                          "соединения PC и устройства."});
        QVERIFY(dialogs_.isEmpty());  // the instruction never came
        const auto blocks = fixture_->device.receivedBlocks();
        QCOMPARE(blocks.size() - before, std::size_t(6));  // three tries of mode 3, three of mode 0
        // Index before is the first block sent after the click. Byte 5 is the mode: the run's mode
        // 3 was tried first, and idle mode 0 came last although the line was already dead.
        QCOMPARE(blocks[before].bytes[5], std::uint8_t(3));
        QCOMPARE(blocks.back().bytes[5], std::uint8_t(0));
        QVERIFY(w.FExamDate.isEmpty());  // no stamp after a failure
        QCOMPARE(w.SBStart->text(), QStringLiteral("Старт"));
        // The controls locked for a run must come back on the failure path as well, or the
        // operator could not try again.
        QVERIFY(w.SBNew->isEnabled() && w.miOptions->menuAction()->isEnabled());
        QVERIFY(!w.FRunning);
    }

    // A start that ends in the instruction is no run: the unwritten run on screen keeps its time.
    void cancelInTheInstructionKeepsTheLastRunsTime() {
        TMainForm& w = start();
        // The fields stand for an earlier run. No answer is queued, so the instruction is
        // cancelled before the new run begins.
        w.FExamDate = QStringLiteral("2027.01.03");
        w.FExamTime = QStringLiteral("02:06:13");
        w.ShowPatientAndParameters();
        w.SBStart->click();
        QCOMPARE(dialogs_, QStringList{QStringLiteral("Инструкция по проведению обследования")});
        QVERIFY(fixture_->boxes.boxes.empty());
        QCOMPARE(w.FExamDate, QStringLiteral("2027.01.03"));
        QCOMPARE(w.FExamTime, QStringLiteral("02:06:13"));
        // The cells are compared as well as the fields, since the two could come apart if the
        // table were cleared at the start.
        QCOMPARE(w.ParsSG->cell(1, 0), w.FExamDate);
        QCOMPARE(w.ParsSG->cell(1, 1), w.FExamTime);
        QCOMPARE(fixture_->device.receivedBlocks().back().bytes[5], std::uint8_t(0));  // back in idle mode
    }
    void aWholeExaminationOnTheWireAndOnTheScreen() {
        TMainForm& w = start();
        w.setWindowState(Qt::WindowNoState);
        w.show();
        w.resize(1000, 750);
        QTRY_VERIFY(w.PB->width() > 300);
        // The device gives these times in turn and then begins again, so the sixth stimulus is
        // answered after 300 ms.
        fixture_->device.configure([](emulator::PerimeterModel& m) { m.setReactionTimes({300, 400, 1200, 500, 250}); });
        answers_.push_back([](QDialog&) { return int(QDialog::Accepted); });  // the instruction
        const std::size_t from = fixture_->device.receivedBlocks().size();
        // 0 degrees at 30 degrees (light 3), and the blind-spot point at 12.5 degrees (light 213).
        auto a = [&] { return w.chart.FPointXY30[1][6]; };
        // Both points are functions, so a position is looked up at the moment of the click, when
        // the layout of the running window applies.
        auto b = [&] { return w.chart.FPointXY30[26][1]; };
        int closeRefusals = 0;
        // The steps are tried in order, and a step that returns false is tried again later. They
        // run while the click below is still busy with the run, so the script has to exist before
        // that click.
        RunScript script({
            [&] { return w.FRunning && dialogs_.size() == 1; },
            [&] {
                // The step passes at once if the right button left the click flag alone.
                QTest::mouseClick(w.PB, Qt::RightButton, {}, a());  // another button than the left does nothing
                return !w.FPointClicked;
            },
            [&] {
                QTest::mouseClick(w.PB, Qt::LeftButton, {}, a());
                return true;
            },
            [&] { return w.ResSG->cell(1, 4) == QStringLiteral("400"); },  // 300, 400, (1200), 500
            [&] {
                w.grab().save(shots_.filePath(QStringLiteral("reaction_window_running.png")));
                // Counts a refusal as 1. The comparison comes after the run, because a check macro
                // cannot return from a step that gives a bool.
                closeRefusals += !w.close();
                // Picks the second point during the pause that follows the fourth answer, which
                // ends that pause early.
                QTest::mouseClick(w.PB, Qt::LeftButton, {}, b());
                return true;
            },
            [&] { return w.FResults.result(26, 1).has_value(); },
            [&] {
                w.SBStart->click();  // Stop
                return true;
            },
        });
        // Does not return until the script has pressed the button again and the run has ended.
        w.SBStart->click();
        QVERIFY(script.finished());
        QCOMPARE(closeRefusals, 1);
        QCOMPARE(dialogs_.size(), qsizetype(1));  // no exit question during the run

        // The stimulus after the click still went to the first point (250); the list starts again at B.
        QCOMPARE(w.FResults.result(1, 6), 383);
        // The first point's 383 is the mean of its last three valid times: (400 + 500 + 250) / 3 =
        // 383.3, with 1200 left out. Before 250 arrived it was (300 + 400 + 500) / 3 = 400. The
        // second point has one time, 300, and that alone is its result: the 1000s that fill the
        // list below do not count.
        QCOMPARE(w.FResults.result(26, 1), 300);
        // Stop came at the top of a round: the last answer is not taken a second time.
        QCOMPARE(w.FResults.lastTimes(), (std::array<std::uint16_t, 3>{300, 1000, 1000}));
        QVERIFY(!w.FExamDate.isEmpty());
        QVERIFY(w.ResSG->isHidden());
        QCOMPARE(w.SBStart->text(), QStringLiteral("Старт"));

        const auto blocks = commandBlocks(fixture_->device, from);
        // Mode 3 with fixation 1, fixation brightness 100, background 0.
        QCOMPARE(std::vector<std::uint8_t>(blocks[0].bytes.begin() + 4, blocks[0].bytes.end() - 1),
                 (std::vector<std::uint8_t>{4, 3, 1, 100, 0}));
        std::vector<std::uint8_t> lights;
        // Block 0 sets the mode and the last block ends it; the pairs lie between. With 14 blocks
        // i takes the values 1, 3 and so on to 11, and the condition i + 1 < 14 keeps the idle
        // block out.
        for (std::size_t i = 1; i + 1 < blocks.size(); i += 2) {
            QCOMPARE(int(blocks[i].bytes[4]), 1);  // status, then the stimulus
            QCOMPARE(int(blocks[i + 1].bytes[4]), 6);
            QCOMPARE(int(blocks[i + 1].bytes[6]), 63);  // level 10
            lights.push_back(blocks[i + 1].bytes[5]);
            // Covers i = 3, 5 and 7, the pauses before the second, third and fourth stimulus. The
            // first pair has no earlier answer to measure from.
            if (i > 1 && i < 9) {  // the click cut the fifth pause short
                // The pause runs from the previous answer: the reaction time, then 1000 to 2999 ms.
                const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(blocks[i].receivedAt -
                                                                                       blocks[i - 1].receivedAt);
                // The gap runs from one stimulus to the next status request. At least it is the
                // shortest reaction, 250, plus 1000; at most the longest, 1200, plus 2999 and 500
                // for delays, so 1250 to 4699 ms.
                QVERIFY2(gap.count() >= 1000 + 250 && gap.count() <= 1200 + 2999 + 500,
                         qPrintable(QString::number(gap.count())));
            }
        }
        QCOMPARE(lights, (std::vector<std::uint8_t>{3, 3, 3, 3, 3, 213}));
        // Without the four bytes in front and the one at the end, the command and its parameters
        // remain.
        QCOMPARE(std::vector<std::uint8_t>(blocks.back().bytes.begin() + 4, blocks.back().bytes.end() - 1),
                 (std::vector<std::uint8_t>{4, 0}));  // idle mode at the end
        // One block to begin, a status and a stimulus for each of six rounds, and one to end: 14.
        // An extra or repeated block would show here.
        QCOMPARE(blocks.size(), std::size_t(1 + 2 * 6 + 1));

        // The results are drawn: red outlines where the two points lie.
        const QImage chart = w.chart.image();
        chart.save(shots_.filePath(QStringLiteral("reaction_chart_results.png")));
        // Counts red pixels in a field 33 wide and 25 high around the point. That asks for an
        // outline near the right place without fixing its exact shape.
        auto redNear = [&](QPoint p) {
            int n = 0;
            for (int dy = -12; dy <= 12; ++dy)
                for (int dx = -16; dx <= 16; ++dx) {
                    const QRgb c = chart.pixel(p + QPoint(dx, dy));
                    n += qRed(c) > 200 && qGreen(c) < 80;
                }
            return n;
        };
        QVERIFY(redNear(a()) > 0);
        QVERIFY(redNear(b()) > 0);
    }

    void aDeviceFailureInTheRunKeepsTheResults() {
        TMainForm& w = start();
        w.show();
        fixture_->device.configure([](emulator::PerimeterModel& m) { m.setReactionTimes({320}); });
        answers_.push_back([](QDialog&) { return int(QDialog::Accepted); });
        RunScript script({
            [&] { return w.FRunning && dialogs_.size() == 1; },
            [&] {
                QTest::mouseClick(w.PB, Qt::LeftButton, {}, w.chart.FPointXY30[13][2]);
                return true;
            },
            [&] {
                // The line is cut after the first result has been stored. Going silent earlier
                // would end the run with nothing to keep.
                if (!w.FResults.result(13, 2)) return false;
                fixture_->device.setBehaviour({emulator::Fault::Silent});  // the line goes dead
                return true;
            },
        });
        w.SBStart->click();
        QVERIFY(script.finished());
        QCOMPARE(fixture_->boxes.boxes.size(), std::size_t(1));
        QCOMPARE(fixture_->boxes.boxes[0].kind, platform::MessageKind::Error);
        QVERIFY(fixture_->boxes.boxes[0].text.starts_with("RS232. Ошибка задержки приема первого байта."));
        QCOMPARE(w.FResults.result(13, 2), 320);
        // The unsaved mark must survive the error, since these results can still be written to the
        // database.
        QVERIFY(w.FUnsaved);
        QVERIFY(!w.FRunning && w.ResSG->isHidden());
        QCOMPARE(fixture_->device.receivedBlocks().back().bytes[5], std::uint8_t(0));  // mode 0 was still tried
        // The results that can be written carry the run's date and time, on screen and in the record.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}\\.\\d\\d\\.\\d\\d$")).match(w.FExamDate).hasMatch());
        QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$")).match(w.FExamTime).hasMatch());
        QCOMPARE(w.ParsSG->cell(1, 0), w.FExamDate);
        QCOMPARE(w.ParsSG->cell(1, 1), w.FExamTime);
        // Called directly, in place of choosing the menu item.
        w.miWriteDBClick();
        const auto table = testing_support::openExaminationTable("React.DBF");
        // The record just written is expected at the end of the table.
        table->Last();
        QCOMPARE(QString::fromStdString(table->FieldByName("MDate").AsString()), w.FExamDate);
        QCOMPARE(QString::fromStdString(table->FieldByName("MTime").AsString()), w.FExamTime);
    }

    void statusBitOneGivesNoStimulus() {
        TMainForm& w = start();
        w.show();
        // 0x02 is bit 1 alone. The device still answers the status request, so the run meets no
        // communication error and just gets no permission for a stimulus.
        fixture_->device.configure([](emulator::PerimeterModel& m) { m.setStatus(0x02); });
        answers_.push_back([](QDialog&) { return int(QDialog::Accepted); });
        const std::size_t from = fixture_->device.receivedBlocks().size();
        RunScript script({
            [&] { return w.FRunning && dialogs_.size() == 1; },
            [&] {
                QTest::mouseClick(w.PB, Qt::LeftButton, {}, w.chart.FPointXY30[7][3]);
                return true;
            },
            [&] {
                // Command 1 asks for the status. Waiting for two of them proves that the run goes
                // on asking after the first refusal and does not stop.
                int statuses = 0;
                for (const auto& b : commandBlocks(fixture_->device, from)) statuses += b.bytes[4] == 1;
                return statuses >= 2;  // two rounds, each with its own pause
            },
            [&] {
                w.SBStart->click();
                return true;
            },
        });
        w.SBStart->click();
        QVERIFY(script.finished());
        // Command 6 is the stimulus; none may appear between the start and the end of the run.
        for (const auto& b : commandBlocks(fixture_->device, from)) QVERIFY(b.bytes[4] != 6);
        QCOMPARE(w.FResults.result(7, 3), std::nullopt);
    }

    void stopWhileWaitingForTheFirstPointChangesNoCell() {
        TMainForm& w = start();
        w.show();
        answers_.push_back([](QDialog&) { return int(QDialog::Accepted); });
        RunScript script({
            [&] { return w.FRunning && dialogs_.size() == 1; },
            [&] {
                // The stop comes while no point has been chosen, so the run has to leave its first
                // wait without a click on the chart.
                w.miStart->trigger();  // the menu item stops as the button does
                return true;
            },
        });
        w.SBStart->click();
        QVERIFY(script.finished());
        // Covers rows 1 to 30 and columns 1 to 11; both indices count from 1.
        for (int row = 1; row <= 30; ++row)
            for (int col = 1; col <= 11; ++col) QCOMPARE(w.FResults.result(row, col), std::nullopt);
        QVERIFY(w.FExamDate.isEmpty() && w.FExamTime.isEmpty());  // no point, no run
    }

    // A run leaves the window where and as it was, and no size change is taken while it lasts. What a
    // window manager does with the window follows from its state and size limits, which are checked here.
    void aRunKeepsTheWindowAsItIs_data() {
        QTest::addColumn<bool>("maximized");
        QTest::newRow("maximized") << true;
        QTest::newRow("normal") << false;
    }

    void aRunKeepsTheWindowAsItIs() {
        QFETCH(bool, maximized);
        TMainForm& w = start();
        if (!maximized) w.setWindowState(Qt::WindowNoState);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_COMPARE(w.isMaximized(), maximized);
        const QRect before = w.geometry();
        answers_.push_back([](QDialog&) { return int(QDialog::Accepted); });
        // The steps note what they see, and the comparisons follow after the run: a check failing
        // in the middle would have no way to stop the run.
        QRect inRun;
        bool maximizedInRun = false, fixedInRun = false, maximizedAfterRestore = false;
        RunScript script({
            [&] { return w.FRunning && dialogs_.size() == 1; },
            [&] {
                inRun = w.geometry();
                maximizedInRun = w.isMaximized();
                // Equal least and greatest sizes mean that the user cannot resize the window.
                fixedInRun = w.minimumSize() == w.maximumSize();
                w.setWindowState(Qt::WindowNoState);  // the title bar's restore button
                return true;
            },
            [&] {
                // Read in a step of its own, so the window has had events in between and could
                // answer the change of state. For the normal window the request changes nothing.
                maximizedAfterRestore = w.isMaximized();
                w.SBStart->click();
                return true;
            },
        });
        w.SBStart->click();
        QVERIFY(script.finished());
        QCOMPARE(inRun, before);
        QCOMPARE(maximizedInRun, maximized);
        // A fixed size holds a normal window; a maximized one keeps its state instead, as a fixed size
        // would make the window manager restore it to its normal place.
        QCOMPARE(fixedInRun, !maximized);
        QCOMPARE(maximizedAfterRestore, maximized);
        QCOMPARE(w.isMaximized(), maximized);
        // Position and size are compared together, so a window that came back in another place
        // fails too.
        QCOMPARE(w.geometry(), before);
        QVERIFY(w.minimumSize() != w.maximumSize());  // sizeable again
    }

    // While the run waits for the operator (the first point, then the pause before a stimulus) it
    // sleeps until an event or its next deadline: a few wake-ups a second, however long the wait.
    void waitingOnTheOperatorSleeps() {
        TMainForm& w = start();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        int pumps = 0;
        // Replaces the pump with one that also counts, so each wake-up of a waiting run adds 1.
        // The hook refers to a local variable and must be replaced before this function returns.
        platform::setPumpHook([&] {
            ++pumps;
            QCoreApplication::processEvents();
        });
        struct Span {
            const char* wait;
            int pumps = 0;
            std::uint32_t ms = 0;
        };
        std::vector<Span> spans;
        int spanPumps = 0;
        std::uint32_t spanStart = 0;
        // begin remembers the counter and the clock, and end stores the differences since then as
        // one span.
        auto begin = [&] {
            spanPumps = pumps;
            spanStart = platform::tickCount();
        };
        auto end = [&](const char* wait) {
            spans.push_back({wait, pumps - spanPumps, platform::tickCount() - spanStart});
        };
        answers_.push_back([&](QDialog&) {
            // No script timer here: it would wake the wait itself.
            QTimer::singleShot(500, [&] {
                end("for the first point");
                QTest::mouseClick(w.PB, Qt::LeftButton, {}, w.chart.FPointXY30[1][6]);
                begin();
                QTimer::singleShot(800, [&] {
                    end("in the pause");
                    w.SBStart->click();
                });
            });
            begin();
            return int(QDialog::Accepted);
        });
        w.SBStart->click();
        // Done before the comparisons, since a failing one returns at once and would leave the
        // hook pointing at a counter that is gone.
        platform::setPumpHook([] { QCoreApplication::processEvents(); });
        QCOMPARE(spans.size(), std::size_t(2));
        // The limit grows with the measured time: 500 ms allow 20 wake-ups and 800 ms allow 26. A
        // loop that kept polling would go far beyond that, while a slow machine gets a higher
        // limit.
        for (const Span& span : spans)
            QVERIFY2(span.pumps <= 10 + int(span.ms) / 50, qPrintable(QStringLiteral("waiting %1: %2 wake-ups in %3 ms")
                                                                          .arg(QString::fromLatin1(span.wait))
                                                                          .arg(span.pumps)
                                                                          .arg(span.ms)));
    }

    // The instruction files beside the programs show every line whole in the dialog.
    void theInstructionShowsEveryLineWhole_data() {
        QTest::addColumn<QString>("file");
        // The texts come from the source tree, so a line made too long there fails here.
        QTest::newRow("Reaction") << QStringLiteral(VARNEX_SOURCE_DIR "/reaction/MemoR.txt");
        QTest::newRow("Tamsel") << QStringLiteral(VARNEX_SOURCE_DIR "/flicker/MemoTamsel.txt");
    }

    void theInstructionShowsEveryLineWhole() {
        QFETCH(QString, file);
        TMemoDlg dialog;
        // The file is named before the dialog is shown, and its text is looked for afterwards.
        dialog.FileName = file;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // An empty dialog would have no cut line either, so this shows first that the file was
        // read.
        QVERIFY(dialog.Memo1->toPlainText().contains(QStringLiteral("Инструкция")));
        const QStringList cut = testing_support::cutTexts(dialog) + testing_support::dialogLayoutFaults(dialog);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
        // The frame counts too: title bar and borders must fit on the screen together with the
        // contents.
        QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().contains(dialog.frameGeometry()));
    }

    // The chart's texts at both scales, both eyes and several sizes: inside the picture, clear of each
    // other, and no black line (the disk's edge) through the grey labels of the circles.
    void theChartsTextsShowWhole_data() {
        QTest::addColumn<bool>("scale80");
        QTest::addColumn<bool>("leftEye");
        QTest::addColumn<int>("side");
        QTest::newRow("80 degrees, left eye, 600") << true << true << 600;
        QTest::newRow("80 degrees, right eye, 400") << true << false << 400;
        QTest::newRow("80 degrees, left eye, 1000") << true << true << 1000;
        QTest::newRow("30 degrees, left eye, 600") << false << true << 600;
        QTest::newRow("30 degrees, right eye, 540") << false << false << 540;
    }

    void theChartsTextsShowWhole() {
        QFETCH(bool, scale80);
        QFETCH(bool, leftEye);
        QFETCH(int, side);
        TMainForm& w = start();
        // Scale and eye are set directly in the fields, so nothing is redrawn until repaintChart
        // below; the size has to be set before it as well.
        w.FScaleFlag = scale80;
        w.FLeftEye = leftEye;
        w.chart.setSize(QSize(side, side));
        w.repaintChart();
        const QImage& image = w.chart.image();
        image.save(
            shots_.filePath(QStringLiteral("chart_texts_%1.png").arg(QString::fromLatin1(QTest::currentDataTag()))));
        const auto& labels = w.chart.labels();
        // Guards against a chart without labels, for which the loops below would find no fault.
        QVERIFY(labels.size() > 24);
        QStringList faults;
        for (std::size_t i = 0; i < labels.size(); ++i) {
            const auto& a = labels[i];
            if (!image.rect().contains(a.box)) faults << QStringLiteral("\"%1\" leaves the picture").arg(a.text);
            for (std::size_t j = i + 1; j < labels.size(); ++j)
                if (a.box.intersects(labels[j].box))
                    faults << QStringLiteral("\"%1\" overlaps \"%2\"").arg(a.text, labels[j].text);
            // A black label is itself dark, so the search for dark pixels would report its own
            // letters. It is still tested for leaving the picture and for overlaps.
            if (a.colour == Qt::black) continue;
            // Cut to the picture, because a label may reach outside it and pixel must be called
            // with a point inside.
            const QRect box = a.box & image.rect();
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x)
                    if (qGray(image.pixel(x, y)) < 100) {
                        faults << QStringLiteral("a black line runs through \"%1\" at %2,%3").arg(a.text).arg(x).arg(y);
                        // Ends the outer loop as well, so a label is reported once and not for
                        // every row the line crosses.
                        y = box.bottom();
                        break;
                    }
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // The print button shows its own glyph: no floppy disk, which the desktop draws for saving, and
    // none of the other buttons' glyphs.
    void thePrintButtonShowsAPrinter() {
        TMainForm& w = start();
        // Icons are compared as images of one size, 16 x 16, since two icon objects tell nothing
        // about what they draw.
        auto glyph = [](const QIcon& icon) { return icon.pixmap(16, 16).toImage(); };
        const QImage printer = glyph(w.SBPrint->icon());
        // An empty image would differ from all the others and pass the comparisons below.
        QVERIFY(!printer.isNull());
        for (const QStyle::StandardPixmap disk : {QStyle::SP_DriveFDIcon, QStyle::SP_DialogSaveButton})
            QVERIFY(glyph(w.style()->standardIcon(disk)) != printer);
        for (const QToolButton* other : {w.SBNew, w.SBWriteDB, w.SBShowDB, w.SBSetOptions, w.SBScale, w.SBExit})
            QVERIFY2(glyph(other->icon()) != printer, qPrintable(other->objectName()));
    }

    void helpWithoutAViewerSaysSo() {
        TMainForm& w = start();
        // The file has to exist, or the message about the missing help file would come in place of
        // the one tested here.
        QFile help(programFile(QStringLiteral("Reaction.html")));
        QVERIFY(help.open(QIODevice::WriteOnly));
        help.write("<html><body>Справка</body></html>");
        help.close();
        // No program that could open it: an empty search path, no browser named.
        QTemporaryDir nothing;
        // The old search path and browser are kept and put back right after the command, before
        // the comparisons, which may return early.
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", nothing.path().toLocal8Bit());
        const QByteArray browser = qgetenv("BROWSER");
        qunsetenv("BROWSER");
        qunsetenv("DEFAULT_BROWSER");
        w.miHelp->trigger();
        qputenv("PATH", path);
        if (!browser.isEmpty()) qputenv("BROWSER", browser);
        help.remove();  // the folder is the next test's too
        QCOMPARE(fixture_->boxes.texts(), std::vector<std::string>{"Не найдена программа просмотра справки."});
        QCOMPARE(fixture_->boxes.boxes[0].kind, platform::MessageKind::Information);
    }
};

int main(int argc, char** argv) {
    // Comes before the application object, which loads the screen's platform when it is
    // constructed.
    testing_support::useFullHdOffscreenScreen();
    // Takes the arguments meant for Qt out of argc and argv; the test run below gets the rest.
    QApplication app(argc, argv);
    installProgramPlatform(app);  // as the programs do
    // Created after the application and so destroyed before it, as windows and their pictures need
    // the application to exist.
    ReactionWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "reaction_window_test.moc"
