// The trainer's window against the emulated perimeter: start-up, controls, limits, estimate,
// trainings started and stopped with its buttons, closing, and a screenshot for people to look at.
#include "emulator/emulator.h"
#include "instrument/perimtr.h"
#include "instrument/program_behaviour.h"
#include "instrument/rs_block.h"
#include "instrument/salted_password.h"
#include "instrument/service_password.h"
#include "instrument/ui/program_platform.h"
#include "instrument/ui/select_comm_num_dlg.h"
#include "platform/terminate.h"
#include "platform/ui/modal.h"
#include "platform/ui/spin_edit.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/pseudo_terminal.h"
#include "trainer/about_qv.h"
#include "trainer/main_qv.h"
#include "trainer/path_preview.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>

using namespace std::chrono_literals;
using testing_support::MessageBoxRecorder;

namespace {

QString text(const char* utf8) { return QString::fromUtf8(utf8); }

// The command code is the fifth byte of a block, so a block must have at least five bytes. In the
// idle block {7, 3, 1, 0, 4, 0, 0xF1} it is 4, which keeps that block out of the counts of
// commands 6 and 16.
std::uint8_t commandCode(const emulator::ReceivedBlock& block) { return block.bytes[4]; }

std::size_t countOf(const std::vector<emulator::ReceivedBlock>& log, std::uint8_t code) {
    return std::count_if(log.begin(), log.end(), [code](const auto& b) { return commandCode(b) == code; });
}

// Must name the same file as the window's own "Varnex.ini", which FormCreate opens by its bare
// name after ChangeToExeDir.
QString settingsPath() { return QDir(QCoreApplication::applicationDirPath()).filePath("Varnex.ini"); }

// A missing file gives an empty string, so a search in the result then simply finds nothing.
std::string readSettingsFile() {
    std::ifstream in(settingsPath().toStdString());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

// Each test runs the real TMainForm against an emulated perimeter. init() sets up the emulator,
// the port that leads to it and the recorder that answers message boxes; start() writes a settings
// file and builds the window from it. The tests then use the controls and compare three things:
// what the window shows, what its fields hold and which blocks the emulator received. cleanup()
// also undoes the global state that start-up leaves behind, so the tests do not depend on their
// order.
class TrainerWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<emulator::Emulator> device_;
    std::unique_ptr<testing_support::ComPortVariable> com1_;
    std::unique_ptr<MessageBoxRecorder> boxes_;
    std::unique_ptr<TMainForm> form_;

    // Starts the program with this settings file, its port pointed at the emulator.
    void start(const std::string& settings) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the window reads it. The given settings follow the [RS232] section and must open a
        // section of their own, as "[QV]\n..." does.
        std::ofstream(settingsPath().toStdString()) << "[RS232]\nPort=1\n" << settings;
        form_ = std::make_unique<TMainForm>();
        // A failed QVERIFY leaves only this helper, not the test that called it; the test goes on
        // with form_ set.
        QVERIFY(!platform::terminateRequested());
    }
    void choose(int program, int size, int cycles, int speed) {
        // The program comes first because it sets the limit for the size. After program 3, whose
        // limit is 9, a size of 11 set before the click would be cut to 9 even for a program that
        // allows 11. The position keeps its value.
        form_->prgButtons->button(program)->click();
        form_->ZSE->setValue(size);
        form_->NSE->setValue(cycles);
        form_->SSE->setValue(speed);
    }
    // Checks the buttons together with FRunning, since a run that ended halfway could restore one
    // and not the other.
    bool idle() const {
        return form_->GB2->isEnabled() && form_->BtnStart->isEnabled() && !form_->BtnStop->isEnabled() &&
               !form_->FRunning;
    }

private slots:
    void initTestCase() {
        installProgramPlatform(*qApp);  // as the program does
    }
    void init() {
        // Runs before each test and each data row. The emulator has to exist first, as the port
        // variable takes its device path.
        device_ = std::make_unique<emulator::Emulator>();
        com1_ = std::make_unique<testing_support::ComPortVariable>(1, device_->devicePath());
        boxes_ = std::make_unique<MessageBoxRecorder>();
    }
    void cleanup() {
        // The window goes before the link objects it uses, and those before the port and the
        // emulator at the other end.
        form_.reset();
        Perimeter.reset();
        RSBlock.reset();
        // The hooks capture local variables of the tests by reference and must not outlive them.
        platform::ui::setModalHook(nullptr);
        // The tests of a second copy and of a missing port leave this request set; FormCreate of
        // the next window would then return early.
        platform::clearTerminateRequest();
        // FormCreate replaces the global behaviour with the trainer's, so it is put back here.
        setProgramBehaviour(examinationBehaviour);
        // Removed before the password is loaded again, so that no [Service] entry of the last test
        // is found.
        QFile::remove(settingsPath());
        LoadServicePassword(platform::IniFile(settingsPath().toStdString()));  // back to the default
        boxes_.reset();
        com1_.reset();
        device_.reset();
    }

