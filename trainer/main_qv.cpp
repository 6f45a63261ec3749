// The muscle trainer's window: its controls at fixed positions and sizes, start-up, and what the
// window shows of a training.
#include "trainer/main_qv.h"

#include "instrument/m_ini_file.h"
#include "instrument/perimtr.h"
#include "instrument/program_behaviour.h"
#include "instrument/rs_block.h"
#include "instrument/service_password.h"
#include "instrument/sys.h"
#include "platform/terminate.h"
#include "platform/ui/help.h"
#include "platform/ui/modal.h"
#include "platform/ui/screen_centre.h"
#include "platform/ui/spin_edit.h"
#include "trainer/about_qv.h"
#include "trainer/path_preview.h"
#include "trainer/pictograms.h"
#include "trainer/training_program.h"
#include "trainer/training_time.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSignalBlocker>

#include <cmath>
#include <exception>

namespace {

// A relative name, opened at start-up and again on closing, so the current directory must not
// change in between.
const char* const settingsFile = "Varnex.ini";
constexpr int pictogramSide = 26;

// A plain child widget lets its parent show through; without the automatic fill the white palette
// colour would have no effect.
QWidget* whitePanel(QWidget* parent) {
    auto* panel = new QWidget(parent);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, Qt::white);
    panel->setPalette(palette);
    panel->setAutoFillBackground(true);
    return panel;
}

}  // namespace

// The controls come first: FormCreate puts the loaded settings into them, and it may return early,
// leaving a window that is complete but has no link.
TMainForm::TMainForm() {
    buildControls();
    FormCreate();
}

