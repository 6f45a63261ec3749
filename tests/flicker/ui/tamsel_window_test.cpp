// The Tamsel main window against the emulator on a pseudo-terminal: the flicker-fusion examination
// on the wire and in its results.
#include "emulator/emulator.h"
#include "examwindow/chart_view.h"
#include "flicker/main_tamsel.h"
#include "flicker/tamsel_pars.h"
#include "instrument/perimtr.h"
#include "instrument/ui/program_platform.h"
#include "platform/event_pump.h"
#include "platform/folders.h"
#include "platform/message_box.h"
#include "platform/terminate.h"
#include "platform/tick.h"
#include "platform/ui/modal.h"
#include "platform/ui/spin_edit.h"
#include "platform/ui/string_grid.h"
#include "tests/support/layout_check.h"
#include "tests/support/port_choice_check.h"
#include "tests/support/program_window_fixture.h"
#include "tests/support/run_script.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

using testing_support::ProgramWindowFixture;
using testing_support::readProgramSettings;
using testing_support::RunScript;
using testing_support::writeProgramSettings;

namespace {

// The command bytes of the blocks received since `from`: command number and its parameters.
std::vector<std::vector<std::uint8_t>> commandsSince(const emulator::Emulator& e, std::size_t from) {
    // The first four bytes and the last byte of a block are cut off, so the command number is
    // bytes[4] and its first parameter bytes[5]. A block must have at least five bytes. With
    // nothing received since from, the list is empty.
    std::vector<std::vector<std::uint8_t>> out;
    const auto blocks = e.receivedBlocks();
    for (std::size_t i = from; i < blocks.size(); ++i)
        out.emplace_back(blocks[i].bytes.begin() + 4, blocks[i].bytes.end() - 1);
    return out;
}

using Commands = std::vector<std::vector<std::uint8_t>>;

}  // namespace

// Start runs the examination inside the button's click and returns when the run is over. The tests
// therefore prepare a RunScript or a timer first, let it act while the click is still in progress,
// and look at the results after it.
class TamselWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramWindowFixture> fixture_;
    std::unique_ptr<TMainForm> form_;
    // Dialogs answered by the hook of init() since the test began. The scripts wait for 1 together
    // with FRunning, which means that the instructions have been closed and the run is going.
    int instructions_ = 0;
    QTemporaryDir shots_;  // the pictures of the windows, kept out of the working folder

    // The window reads its settings while it is built, so a test writes them before this call. A
    // test that starts a second window resets form_ first; otherwise the new one would be built
    // while the old one still exists.
    TMainForm& start() {
        form_ = std::make_unique<TMainForm>();
        form_->show();
        return *form_;
    }

    // Positions come from the small scale's table, so the cells clicked in these tests, (1, 6),
    // (13, 2) and (26, 1), are all on the 30-degree chart. They are used as coordinates of PB
    // without an offset.
    QPoint pointAt(int row, int col) const { return form_->chart.FPointXY30[row][col]; }
    void click(int row, int col) { QTest::mouseClick(form_->PB, Qt::LeftButton, {}, pointAt(row, col)); }