    void startUpOpensTheLinkAndShowsTheControls() {
        start("");
        QCOMPARE(form_->windowTitle(), text("Varnex-300  ---> Quorvel"));
        QCOMPARE(form_->size(), QSize(375, 469));
        QCOMPARE(form_->PRG->title(), text("Программы"));
        QCOMPARE(form_->prgButtons->buttons().size(), 7);
        for (QAbstractButton* item : form_->prgButtons->buttons()) {
            QVERIFY(item->text().isEmpty());
            QVERIFY(!item->icon().isNull());
        }
        struct Spin {
            platform::ui::SpinEdit* spin;
            const char* label;
            int minimum, maximum, value;
        };
        // With no [QV] section in the file these are the values the program starts with by itself.
        const Spin spins[] = {
            {form_->ZSE, "Размер", 1, 11, 5},          {form_->PSE, "Положение", 0, 5, 0},
            {form_->SSE, "Скорость", 1, 10, 5},        {form_->NSE, "Количество циклов", 1, 50, 10},
            {form_->ASE, "Яркость стимула", 1, 11, 7}, {form_->FSE, "Яркость фона", 0, 10, 0},
        };
        for (const Spin& s : spins) {
            QLabel* label = nullptr;
            // The labels have no object names; the buddy set in buildControls ties each one to its
            // spin edit, so this also checks the pairing.
            for (QLabel* l : form_->GB2->findChildren<QLabel*>())
                if (l->buddy() == s.spin) label = l;
            QVERIFY(label);
            QCOMPARE(label->text(), text(s.label));
            QCOMPARE(int(s.spin->minimum()), s.minimum);
            QCOMPARE(int(s.spin->maximum()), s.maximum);  // program 0 allows positions up to 5
            QCOMPARE(int(s.spin->value()), s.value);
            QVERIFY(s.spin->isEnabled());
        }
        QCOMPARE(form_->BtnRS232->text(), text("СОМ-порт"));
        QCOMPARE(form_->BtnHelp->text(), text("Помощь"));
        QCOMPARE(form_->BtnStart->text(), text("Пуск"));
        QCOMPARE(form_->BtnStop->text(), text("Стоп"));
        QVERIFY(idle());
        QCOMPARE(form_->PB->size(), QSize(120, 120));
        QCOMPARE(form_->PrBar->minimum(), 0);
        QCOMPARE(form_->PrBar->maximum(), 100);
        // Program 0, size 5, 10 cycles, speed 5: 200 steps of 600 ms.
        QCOMPARE(form_->TST->text(), text("Время тренировки примерно 2 мин. 0 сек."));

        // The link runs at 4800 baud and the perimeter was sent to idle.
        QCOMPARE(device_->lineBaudRate(), 4800);
        const auto log = device_->receivedBlocks();
        // Exactly one block: start-up sends the idle mode once, and loading the settings or
        // setting the baud rate adds no traffic of its own.
        QCOMPARE(log.size(), std::size_t(1));
        QCOMPARE(log[0].bytes, (std::vector<std::uint8_t>{7, 3, 1, 0, 4, 0, 0xF1}));
        // The trainer's own behaviour of the instrument code.
        QCOMPARE(programBehaviour().retryPauseMs, 100u);
        QCOMPARE(programBehaviour().statusPauseMs, 100u);
        QVERIFY(programBehaviour().rememberServicePassword);
    }

