// The Reaction main window: this program's data for the frame, the grid of the last three answers,
// and the run loop with its random pause before each stimulus.
#include "reaction/main_r.h"

#include "instrument/perimtr.h"
#include "platform/tick.h"
#include "platform/ui/design_scale.h"
#include "platform/ui/string_grid.h"

#include <QVBoxLayout>

#include <chrono>

// Runs a reaction-time examination inside the shared examination window. The constructor hands the
// frame this program's data and builds the answer grid, which beforeRun clears and shows and
// afterRun hides. RunExamination lights the LED of the current point, lets waitPause pass the
// random delay, gives the stimulus and sends the response through AddReactionTime into FResults,
// from which ShowLastTimes fills the grid. The result calls here work on the cell named by
// chart.FCurPoint, so takeClickedPoint has to set it before the first answer and may change it
// only between answers.
ExamProgram TMainForm::reactionProgram() {
    ExamProgram p;
    p.caption = QStringLiteral("Varnex-300  ---> Сенсомоторная реакция");
    p.helpFile = QStringLiteral("Reaction");
    p.instructionFile = QStringLiteral("MemoR.txt");
    p.section = QStringLiteral("Re");
    p.fontSection = QStringLiteral("ReF");
    p.formSection = QStringLiteral("MainR");
    p.designSize = QSize(812, 612);
    p.startMaximized = true;
    p.hasPause = true;
    p.aboutMode = QStringLiteral("Сенсомоторная реакция");
    p.protocolHeading = QStringLiteral("Сенсомоторная реакция");
    p.parameterRows = 9;
    p.parameterCaptions = {QStringLiteral("Дата обследования"),        QStringLiteral("Время обследования"),
                           QStringLiteral("Длит. обследования"),       QString(),
                           QStringLiteral("Яркость свечения стимула"), QStringLiteral("Яркость подсветки экрана"),
                           QStringLiteral("Яркость точки фиксации"),   QStringLiteral("Средняя длит. паузы, с")};
    p.protocolValueZeros = 32;
    p.protocolRows = {{0, 1}, {2, -1}, {4, 5}, {6, 7}};
    p.markerDigits = QStringLiteral("000");
    p.tableName = QStringLiteral("React.DBF");
    // 30 rows of 11 cells at 3 bytes each make 990 bytes, so this size follows the layout in
    // ReactionTimes.
    p.resultMemoSize = int(ReactionTimes::memoSize);
    return p;
}

TMainForm::TMainForm(QWidget* parent) : ExamMainWindow(reactionProgram(), parent) {
    // An unseeded generator would repeat the same series of pauses at every program start.
    random_.seed(static_cast<std::mt19937::result_type>(std::chrono::system_clock::now().time_since_epoch().count()));
    ResSG = new platform::ui::StringGrid(3, 5, 2, this);
    ResSG->setObjectName(QStringLiteral("ResSG"));
    ResSG->setColWidth(0, platform::ui::scaledDesign(176));
    ResSG->setColWidth(1, platform::ui::scaledDesign(84));
    ResSG->setColWidth(2, platform::ui::scaledDesign(64));
    for (int r = 0; r < 5; ++r) ResSG->setRowHeight(r, 20);
    // setCell takes the column first: column 0 holds the labels, column 1 the times, and row 4 the
    // mean.
    ResSG->setCell(0, 0, QStringLiteral("Предъявление"));
    ResSG->setCell(1, 0, QStringLiteral("Время, мс"));
    ResSG->setCell(0, 1, QStringLiteral("1"));
    ResSG->setCell(0, 2, QStringLiteral("2"));
    ResSG->setCell(0, 3, QStringLiteral("3"));
    ResSG->setCell(0, 4, QStringLiteral("Среднее"));
    ResSG->hide();
    programArea()->addWidget(ResSG);
    FormCreate();
}

std::optional<int> TMainForm::cellResult(int row, int col) const { return FResults.result(row, col); }

void TMainForm::ClearResults() { FResults.ClearResults(); }

