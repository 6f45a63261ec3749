// The Tamsel main window: this program's data for the frame, the frequency controls, and the run
// loop, which sends a stimulus again only when the flicker is switched or its frequency changes.
#include "flicker/main_tamsel.h"

#include "flicker/tamsel_pars.h"
#include "instrument/messages.h"
#include "instrument/perimtr.h"
#include "platform/message_box.h"
#include "platform/ui/spin_edit.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

ExamProgram TMainForm::tamselProgram() {
    ExamProgram p;
    p.caption = QStringLiteral("Varnex-300  ---> Критическая частота слияния мерцаний");
    p.helpFile = QStringLiteral("Tamsel");
    p.helpContext = 1;
    p.instructionFile = QStringLiteral("MemoTamsel.txt");
    p.section = QStringLiteral("Tamsel");
    p.fontSection = QStringLiteral("TamselF");
    p.formSection = QStringLiteral("MainT");
    p.designSize = QSize(1010, 682);
    p.startMaximized = false;
    p.hasPause = false;
    p.aboutMode = QStringLiteral("Критическая частота слияния мерцаний");
    p.protocolHeading = QStringLiteral("Критическая частота слияния мерцаний");
    p.parameterRows = 7;
    p.parameterCaptions = {QStringLiteral("Дата обследования"),        QStringLiteral("Время обследования"),
                           QStringLiteral("Длит. обследования"),       QString(),
                           QStringLiteral("Яркость свечения стимула"), QStringLiteral("Яркость подсветки экрана"),
                           QStringLiteral("Яркость точки фиксации")};
    p.protocolValueZeros = 31;
    p.protocolRows = {{0, 1}, {2, 4}, {5, 6}};
    p.markerDigits = QStringLiteral("00");
    p.tableName = QStringLiteral("Tamsel.DBF");
    p.resultMemoSize = int(FlickerResults::memoSize);
    return p;
}

// The controls are built and hidden before FormCreate runs. What needs the perimeter comes last,
// because the constructor may return before it.
TMainForm::TMainForm(QWidget* parent) : ExamMainWindow(tamselProgram(), parent) {
    auto* box = new QWidget(this);
    auto* grid = new QGridLayout(box);
    FreqL = new QLabel(QStringLiteral("Частота, Гц"), box);
    FreqL->setObjectName(QStringLiteral("FreqL"));
    FreqBtn = new QPushButton(box);
    FreqBtn->setObjectName(QStringLiteral("FreqBtn"));
    QFont btnFont = FreqBtn->font();
    btnFont.setBold(true);
    btnFont.setPixelSize(17);
    FreqBtn->setFont(btnFont);
    FreqSE = new platform::ui::SpinEdit(box);
    FreqSE->setObjectName(QStringLiteral("FreqSE"));
    FreqSE->setLimits(1, 60);
    FreqSE->setAlignment(Qt::AlignRight);
    QFont seFont = FreqSE->font();
    seFont.setBold(true);
    seFont.setPixelSize(36);
    FreqSE->setFont(seFont);
    grid->addWidget(FreqL, 0, 0);
    grid->addWidget(FreqBtn, 1, 0);
    grid->addWidget(FreqSE, 0, 1, 2, 1);
    programArea()->addWidget(box);
    connect(FreqBtn, &QPushButton::clicked, this, &TMainForm::FreqBtnClick);
    showFlickerButton();
    setFreqControlsVisible(false);
    FormCreate();
    // The perimeter object exists from start-up on; a start that ended early has none.
    if (!Perimeter) return;
    // The value is set before the signal is connected, so filling the control does not write back
    // to the perimeter. After an early return the slot is not connected either, and FreqSEChange,
    // which uses Perimeter without a test, is not reached from the control.
    FreqSE->setValue(Perimeter->Freq);
    connect(FreqSE, &QDoubleSpinBox::valueChanged, this, &TMainForm::FreqSEChange);
}

std::optional<int> TMainForm::cellResult(int row, int col) const { return FResults.result(row, col); }

void TMainForm::ClearResults() { FResults.ClearResults(); }

std::string TMainForm::resultMemo() const { return FResults.toMemo(); }

void TMainForm::loadResultMemo(std::string_view bytes) { FResults.fromMemo(bytes); }

// The result belongs to the current point, so this must run before takeClickedPoint moves it. Any
// answer but yes leaves an earlier result of the point and the unsaved mark as they were.
void TMainForm::ConfirmPointResult() {
    if (AskYesNo("Зафиксировать результат?") != platform::mrYes) return;
    // The frequency comes from the perimeter object, which FreqSEChange keeps in step with the
    // control.
    FResults.record(chart.FCurPoint.row, chart.FCurPoint.col, Perimeter->Freq);
    FUnsaved = true;
}