    // The service operations of the instrument library are guarded by the password of the settings
    // file, not by the default, once the program has started.
    void startUpTakesTheServicePasswordFromTheSettings() {
        // The file gets the stored form of the password, while the check below is made with the
        // plain text.
        start("[Service]\nPassword=" + SaltedPassword::fromPassword("Q7w").storedForm() + "\n");
        QVERIFY(ServicePassword().matches("Q7w"));
        QVERIFY(!ServicePassword().matches("ZUL"));
    }

    void startUpWithoutAnAnsweringPerimeterStillOpens() {
        // Set before start(), so that the very first SendParams in FormCreate meets the silence.
        // Its exception is swallowed there, hence no message box.
        device_->setBehaviour({emulator::Fault::Silent});
        start("");
        QVERIFY(idle());
        QVERIFY(boxes_->boxes.empty());
    }

    // A second copy ends before it touches the port; so does a program that finds no free port.
    void secondCopyEndsSilentlyAndOpensNothing() {
        start("");
        // Built while form_ is still alive, which is what makes it the second copy. It returns
        // from FormCreate before a new link is made, so the emulator still has just the one block
        // from the first window.
        TMainForm second;
        QVERIFY(platform::terminateRequested());
        QVERIFY(boxes_->boxes.empty());
        QCOMPARE(device_->receivedBlocks().size(), std::size_t(1));
    }

    void noFreePortEndsTheStartUp() {
        // Without the variable there is no port to find. start() cannot be used here, as it
        // demands that no end of the program was requested.
        com1_.reset();
        TMainForm form;
        QVERIFY(platform::terminateRequested());
        QCOMPARE(boxes_->texts(), std::vector<std::string>{"Нет свободного COM-порта!"});
        QVERIFY(!Perimeter);
    }

    void settingsComeBackIntoTheControls_data() {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QList<int>>("shown");  // program, size, position, speed, cycles, level, background
        QTest::addColumn<bool>("positionEnabled");
        // Position 9 survives although program 6 has no use for it: the control is only disabled,
        // and its maximum is left alone.
        QTest::newRow("program 6 keeps its position disabled")
            << "Prog=6\nPrSize=4\nPrPosition=9\nPrSpeed=2\nPrQuant=3\naAmpl=1\naFon=10\n"
            << QList<int>{6, 4, 9, 2, 3, 1, 10} << false;
        // Keys that are absent keep their starting values: size 5, speed 5, 10 cycles, level 7,
        // background 0.
        QTest::newRow("program 2 allows every position") << "Prog=2\nPrPosition=11\n"
                                                         << QList<int>{2, 5, 11, 5, 10, 7, 0} << true;
        // The position is first shown as 9 and then cut to 5 when the limits of program 0 are
        // applied.
        QTest::newRow("program 0 brings the position within 5") << "Prog=0\nPrPosition=9\n"
                                                                << QList<int>{0, 5, 5, 5, 10, 7, 0} << true;
        QTest::newRow("program 4 brings the size within 9") << "Prog=4\nPrSize=11\n"
                                                            << QList<int>{4, 9, 0, 5, 10, 7, 0} << false;
        // Each value lands on an end of its range: program 7 on 6, size 12 on 11, speed 0 on 1, 99
        // cycles on 50, level 0 on 1. The background of -1 is expected at the upper end, 10, not
        // at 0.
        QTest::newRow("values outside the ranges") << "Prog=7\nPrSize=12\nPrSpeed=0\nPrQuant=99\naAmpl=0\naFon=-1\n"
                                                   << QList<int>{6, 11, 0, 1, 50, 1, 10} << false;
    }
    void settingsComeBackIntoTheControls() {
        QFETCH(QString, settings);
        QFETCH(QList<int>, shown);
        QFETCH(bool, positionEnabled);
        start("[QV]\n" + settings.toStdString());
        QCOMPARE(form_->prgButtons->checkedId(), shown[0]);
        const platform::ui::SpinEdit* spins[] = {form_->ZSE, form_->PSE, form_->SSE,
                                                 form_->NSE, form_->ASE, form_->FSE};
        // shown[0] is the program, so the spin edits start at shown[1].
        for (int i = 0; i < 6; ++i) QCOMPARE(int(spins[i]->value()), shown[i + 1]);
        // The fields are compared as well as the controls, because the settings are put into the
        // controls with signals blocked and the two could drift apart unnoticed.
        const std::uint8_t fields[] = {form_->FProg,  form_->FSize, form_->FPosition, form_->FSpeed,
                                       form_->FQuant, form_->FAmpl, form_->FFon};
        for (int i = 0; i < 7; ++i) QCOMPARE(int(fields[i]), shown[i]);
        QCOMPARE(form_->PSE->isEnabled(), positionEnabled);
    }