std::string TMainForm::resultMemo() const { return FResults.toMemo(); }

void TMainForm::loadResultMemo(std::string_view bytes) { FResults.fromMemo(bytes); }

void TMainForm::ClearCurrentPoint() { FResults.ClearCurrentPoint(chart.FCurPoint.row, chart.FCurPoint.col); }

// An answer of 1000 ms or more changes neither the cell nor the unsaved flag.
void TMainForm::AddReactionTime(std::uint16_t t) {
    if (FResults.AddReactionTime(chart.FCurPoint.row, chart.FCurPoint.col, t)) FUnsaved = true;
}

// The newest answer stands in row 1. After a first answer of 250, row 1 and the mean show 250
// while rows 2 and 3 stay blank.
void TMainForm::ShowLastTimes() {
    for (int i = 0; i < 3; ++i) {
        const std::uint16_t t = FResults.lastTimes()[i];
        ResSG->setCell(1, i + 1, t > 999 ? QString() : QString::number(t));
    }
    const auto mean = FResults.result(chart.FCurPoint.row, chart.FCurPoint.col);
    ResSG->setCell(1, 4, mean ? QString::number(*mean) : QString());
}

void TMainForm::beforeRun() {
    for (int r = 1; r <= 4; ++r) ResSG->setCell(1, r, QString());
    ResSG->show();
}

void TMainForm::afterRun() { ResSG->hide(); }

// FCurPoint must be set before ClearCurrentPoint, which empties the cell it names; clicking a
// measured point therefore drops its earlier mean. Resetting FPointClicked lets the next click be
// noticed.
void TMainForm::takeClickedPoint() {
    chart.FCurPoint = chart.FClickedPoint;
    FPointClicked = false;
    chart.DrawCurrentPointMarker(true);
    showChart();
    ClearCurrentPoint();
}

// A click also ends the pause with true, so the old point still gets its stimulus before
// RunExamination moves on.
bool TMainForm::waitPause() {
    const std::uint32_t start = platform::tickCount();
    // The random part shifts the delay by -1000 to +999: an FPDelay of 3 gives a limit from 2000
    // to 3999.
    const std::uint32_t limit =
        FPDelay * 1000u + std::uniform_int_distribution<std::uint32_t>(0, 1999)(random_) - 1000u;
    // Elapsed time against the limit, so a wrap of the tick counter does not end the pause early.
    for (std::uint32_t elapsed; (elapsed = platform::tickCount() - start) < limit;) {
        pumpAndWait(limit - elapsed);
        if (FPointClicked) return true;
        if (!FRunning) return false;
        UpdateElapsedTime();
    }
    return true;
}

void TMainForm::RunExamination() {
    if (!openRun(3)) return;
    takeClickedPoint();

    for (;;) {
        pumpAndWait();
        // A Stop here adds nothing: the last answer has been taken already.
        if (!FRunning) return;
        UpdateElapsedTime();
        // Points count from 1 and LedMap from 0, so row 1, column 1 reads LedMap[0][0]. The LED is
        // set on each turn because the point may have changed at the end of the last one.
        Perimeter->Led = LedMap[chart.FCurPoint.row - 1][chart.FCurPoint.col - 1];
        if (!waitPause()) return;
        Perimeter->GetStatus();
        if (Perimeter->StatusBit1) continue;  // the instrument is not ready for a stimulus
        Perimeter->Stimulus();
        AddReactionTime(Perimeter->Response);
        ShowLastTimes();
        // The old point is redrawn first, since takeClickedPoint overwrites FCurPoint. A point
        // without a counted answer has no result to draw and just loses its marker.
        if (FPointClicked) {
            if (FResults.cell(chart.FCurPoint.row, chart.FCurPoint.col).done)
                chart.DrawPointResult(chart.FCurPoint.row, chart.FCurPoint.col);
            else
                chart.DrawCurrentPointMarker(false);
            takeClickedPoint();
        }
    }
}