void TMainForm::buildControls() {
    setWindowTitle(QStringLiteral("Varnex-300  ---> Quorvel"));
    setWindowIcon(programIcon());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(375, 469);

    GB2 = new QGroupBox(this);
    GB2->setObjectName(QStringLiteral("GB2"));
    GB2->setGeometry(8, 4, 359, 250);

    PRG = new QGroupBox(QStringLiteral("Программы"), GB2);
    PRG->setObjectName(QStringLiteral("PRG"));
    PRG->setGeometry(8, 10, 120, 232);
    prgButtons = new QButtonGroup(PRG);
    // The button's id is the program number, which PRGClick and putSettingsIntoControls rely on.
    // The rows are 30 pixels apart, so program 6 sits at y = 200 and ends at 228 in a box 232
    // high.
    for (int program = 0; program < programCount; ++program) {
        auto* item = new QRadioButton(PRG);
        item->setIcon(programPictogram(static_cast<std::uint8_t>(program), pictogramSide));
        item->setIconSize(QSize(pictogramSide, pictogramSide));
        item->setGeometry(14, 20 + program * 30, 90, 28);
        prgButtons->addButton(item, program);
    }
    // idClicked reports clicks, not setChecked, so restoring a saved program does not run
    // PRGClick.
    connect(prgButtons, &QButtonGroup::idClicked, this, [this] { PRGClick(); });

    struct Setting {
        // A reference to the member pointer, so that the loop below fills in ZSE, PSE and the
        // others themselves.
        platform::ui::SpinEdit*& spin;
        const char* name;
        const char* label;
        SettingRange range;
        std::uint8_t TrainerState::*field;
    };
    const Setting settings[] = {
        {ZSE, "ZSE", "Размер", sizeRange, &TrainerState::FSize},
        {PSE, "PSE", "Положение", positionRange, &TrainerState::FPosition},
        {SSE, "SSE", "Скорость", speedRange, &TrainerState::FSpeed},
        {NSE, "NSE", "Количество циклов", cyclesRange, &TrainerState::FQuant},
        {ASE, "ASE", "Яркость стимула", levelRange, &TrainerState::FAmpl},
        {FSE, "FSE", "Яркость фона", backgroundRange, &TrainerState::FFon},
    };
    int y = 18;
    for (const Setting& setting : settings) {
        auto* label = new QLabel(QString::fromUtf8(setting.label), GB2);
        label->setGeometry(140, y, 130, 24);
        setting.spin = new platform::ui::SpinEdit(GB2);
        setting.spin->setObjectName(QString::fromUtf8(setting.name));
        // Set before the signal is connected, so that narrowing the range cannot write into the
        // fields.
        setting.spin->setLimits(setting.range.minimum, setting.range.maximum);
        setting.spin->setGeometry(276, y, 72, 24);
        label->setBuddy(setting.spin);
        // Copied for the lambda, which lives on long after the table of settings is gone.
        const auto field = setting.field;
        connect(setting.spin, &QDoubleSpinBox::valueChanged, this, [this, field](double value) {
            // The spin edit works in doubles and the field is a byte; the value is rounded, not
            // cut off, and the limits keep it in a byte's range.
            this->*field = static_cast<std::uint8_t>(std::nearbyint(value));
            showSettings();
        });
        y += 32;
    }

    BtnRS232 = new QPushButton(QStringLiteral("СОМ-порт"), GB2);
    BtnRS232->setObjectName(QStringLiteral("BtnRS232"));
    BtnRS232->setGeometry(140, 212, 100, 28);
    connect(BtnRS232, &QPushButton::clicked, this, [this] { BtnRS232Click(); });

    QWidget* panel = whitePanel(this);
    panel->setGeometry(8, 260, 359, 128);
    PB = new TPathPreview(panel);
    PB->setObjectName(QStringLiteral("PB"));
    PB->setGeometry(4, 4, 120, 120);
    auto* name = new QLabel(QStringLiteral("Varnex-300"), panel);
    QFont nameFont = name->font();
    nameFont.setPointSize(20);
    nameFont.setBold(true);
    name->setFont(nameFont);
    name->setAlignment(Qt::AlignCenter);
    name->setGeometry(132, 4, 223, 120);

    TST = new QLabel(this);
    TST->setObjectName(QStringLiteral("TST"));
    TST->setGeometry(8, 394, 359, 20);
    PrBar = new QProgressBar(this);
    PrBar->setObjectName(QStringLiteral("PrBar"));
    PrBar->setRange(0, 100);
    PrBar->setGeometry(8, 416, 359, 18);

    BtnHelp = new QPushButton(QStringLiteral("Помощь"), this);
    BtnHelp->setObjectName(QStringLiteral("BtnHelp"));
    BtnHelp->setGeometry(8, 438, 100, 26);
    connect(BtnHelp, &QPushButton::clicked, this, [this] { BtnHelpClick(); });
    BtnStart = new QPushButton(QStringLiteral("Пуск"), this);
    BtnStart->setObjectName(QStringLiteral("BtnStart"));
    BtnStart->setGeometry(159, 438, 100, 26);
    BtnStart->setDefault(true);
    connect(BtnStart, &QPushButton::clicked, this, [this] { BtnStartClick(); });
    BtnStop = new QPushButton(QStringLiteral("Стоп"), this);
    BtnStop->setObjectName(QStringLiteral("BtnStop"));
    BtnStop->setGeometry(267, 438, 100, 26);
    BtnStop->setEnabled(false);
    connect(BtnStop, &QPushButton::clicked, this, [this] { BtnStopClick(); });

    // Enter starts and Escape stops, as the default and cancel buttons of a dialog do.
    for (auto key : {Qt::Key_Return, Qt::Key_Enter})
        connect(new QShortcut(key, this), &QShortcut::activated, this, [this] {
            if (BtnStart->isEnabled()) BtnStart->click();
        });
    connect(new QShortcut(Qt::Key_Escape, this), &QShortcut::activated, this, [this] {
        if (BtnStop->isEnabled()) BtnStop->click();
    });

    // Shows the values the state starts with, before any file is read. It stands at the end
    // because showSettings needs the preview, the time label and the progress bar.
    putSettingsIntoControls();
    showSettings();
    platform::ui::centreOnScreen(*this);
}

// The order matters. The check for another copy comes before anything touches the port, the
// trainer's behaviour is set before the first exchange, and the perimeter is made only once there
// is a link. After an early return RSBlock or Perimeter may be unset, so the caller must check
// terminateRequested() before using the window.
void TMainForm::FormCreate() {
    JustOne1 = std::make_unique<TJustOne>();
    if (platform::terminateRequested()) return;
    setProgramBehaviour(trainerBehaviour);
    ChangeToExeDir();
    RSBlock = std::make_unique<TRS_Block>();
    if (platform::terminateRequested()) return;  // no free port: the link has told the operator
    Perimeter = std::make_unique<TPerimeter>();
    {
        TMIniFile ini(settingsFile);
        RSBlock->LoadSettings(ini);
        LoadServicePassword(ini);
        ReadSettings(ini);
    }
    // The saved values go in while the controls still have their full ranges; the program's limits
    // cut them afterwards. With program 0 and a saved position of 9 the control takes 9, the
    // maximum drops to 5, and the signal sets FPosition to 5.
    putSettingsIntoControls();
    ApplyProgramLimits();
    // After LoadSettings, so that a baud rate from the file does not stay in force, and before the
    // first block is sent.
    RSBlock->SetBaudRate(4800);
    Perimeter->Mode = TPerimeter::idle;
    try {
        Perimeter->SendParams();
    } catch (const std::exception&) {
        // An instrument that is off or absent is no reason to refuse the start; the first
        // training reports the link.
    }
}