    void programLimitsBringSizeAndPositionWithinReach() {
        start("");
        form_->prgButtons->button(1)->click();
        form_->PSE->setValue(8);
        QCOMPARE(int(form_->FPosition), 8);
        // Program 0 lowers the maximum from 11 to 5. The spin edit cuts 8 to 5 and its signal
        // carries the new value into FPosition.
        form_->prgButtons->button(0)->click();
        QCOMPARE(int(form_->PSE->value()), 5);
        QCOMPARE(int(form_->FPosition), 5);

        form_->ZSE->setValue(11);
        form_->prgButtons->button(3)->click();
        QCOMPARE(int(form_->ZSE->value()), 9);
        QCOMPARE(int(form_->FSize), 9);
        QVERIFY(!form_->PSE->isEnabled());
        // Going back to a program with a wider limit raises the maximum to 11 again but does not
        // bring back the old size; it stays 9.
        form_->prgButtons->button(0)->click();
        QCOMPARE(int(form_->FSize), 9);
        QCOMPARE(int(form_->ZSE->maximum()), 11);
        QVERIFY(form_->PSE->isEnabled());

        form_->prgButtons->button(6)->click();
        QVERIFY(!form_->PSE->isEnabled());
        QCOMPARE(int(form_->ZSE->maximum()), 11);
        form_->prgButtons->button(2)->click();
        QVERIFY(form_->PSE->isEnabled());
        QCOMPARE(int(form_->PSE->maximum()), 11);
    }

    // The window is never shown here, so nothing is painted: the estimate follows every change.
    void estimateFollowsEveryChangeWithoutPainting() {
        start("");
        QVERIFY(!form_->isVisible());
        // Size 5 and 10 cycles make 200 steps as at start-up. At speed 10 a step takes 100 ms,
        // giving 20 s; at speed 1 it takes a second, giving 200 s or 3 min 20 s.
        choose(0, 5, 10, 10);
        QCOMPARE(form_->TST->text(), text("Время тренировки примерно 0 мин. 20 сек."));
        form_->SSE->setValue(1);
        QCOMPARE(form_->TST->text(), text("Время тренировки примерно 3 мин. 20 сек."));
        form_->prgButtons->button(6)->click();  // 240 steps of a second, 10 times
        QCOMPARE(form_->TST->text(), text("Время тренировки примерно 40 мин. 0 сек."));
        QCOMPARE(form_->FTotalSteps, 2400u);
    }