// The caption names what the next click will do, so it offers switching off while the flicker is
// on. Call this after each change of FFlickerOn, since nothing else updates the button.
void TMainForm::showFlickerButton() {
    FreqBtn->setText(FFlickerOn ? QStringLiteral("Выключить") : QStringLiteral("Включить"));
    FreqBtn->setStyleSheet(FFlickerOn ? QStringLiteral("color: red") : QStringLiteral("color: green"));
}

// Nothing is sent from here: the run loop compares the flag with what it sent last and acts on its
// next turn.
void TMainForm::FreqBtnClick() {
    FFlickerOn = !FFlickerOn;
    showFlickerButton();
}

void TMainForm::FreqSEChange(double value) {
    // The limits of 1 to 60 set on the control keep the value within a byte. In the default
    // rounding mode 12.5 gives 12 and 13.5 gives 14.
    Perimeter->Freq = static_cast<std::uint8_t>(std::nearbyint(value));  // halves to even
}

void TMainForm::setFreqControlsVisible(bool visible) {
    FreqL->setVisible(visible);
    FreqBtn->setVisible(visible);
    FreqSE->setVisible(visible);
}

void TMainForm::beforeRun() {
    FFlickerOn = false;
    showFlickerButton();
}

void TMainForm::afterRun() { setFreqControlsVisible(false); }

std::unique_ptr<TReactParsDlg> TMainForm::newParsDlg() { return std::make_unique<TTamselParsDlg>(this); }

// Clearing the flag uses up the click; otherwise the run loop would ask for a result again on its
// next turn.
void TMainForm::takeClickedPoint() {
    chart.FCurPoint = chart.FClickedPoint;
    FPointClicked = false;
    chart.DrawCurrentPointMarker(true);
    showChart();
}

void TMainForm::RunExamination() {
    // The flag must start off to agree with sentOn below, or the first turn of the loop would send
    // a stimulus nobody switched on.
    FFlickerOn = false;
    showFlickerButton();
    FreqSE->setValue(Perimeter->Freq);
    // A run that does not open leaves before the frequency controls are shown.
    if (!openRun(2)) return;
    // The point clicked before the run becomes the first current point, which the loop needs for
    // its LedMap lookup.
    takeClickedPoint();
    setFreqControlsVisible(true);

    // These two hold what the perimeter was last told. Switching on at 20 Hz sends once and stores
    // 20; the following turns send nothing until the control moves to, say, 25, which sends again
    // and stores 25.
    bool sentOn = false;
    std::uint8_t sentFreq = 0;
    for (;;) {
        pumpAndWait();
        // Tested straight after the wait, so a run that ended meanwhile sends no further stimulus
        // from this loop.
        if (!FRunning) break;
        UpdateElapsedTime();
        // Points count from 1 and LedMap from 0, so row 1, column 1 reads LedMap[0][0]. The light
        // is set before the sending below, so that a stimulus goes out at the current point.
        Perimeter->Led = LedMap[chart.FCurPoint.row - 1][chart.FCurPoint.col - 1];
        if (FFlickerOn != sentOn) {
            if (FFlickerOn)
                Perimeter->Stimulus();
            else
                Perimeter->StopStimulus();
            sentOn = FFlickerOn;
            sentFreq = Perimeter->Freq;
        } else if (FFlickerOn && Perimeter->Freq != sentFreq) {
            // A new frequency matters only while the flicker is on; one chosen while it is off is
            // picked up by the sending at the next switch-on.
            Perimeter->Stimulus();
            sentFreq = Perimeter->Freq;
        }
        if (FPointClicked) {
            // The click that picks the next point also closes the current one, so the question
            // comes while FCurPoint still names the old point.
            ConfirmPointResult();
            // The stored cell decides, not the answer just given: after a no, a point with an
            // earlier result still has that result drawn.
            if (FResults.cell(chart.FCurPoint.row, chart.FCurPoint.col).done)
                chart.DrawPointResult(chart.FCurPoint.row, chart.FCurPoint.col);
            else
                chart.DrawCurrentPointMarker(false);
            takeClickedPoint();
            // Zero lies below the control's lowest value of 1, so it differs from any frequency
            // set there, and the next turn sends after Led has been changed.
            sentFreq = 0;  // a flicker that is on goes out again at the new point's light
        }
    }
    // The loop asks only when another point is clicked, so the last point is asked about here.
    ConfirmPointResult();
}