void TMainForm::putSettingsIntoControls() {
    {
        // Blocked here and below because the fields already hold these values. The price is that a
        // value cut by a spin edit would not reach its field, so this must run while the limits
        // are still wide enough. FProg must be the id of an existing button.
        const QSignalBlocker blocker(prgButtons);
        prgButtons->button(FProg)->setChecked(true);
    }
    const std::pair<platform::ui::SpinEdit*, std::uint8_t> values[] = {
        {ZSE, FSize}, {PSE, FPosition}, {SSE, FSpeed}, {NSE, FQuant}, {ASE, FAmpl}, {FSE, FFon},
    };
    for (const auto& [spin, value] : values) {
        const QSignalBlocker blocker(spin);
        spin->setValue(value);
    }
}

void TMainForm::showSettings() {
    // Has to come first: it brings FEstimatedSec up to date for the text below.
    CalcTrainingTime();
    PB->setPath(FProg, FSize, FPosition);
    TST->setText(QString::fromStdString("Время тренировки примерно " + minutesAndSeconds(FEstimatedSec)));
    PrBar->setValue(0);
}

void TMainForm::PRGClick() {
    FProg = static_cast<std::uint8_t>(prgButtons->checkedId());
    ApplyProgramLimits();
}

// Lowering a spin edit's maximum brings its value, and through it the field, within the limit.
void TMainForm::ApplyProgramLimits() {
    const ProgramLimits limits = programLimits(FProg);
    ZSE->setMaximum(limits.sizeMaximum);
    // A program without a position limit only disables the control; its value and last maximum
    // stay and serve again when a program that uses them is chosen.
    PSE->setEnabled(limits.positionMaximum.has_value());
    if (limits.positionMaximum) PSE->setMaximum(*limits.positionMaximum);
    // Needed even when no value was cut: the spin edits then send no signal, yet the new program
    // changes the path and the estimate.
    showSettings();
}

void TMainForm::BtnRS232Click() {
    RSBlock->SelectPort();
    // Set whatever the dialog's outcome, so the link is back at the trainer's speed even after
    // Cancel.
    RSBlock->SetBaudRate(4800);
}

void TMainForm::BtnHelpClick() { platform::ui::showHelp(); }

// Returns only when the training is over. Events are handled during the run, so Stop and
// closeEvent can be called from within this call.
void TMainForm::BtnStartClick() { runTraining(*this, *this); }

// Only a request: the run notices the cleared flag and asks the operator, and after a No it goes
// on.
void TMainForm::BtnStopClick() { FRunning = false; }

void TMainForm::closeEvent(QCloseEvent* event) {
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

bool TMainForm::FormCloseQuery() {
    // Tests trainingActive_, not FRunning, which Stop clears while the run is still asking its
    // question or putting the perimeter back to idle.
    if (trainingActive_) return false;
    TAboutQVBox about(this);
    return platform::ui::execModal(about) == QDialog::Accepted;
}

void TMainForm::FormClose() {
    TMIniFile ini(settingsFile);
    RSBlock->SaveSettings(ini);
    WriteSettings(ini);
}

void TMainForm::trainingStarted() {
    trainingActive_ = true;
    // Disabling the group box disables everything in it: programs, spin edits and the port button.
    // The settings and the link therefore cannot be changed by hand during a run.
    GB2->setEnabled(false);
    BtnStart->setEnabled(false);
    BtnStop->setEnabled(true);
}

void TMainForm::showProgress(int percent) { PrBar->setValue(percent); }

void TMainForm::showTimeText(const std::string& text) { TST->setText(QString::fromStdString(text)); }

void TMainForm::trainingEnded() {
    GB2->setEnabled(true);
    BtnStart->setEnabled(true);
    BtnStop->setEnabled(false);
    trainingActive_ = false;
    // Puts the estimate back in place of the remaining time and returns the bar to 0.
    showSettings();
}