    void trainingLocksTheSettingsAndEndsWithCommand16() {
        start("");
        choose(1, 2, 2, 10);  // centre, rings 1 and 2; 6 steps of 100 ms
        QList<bool> lockedDuring;
        QString shownDuring;
        // Starts as true so that the test fails if the timer never fires during the training.
        bool closedDuring = true;
        // Has to be armed before the click on Start, which returns only after the training has
        // ended. The run of about 600 ms handles events meanwhile, so the timer fires in the
        // middle of it.
        QTimer::singleShot(150, [&] {
            lockedDuring << !form_->GB2->isEnabled() << !form_->BtnStart->isEnabled() << form_->BtnStop->isEnabled();
            shownDuring = form_->TST->text();
            closedDuring = form_->close();
        });
        form_->BtnStart->click();

        QCOMPARE(lockedDuring, (QList<bool>{true, true, true}));
        QVERIFY(shownDuring.startsWith(text("Осталось примерно 0 мин. ")));
        QVERIFY(!closedDuring);
        QVERIFY(idle());
        // The six steps take 0.6 s, shown as 1 s. The estimate has replaced the text with the
        // remaining time.
        QCOMPARE(form_->TST->text(), text("Время тренировки примерно 0 мин. 1 сек."));
        QCOMPARE(form_->PrBar->value(), 0);
        QCOMPARE(boxes_->texts(), std::vector<std::string>{"Тренировка закончена."});
        const auto log = device_->receivedBlocks();
        QCOMPARE(countOf(log, 16), std::size_t(1));
        QCOMPARE(countOf(log, 6), std::size_t(6));  // per cycle: command 6 of the centre and two lights
        // The last block is the idle block again, the same one that start-up sends.
        QCOMPARE(log.back().bytes, (std::vector<std::uint8_t>{7, 3, 1, 0, 4, 0, 0xF1}));
    }

    // Stop only asks the run; closing stays refused until the run has answered and cleaned up.
    void stopButtonThenYesEndsTheTraining() {
        start("");
        // Size 11 means the centre and 11 rings, 12 lights a cycle, so three full cycles would
        // give 36 commands 6. Fewer than that proves that the run was cut short.
        choose(2, 11, 3, 10);
        int aboutBoxes = 0;
        // Would accept the closing if the about box were ever opened. The count must stay 0, since
        // FormCloseQuery refuses before it builds the box.
        platform::ui::setModalHook([&](QDialog&) {
            ++aboutBoxes;
            return int(QDialog::Accepted);
        });
        bool closedWhileAsking = true;
        QTimer::singleShot(250, [&] {
            // The click only clears FRunning and returns at once; the question comes later from
            // the run itself, so the close() that follows still meets an active training.
            form_->BtnStop->click();
            closedWhileAsking = form_->close();
        });
        // The answer must be in place before Start is clicked, for the question is asked inside
        // that call.
        boxes_->answers = {platform::mrYes};
        form_->BtnStart->click();

        QVERIFY(!closedWhileAsking);
        QCOMPARE(aboutBoxes, 0);
        QCOMPARE(boxes_->texts(), std::vector<std::string>{"Остановить? Вы уверены?"});
        QVERIFY(idle());
        const auto log = device_->receivedBlocks();
        // Command 16 belongs to a training that ran to its end; one that was stopped does not send
        // it.
        QCOMPARE(countOf(log, 16), std::size_t(0));
        QVERIFY(countOf(log, 6) < 36);
        QCOMPARE(log.back().bytes, (std::vector<std::uint8_t>{7, 3, 1, 0, 4, 0, 0xF1}));
    }

    // Enter and Escape act as the default and cancel buttons: Start and Stop.
    void stopKeyThenNoGoesOn() {
        start("");
        choose(1, 1, 3, 10);
        form_->show();
        form_->activateWindow();
        // A shortcut of the window fires only while the window is active, so the keys must wait
        // for this.
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        // The keys are sent to a spin edit, not to the buttons, to show that they work wherever
        // the focus is.
        form_->SSE->setFocus();
        QTimer::singleShot(150, [&] { QTest::keyClick(form_->SSE, Qt::Key_Escape); });
        boxes_->answers = {platform::mrNo};
        QTest::keyClick(form_->SSE, Qt::Key_Return);

        QCOMPARE(boxes_->texts(), (std::vector<std::string>{"Остановить? Вы уверены?", "Тренировка закончена."}));
        const auto log = device_->receivedBlocks();
        // Size 1 gives two lights a cycle, so three cycles make six commands: after the answer No
        // the run neither skips nor repeats a step.
        QCOMPARE(countOf(log, 6), std::size_t(6));
        QCOMPARE(countOf(log, 16), std::size_t(1));
    }