private slots:
    void init() {
        fixture_ = std::make_unique<ProgramWindowFixture>();
        instructions_ = 0;
        platform::ui::setModalHook([this](QDialog&) {
            ++instructions_;
            return int(QDialog::Accepted);
        });
    }

    void cleanup() {
        // The window goes first, while the hook and the emulated instrument are still there for
        // it.
        form_.reset();
        platform::ui::setModalHook(nullptr);
        fixture_.reset();
    }

    void aMissingPortLeadsToThePortDialog() {
        testing_support::checkPortChoice(
            fixture_->device, fixture_->boxes, [this] { start(); }, [this] { form_->miRS232->trigger(); });
    }

    void theWindowIsTheFlickerProgramsOwn() {
        TMainForm& w = start();
        QCOMPARE(w.windowTitle(), QStringLiteral("Varnex-300  ---> Критическая частота слияния мерцаний"));
        QVERIFY(!(w.windowState() & Qt::WindowMaximized));
        QCOMPARE(w.property("helpContext").toInt(), 1);
        QCOMPARE(w.ParsSG->rowCount(), 7);
        // isHidden() looks at the control's own state, whether or not the window is on screen. The
        // three controls belong to a chosen point and appear during a run.
        QVERIFY(w.FreqBtn->isHidden() && w.FreqSE->isHidden() && w.FreqL->isHidden());
        QCOMPARE(w.FreqSE->minimum(), 1.0);
        QCOMPARE(w.FreqSE->maximum(), 60.0);
        QCOMPARE(w.FreqSE->value(), 30.0);
    }

    void theWindowKeepsItsSizeAndProportion_data() {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QSize>("size");
        // The designed 1010 x 682, grown 1.234 times for the tests' font (DejaVu Sans 9 pt at 96 dpi,
        // offscreen) to 842 high, is brought to 4:3 at once; a saved size of that proportion stays.
        QTest::newRow("designed") << QString() << QSize(1123, 842);
        // 1000 x 750 is already 4:3 and stays as saved. In the row above, the height of 842 calls
        // for a width of 842 * 4 / 3 = 1122.7, rounded to 1123.
        QTest::newRow("saved") << QStringLiteral("[MainT]\nState=0\nWidth=1000\nHeight=750\n") << QSize(1000, 750);
    }

    void theWindowKeepsItsSizeAndProportion() {
        QFETCH(QString, settings);
        QFETCH(QSize, size);
        if (!settings.isEmpty()) QVERIFY(writeProgramSettings(settings));
        TMainForm& w = start();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The size is corrected through events after the window is shown, so the comparison is
        // repeated for a while with the event loop running.
        QTRY_COMPARE(w.size(), size);
        QVERIFY(!(w.windowState() & Qt::WindowMaximized));
    }

    // Tamsel opens at its designed size, not maximized; every caption and value reads whole there.
    void everyTextShowsWhole() {
        QVERIFY(
            writeProgramSettings(QStringLiteral("[Tamsel]\nPatientName=Кузнецова Анна Сергеевна\nPatientAge=47\n"
                                                "Diagnosys=Подозрение на глаукому\n")));
        TMainForm& w = start();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The values a finished run would leave are put in by hand, and ShowPatientAndParameters()
        // brings them to the screen.
        w.FExamDate = QStringLiteral("2027.01.01");
        w.FExamTime = QStringLiteral("12:34:56");
        w.FElapsedSec = 700;
        w.ShowPatientAndParameters();
        // Lets the pending layout and paint events through, so the picture and the check see the
        // final geometry.
        QApplication::processEvents();
        w.grab().save(shots_.filePath(QStringLiteral("tamsel_texts.png")));
        // The list names the texts that do not fit, and joining it reports them together in one
        // failure.
        const QStringList cut = testing_support::cutTexts(w);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    }

    void theParameterDialogHasNoPauseAndNoSound() {
        TMainForm& w = start();
        // The hook only collects values. QCOMPARE leaves its function with a plain return, which a
        // lambda that has to return an int cannot do, so the comparisons follow after the click.
        QString title;
        QSize size;
        int help = 0;
        bool withoutPauseAndSound = false;
        platform::ui::setModalHook([&](QDialog& d) {
            // The cast to a reference throws if a dialog of another type comes up, so a wrong
            // dialog does not go unnoticed.
            auto& dlg = dynamic_cast<TTamselParsDlg&>(d);
            title = dlg.windowTitle();
            size = dlg.size();
            help = dlg.property("helpContext").toInt();
            // The pointers to the two controls are null in this dialog, and the search for a
            // QCheckBox makes sure that none was added under another name.
            withoutPauseAndSound = !dlg.PSE && !dlg.SCB && !dlg.findChild<QCheckBox*>();
            dlg.ASE->setValue(5);
            dlg.NE->setText(QStringLiteral("Петров Иван"));
            return int(QDialog::Accepted);
        });
        w.SBSetOptions->click();
        QCOMPARE(title, QStringLiteral("Параметры управления"));
        // The designed 540 x 335 for the tests' font, as above.
        QCOMPARE(size, QSize(666, 413));
        QCOMPARE(help, 2100);
        QVERIFY(withoutPauseAndSound);
        // Accepting the dialog carries the value to the window's field, the parameter grid and the
        // name label in the same click.
        QCOMPARE(int(w.FAmpl), 5);
        QCOMPARE(w.ParsSG->cell(1, 4), QStringLiteral("5"));
        QCOMPARE(w.STName->text(), QStringLiteral("Петров Иван"));
    }

    void theProtocolPageHasTheFlickerHeadingAndThreeParameterRows() {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) QSKIP("poppler-utils are missing");
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("protocol.pdf"));
        // Sends the printout to a file for the length of the click. It is unset again afterwards,
        // because the environment belongs to the whole test process.
        qputenv("VARNEX_PRINT_PDF", pdf.toLocal8Bit());
        // Three different digits, so a brightness printed beside the wrong caption can be told
        // from the right one.
        QVERIFY(writeProgramSettings(QStringLiteral("[Tamsel]\naAmpl=7\naFon=3\naPointAmpl=4\n")));
        TMainForm& w = start();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.SBPrint->click();
        qunsetenv("VARNEX_PRINT_PDF");
        QVERIFY(fixture_->boxes.boxes.empty());
        QProcess text;
        // The -layout option keeps captions that stand side by side on one line of text, which the
        // row checks below rely on; the final dash sends the text to standard output.
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(10000));
        const QStringList lines = QString::fromUtf8(text.readAllStandardOutput()).split(QLatin1Char('\n'));
        // Gives the first line that contains the words, or an empty string, on which the
        // contains() checks then fail.
        auto lineWith = [&](const QString& words) {
            for (const QString& l : lines)
                if (l.contains(words)) return l;
            return QString();
        };
        QVERIFY(!lineWith(QStringLiteral("Критическая частота слияния мерцаний")).isEmpty());
        // Each parameter row holds its two captions side by side.
        const QString second = lineWith(QStringLiteral("Длит. обследования"));
        QVERIFY2(second.contains(QStringLiteral("Яркость свечения стимула")) && second.contains(QLatin1String("7")),
                 qPrintable(second));
        const QString third = lineWith(QStringLiteral("Яркость подсветки экрана"));
        QVERIFY2(third.contains(QStringLiteral("Яркость точки фиксации")) && third.contains(QLatin1String("3")) &&
                     third.contains(QLatin1String("4")),
                 qPrintable(third));
        QVERIFY(lineWith(QStringLiteral("Дата обследования")).contains(QStringLiteral("Время обследования")));
        // This program has no pause between stimuli to set, so a row about it must not appear.
        QVERIFY(lineWith(QStringLiteral("паузы")).isEmpty());
    }

    // On and off, frequency steps while on and off, a point change while on with "Нет", "Нет" at a
    // recorded point, a revisit with "Да", and Stop at a point asking once.
    void anExaminationOnTheWire() {
        TMainForm& w = start();
        // Set just before the flicker is first switched on. The block counts in the script and the
        // list of commands at the end start there and leave out what the start of the run sent.
        std::size_t from = 0;
        QStringList buttonTexts;
        std::optional<int> keptByNo;
        // The steps alternate between a condition to wait for and an action that returns true when
        // done. Waiting for the block of one action before the next keeps the order on the wire
        // fixed.
        RunScript script({
            [&] { return w.FRunning && instructions_ == 1; },
            [&] {
                click(1, 6);  // light 3
                return true;
            },
            [&] { return w.FreqBtn->isVisible(); },
            [&] {
                from = fixture_->device.receivedBlocks().size();
                // The caption names what the next click does, so it is read before switching on
                // and again once the block has arrived.
                buttonTexts << w.FreqBtn->text();
                w.FreqBtn->click();
                return true;
            },
            [&] { return fixture_->device.receivedBlocks().size() == from + 1; },
            [&] {
                buttonTexts << w.FreqBtn->text();
                // The frequency starts at 30, and each of the three steps up to 33 sends one block
                // while the light flickers.
                w.FreqSE->stepUp();
                return true;
            },
            [&] { return fixture_->device.receivedBlocks().size() == from + 2; },
            [&] {
                w.FreqSE->stepUp();
                return true;
            },
            [&] { return fixture_->device.receivedBlocks().size() == from + 3; },
            [&] {
                w.FreqSE->stepUp();
                return true;
            },
            [&] { return fixture_->device.receivedBlocks().size() == from + 4; },
            [&] {
                w.grab().save(shots_.filePath(QStringLiteral("tamsel_window_flickering.png")));
                // The answer is queued before the click, because the box comes up, and has to be
                // answered, inside the handling of the click.
                fixture_->boxes.answers.push_back(platform::mrNo);
                // "Нет" leaves (1, 6) without a result. The flicker stays on and moves to the new
                // light at the same 33 hertz, which shows on the wire as {6, 213, 63, 33}.
                click(26, 1);  // light 213, still on
                return true;
            },
            [&] { return fixture_->device.receivedBlocks().size() == from + 5; },
            [&] {
                w.FreqBtn->click();  // off
                return true;
            },
            [&] { return fixture_->device.receivedBlocks().size() == from + 6; },
            [&] {
                w.FreqSE->stepUp();  // 34 while off: nothing goes out
                // Back to 33, the value that the "Да" queued next records at (26, 1). That click
                // also changes the point with the flicker off, so it sends nothing.
                w.FreqSE->stepDown();
                fixture_->boxes.answers.push_back(platform::mrYes);
                click(1, 6);
                return true;
            },
            [&] { return w.FResults.result(26, 1).has_value(); },
            [&] {
                // The second visit to (1, 6) ends with "Нет" as well, so that cell is still empty.
                // This is the third box.
                fixture_->boxes.answers.push_back(platform::mrNo);
                click(26, 1);
                return true;
            },
            [&] { return fixture_->boxes.boxes.size() == 3; },
            [&] {
                fixture_->boxes.answers.push_back(platform::mrNo);  // at (26, 1), which holds 33
                // A value other than the recorded 33, so that a "Нет" which overwrote the cell
                // would show.
                w.FreqSE->setValue(37);
                click(1, 6);
                return true;
            },
            [&] { return fixture_->boxes.boxes.size() == 4; },
            [&] {
                // Read now, before the later "Да" at the same point replaces it with 41.
                keptByNo = w.FResults.result(26, 1);
                fixture_->boxes.answers.push_back(platform::mrNo);
                click(26, 1);
                return true;
            },
            [&] { return fixture_->boxes.boxes.size() == 5; },
            [&] {
                fixture_->boxes.answers.push_back(platform::mrYes);
                w.FreqSE->setValue(41);
                click(1, 6);
                return true;
            },
            [&] { return fixture_->boxes.boxes.size() == 6; },
            [&] {
                // Stop leaves a point too and brings up the seventh box. The frequency is still
                // 41, so (1, 6) gets the same value as (26, 1).
                fixture_->boxes.answers.push_back(platform::mrYes);
                w.SBStart->click();  // Stop at (1, 6)
                return true;
            },
        });
        w.SBStart->click();
        QVERIFY(script.finished());
        QCOMPARE(buttonTexts, (QStringList{QStringLiteral("Включить"), QStringLiteral("Выключить")}));
        // Six changes of point and the Stop, with one question for each.
        QCOMPARE(fixture_->boxes.boxes.size(), std::size_t(7));
        QCOMPARE(keptByNo, 33);  // "Нет" left the recorded cell as it was
        for (const auto& b : fixture_->boxes.boxes) QCOMPARE(b.text, std::string("Зафиксировать результат?"));
        QCOMPARE(w.FResults.result(26, 1), 41);  // "Да" at a revisit replaced 33
        QCOMPARE(w.FResults.result(1, 6), 41);
        QVERIFY(w.FUnsaved);
        QVERIFY(w.FreqBtn->isHidden());
        // Seven blocks: four for the frequencies 30 to 33, one for the change of light, {7} for
        // switching off and {4, 0} at Stop. Nothing goes out for the steps and point changes made
        // while the flicker is off.
        const Commands sent = commandsSince(fixture_->device, from);
        QCOMPARE(
            sent,
            (Commands{{6, 3, 63, 30}, {6, 3, 63, 31}, {6, 3, 63, 32}, {6, 3, 63, 33}, {6, 213, 63, 33}, {7}, {4, 0}}));
        w.chart.image().save(shots_.filePath(QStringLiteral("tamsel_chart_results.png")));
    }

    void stopBeforeAPointAsksNothing() {
        TMainForm& w = start();
        // Values from an earlier run are put in first, so that a Stop which stamped a new date or
        // time would be seen.
        w.FExamDate = QStringLiteral("2027.01.03");
        w.FExamTime = QStringLiteral("02:06:13");
        RunScript script({
            [&] { return w.FRunning && instructions_ == 1; },
            [&] {
                w.SBStart->click();
                return true;
            },
        });
        w.SBStart->click();
        QVERIFY(script.finished());
        QVERIFY(fixture_->boxes.boxes.empty());
        // bytes[5] is the first parameter of the last command, the 0 of {4, 0}.
        QCOMPARE(fixture_->device.receivedBlocks().back().bytes[5], std::uint8_t(0));
        // No point was examined: the last run keeps its date and time.
        QCOMPARE(w.FExamDate, QStringLiteral("2027.01.03"));
        QCOMPARE(w.FExamTime, QStringLiteral("02:06:13"));
    }

    // The run loop at a point sleeps until an event (the flicker button, the frequency, a click, Stop)
    // or the clock's next second: a few wake-ups a second while the operator looks at the patient.
    void theRunLoopSleepsBetweenEvents() {
        TMainForm& w = start();
        int pumps = 0;
        // The hook takes the place of the normal pump, so it has to process the events itself
        // besides counting.
        platform::setPumpHook([&] {
            ++pumps;
            QCoreApplication::processEvents();
        });
        // Stays -1 unless the inner timer fires, which the check after the run catches.
        int spanPumps = -1;
        std::uint32_t spanMs = 0;
        platform::ui::setModalHook([&](QDialog&) {
            // No script timer here: it would wake the loop itself.
            QTimer::singleShot(100, [&] {
                // A point has to be chosen first, because the loop at a point is the one being
                // measured. The count starts after this click, which leaves its own events out.
                click(13, 2);
                const int from = pumps;
                const std::uint32_t start = platform::tickCount();
                // from and start are copied, since the outer lambda and its locals are gone when
                // this timer fires. The remaining variables belong to the test function, which is
                // still inside the Start click.
                QTimer::singleShot(800, [&, from, start] {
                    spanPumps = pumps - from;
                    spanMs = platform::tickCount() - start;
                    w.SBStart->click();
                });
            });
            return int(QDialog::Accepted);
        });
        w.SBStart->click();
        // The counting hook refers to the local pumps, so it is replaced before a failing check
        // can leave the function.
        platform::setPumpHook([] { QCoreApplication::processEvents(); });
        QVERIFY(spanPumps >= 0);
        // For a span of 800 ms the limit is 10 + 16 = 26 wake-ups. It grows with the time actually
        // measured, so a late timer does not fail the test.
        QVERIFY2(spanPumps <= 10 + int(spanMs) / 50,
                 qPrintable(QStringLiteral("%1 wake-ups in %2 ms").arg(spanPumps).arg(spanMs)));
    }

    void aDeviceFailureKeepsTheRecordedCells() {
        TMainForm& w = start();
        RunScript script({
            [&] { return w.FRunning && instructions_ == 1; },
            [&] {
                click(13, 2);
                return true;
            },
            [&] { return w.FreqBtn->isVisible(); },
            [&] {
                fixture_->boxes.answers.push_back(platform::mrYes);
                // Leaving (13, 2) with "Да" records the default 30 there, so one cell is filled
                // before the instrument falls silent.
                click(1, 6);
                return true;
            },
            [&] { return w.FResults.result(13, 2).has_value(); },
            [&] {
                // From here on the emulator does not answer, so the command sent by the flicker
                // button fails and ends the run.
                fixture_->device.setBehaviour({emulator::Fault::Silent});
                w.FreqBtn->click();
                return true;
            },
        });
        w.SBStart->click();
        QVERIFY(script.finished());
        // The last box reports the failure; the one before it asked about the result at (13, 2).
        QCOMPARE(fixture_->boxes.boxes.back().kind, platform::MessageKind::Error);
        QCOMPARE(w.FResults.result(13, 2), 30);
        // The recorded cells carry the date and time of the run, the time in eight characters.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}\\.\\d\\d\\.\\d\\d$")).match(w.FExamDate).hasMatch(),
                 qPrintable(w.FExamDate));
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$")).match(w.FExamTime).hasMatch(),
                 qPrintable(w.FExamTime));
        QVERIFY(!w.FRunning && w.FreqBtn->isHidden());
        // The silent emulator still lists the blocks it receives, so the attempt can be seen.
        QCOMPARE(fixture_->device.receivedBlocks().back().bytes[5], std::uint8_t(0));  // mode 0 was still tried
    }

    // The spin edit's text can be typed; the frequency stays a whole number of hertz in 1..60: a
    // fraction or a digit that leaves the range is not taken, a text below the range not yet.
    void aTypedFrequencyIsAWholeNumberInRange_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("freq");
        QTest::newRow("a whole number") << QStringLiteral("44") << 44;
        // The point is refused, and the 5 after it would make 445, which is out of range, so 44
        // remains. The comma behaves the same way.
        QTest::newRow("a half below an even number") << QStringLiteral("44.5") << 44;
        QTest::newRow("a half, comma") << QStringLiteral("44,5") << 44;
        // 7 is taken at the first key; the 5 would make 75 and is refused.
        QTest::newRow("above the range") << QStringLiteral("75") << 7;
        // 0 may still be the beginning of a longer text, so it is allowed to stand, but the
        // instrument's frequency keeps the default 30.
        QTest::newRow("zero") << QStringLiteral("0") << 30;
    }

    void aTypedFrequencyIsAWholeNumberInRange() {
        QFETCH(QString, typed);
        QFETCH(int, freq);
        TMainForm& w = start();
        auto* text = w.FreqSE->findChild<QLineEdit*>();
        // With the old text selected, the first key replaces the 30 and does not add to it.
        text->selectAll();
        QTest::keyClicks(text, typed);
        // Read straight after the keys, without Enter or a loss of focus: a valid text takes
        // effect as it is typed.
        QCOMPARE(int(Perimeter->Freq), freq);
    }

    void theFlickerSettingsAreHeldToTheControls() {
        QVERIFY(writeProgramSettings(
            QStringLiteral("[Tamsel]\naAmpl=200\naFon=-3\naPointAmpl=11\naNumPoint=7\naFlagSound=1\n")));
        TMainForm& w = start();
        // Values outside the range go to its nearest end: 200 to 11, -3 to 0, 11 to 10 and 7 to 2.
        QCOMPARE(int(w.FAmpl), 11);
        QCOMPARE(int(w.FFon), 0);
        QCOMPARE(int(w.FPointAmpl), 10);
        QCOMPARE(int(w.FNumPoint), 2);
        // No control shows the sound switch, but the instrument gets it with the parameters.
        platform::ui::setModalHook([](QDialog&) { return int(QDialog::Rejected); });
        const std::size_t from = fixture_->device.receivedBlocks().size();
        w.SBStart->click();
        const Commands sent = commandsSince(fixture_->device, from);
        QVERIFY(!sent.empty());
        QCOMPARE(sent.front(), (std::vector<std::uint8_t>{4, 2, 2 + 0x80, 100, 0}));
    }

    void theReactionSectionsStayAndThePortIsShared() {
        QVERIFY(writeProgramSettings(QStringLiteral("[Re]\naAmpl=3\n[MainR]\nWidth=900\n")));
        TMainForm& w = start();
        QCOMPARE(int(w.FAmpl), 10);  // the reaction program's brightness is not this program's
        // Saving adds this program's sections to the common file and must leave those of the
        // reaction program in place.
        w.SaveSettings();
        const QString text = readProgramSettings();
        for (const char* kept : {"[Re]", "aAmpl=3", "[MainR]", "[Tamsel]", "[MainT]", "[RS232]"})
            QVERIFY2(text.contains(QLatin1String(kept)), kept);
        QVERIFY(!text.contains(QStringLiteral("PDelay")));
    }

    void theFrequencyLastsForTheSessionOnly() {
        {
            TMainForm& w = start();
            RunScript script({
                [&] { return w.FRunning && instructions_ == 1; },
                [&] {
                    click(1, 6);
                    return true;
                },
                [&] { return w.FreqSE->isVisible(); },
                [&] {
                    auto* text = w.FreqSE->findChild<QLineEdit*>();
                    text->selectAll();
                    QTest::keyClicks(text, QStringLiteral("44"));  // typed rather than stepped
                    // Stop follows the typing at once, so the typed value has to be in force
                    // without being confirmed.
                    w.SBStart->click();
                    return true;
                },
            });
            w.SBStart->click();
            QVERIFY(script.finished());
            // The second run shows its instructions again, and its script waits for a count of 1,
            // as the first did.
            instructions_ = 0;
            double shownAgain = 0;
            RunScript again({
                [&] { return w.FRunning && instructions_ == 1; },
                [&] {
                    // Read before the run is stopped, so this is the value that the second run
                    // offers in the same window.
                    shownAgain = w.FreqSE->value();
                    w.SBStart->click();
                    return true;
                },
            });
            w.SBStart->click();
            QVERIFY(again.finished());
            QCOMPARE(shownAgain, 44.0);
            form_.reset();
        }
        // The frequency is held by the global Perimeter, which outlives the window. Dropping it
        // after the window stands for the end of the program, and the next window begins at 30
        // again.
        Perimeter.reset();
        TMainForm& w = start();
        QCOMPARE(w.FreqSE->value(), 30.0);
    }
};

// QTEST_MAIN leaves no room for the two preparations. The screen is chosen before QApplication
// exists, because the platform plugin starts with it, and the program platform is installed on the
// finished application.
int main(int argc, char** argv) {
    testing_support::useFullHdOffscreenScreen();
    QApplication app(argc, argv);
    installProgramPlatform(app);  // as the programs do
    // Declared after app, so the test object and what it still holds are destroyed while the
    // application exists.
    TamselWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tamsel_window_test.moc"