    // Each try waits its first-byte time-out of 200 ms plus 18 ms for the nine bytes sent at 4800
    // baud; the trainer then pauses 100 ms where the examination programs pause 50.
    void failingFirstCommandIsTriedThreeTimesWithTheTrainersPause() {
        start("");
        // Set after start(), so the start-up block was still answered and is counted in "before".
        device_->setBehaviour({emulator::Fault::Silent});
        const std::size_t before = device_->receivedBlocks().size();
        form_->BtnStart->click();

        const char* const firstByte =
            "RS232. Ошибка задержки приема первого байта. Проверьте правильность соединения PC и устройства.";
        QCOMPARE(boxes_->texts(), std::vector<std::string>{firstByte});
        QVERIFY(idle());
        const auto log = device_->receivedBlocks();
        QCOMPARE(countOf(log, 6), std::size_t(0));
        QCOMPARE(log.size(), before + 6);  // three tries of mode 1, three of the idle mode
        for (std::size_t i = before + 1; i < before + 3; ++i) {
            QCOMPARE(log[i].bytes, log[before].bytes);
            // The expected gap is 200 + 18 + 100 = 318 ms. With the examination pause of 50 ms it
            // would be 268 ms, so the bound of 290 ms tells the two apart.
            QVERIFY(log[i].receivedAt - log[i - 1].receivedAt >= 290ms);  // 10 ms for the line's own jitter
        }
    }

    void portButtonChoosesAPortAndSetsTheWorkingSpeed() {
        start("");
        // Moves the line off its working speed first; otherwise 4800 afterwards would prove
        // nothing.
        RSBlock->SetBaudRate(9600);
        QStringList listed;
        platform::ui::setModalHook([&](QDialog& dialog) {
            if (auto* ports = dynamic_cast<TSelectCommNumDlg*>(&dialog))
                for (int i = 0; i < ports->RSPortComboBox->count(); ++i) listed << ports->RSPortComboBox->itemText(i);
            // The choice is cancelled, and the working speed must be restored all the same.
            return int(QDialog::Rejected);
        });
        form_->BtnRS232->click();
        QCOMPARE(listed, QStringList{"COM1"});
        QCOMPARE(device_->lineBaudRate(), 4800);
        QVERIFY(RSBlock->Handle.isOpen());
    }

    void closingAsksAndOnlyOkSavesTheSettings() {
        start("[QV]\nProg=3\n");
        choose(5, 7, 12, 8);
        form_->ASE->setValue(2);
        form_->FSE->setValue(4);
        QStringList about;
        // The hook captures this by reference, so changing it later lets the same hook give the
        // other answer.
        int answer = QDialog::Rejected;
        platform::ui::setModalHook([&](QDialog& dialog) {
            if (auto* box = dynamic_cast<TAboutQVBox*>(&dialog)) {
                about << box->windowTitle();
                for (QLabel* label : box->findChildren<QLabel*>())
                    if (!label->text().isEmpty()) about << label->text();
                auto* buttons = box->findChild<QDialogButtonBox*>();
                // Clicks the box's real button instead of just returning a result, which also
                // tests that the buttons are connected to the dialog.
                buttons->button(answer == QDialog::Accepted ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
            }
            return dialog.result();
        });
        QVERIFY(!form_->close());
        QCOMPARE(about, (QStringList{text("О программе"), text("Завершить работу с программой?"),
                                     text("Периметр Varnex-300. Режим Quorvel"), text("Версия 04.03.")}));
        // The old program number is still in the file, so the refused closing has written nothing
        // over it.
        QVERIFY(readSettingsFile().find("Prog=3") != std::string::npos);

        answer = QDialog::Accepted;
        QVERIFY(form_->close());
        const std::string saved = readSettingsFile();
        QVERIFY(saved.find("BaudRate=4800") != std::string::npos);
        // One search for the whole section, so the keys must also stand next to each other in this
        // order. The position was never touched and is saved as 0.
        QVERIFY(saved.find("[QV]\nProg=5\nPrSize=7\nPrPosition=0\nPrSpeed=8\nPrQuant=12\naAmpl=2\naFon=4\n") !=
                std::string::npos);
    }

    // The red path's meridian is counted anticlockwise from the right, on a 120-pixel box whose
    // field has a radius of 59 pixels.
    void previewDrawsTheChosenPath_data() {
        QTest::addColumn<int>("program");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("position");
        QTest::addColumn<QPoint>("red");
        QTest::addColumn<QPoint>("notRed");
        QTest::newRow("diameter at 0 to 80 degrees") << 0 << 11 << 0 << QPoint(115, 60) << QPoint(60, 30);
        // Positions count in steps of 30 degrees, so position 3 is the meridian at 90 degrees. The
        // point is above the centre because y grows downwards in the image.
        QTest::newRow("outward at 90 degrees goes up") << 1 << 11 << 3 << QPoint(60, 20) << QPoint(60, 100);
        // The point (94, 41) lies 34 pixels right of the centre and 19 above it, close to 30
        // degrees. The second point is its mirror image below the horizontal.
        QTest::newRow("inward at 30 degrees, up and right") << 2 << 11 << 1 << QPoint(94, 41) << QPoint(94, 79);
        // With 80 degrees at 59 pixels, a circle at 30 degrees has a radius of about 22, so it
        // crosses (60, 38); (60, 45) is only 15 pixels out.
        QTest::newRow("circle at 30 degrees") << 3 << 6 << 0 << QPoint(60, 38) << QPoint(60, 45);
        // (26, 79) is on the far end of the 30 degree diameter. (100, 49) lies at about 15
        // degrees, midway between two diameters, where nothing red may be.
        QTest::newRow("star has every diameter") << 6 << 11 << 0 << QPoint(26, 79) << QPoint(100, 60 - 11);
    }
    void previewDrawsTheChosenPath() {
        QFETCH(int, program);
        QFETCH(int, size);
        QFETCH(int, position);
        QFETCH(QPoint, red);
        QFETCH(QPoint, notRed);
        QImage image(120, 120, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            // The inner block ends the painter before the pixels are read.
            QPainter painter(&image);
            drawPathPreview(painter, 120, std::uint8_t(program), std::uint8_t(size), std::uint8_t(position));
        }
        // Looks at the 3 by 3 pixels around the point to allow for rounding and line width. Only
        // pure red counts, and a point expected to be free must have none of it in all nine.
        auto isRed = [&](QPoint p) {
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    if (image.pixelColor(p + QPoint(dx, dy)) == QColor(255, 0, 0)) return true;
            return false;
        };
        QVERIFY(isRed(red));
        QVERIFY(!isRed(notRed));
    }

    void screenshotOfTheWindow() {
        start("[QV]\nProg=0\nPrSize=8\nPrPosition=1\n");
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        const QImage shot = form_->grab().toImage();
        // Holds at a device pixel ratio of 1, since the image is measured in device pixels.
        QCOMPARE(shot.size(), QSize(375, 469));
        QVERIFY(shot.save(QDir::current().filePath("quorvel-window.png")));
    }
};

// Supplies main() with a QApplication. The moc file is included because the Q_OBJECT class is
// defined in this source file; through it the private slots are found and run as tests.
QTEST_MAIN(TrainerWindowTest)
#include "trainer_window_test.moc"
