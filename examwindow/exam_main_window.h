#pragma once
// ExamMainWindow, the main window frame that Reaction and Tamsel share: menus, toolbar, the patient
// and parameter panel, the field chart, the examination clock, settings, the protocol page, help and
// the video program. Each program's own examination (its run loop and its results) comes from its
// derived TMainForm; what else differs between the programs is the data of ExamProgram.

#include "dbf/dataset/create_data_set.h"
#include "dbf/dataset/dozidor_data_set.h"
#include "examwindow/exam_program.h"
#include "examwindow/field_chart.h"
#include "examwindow/protocol_page.h"

#include <QMainWindow>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class ChartView;
class TReactParsDlg;
class QAction;
class QLabel;
class QMenu;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace platform::ui {
class StringGrid;
}

class ExamMainWindow : public QMainWindow, protected FieldChart::Source {
    Q_OBJECT
public:
    explicit ExamMainWindow(ExamProgram program, QWidget* parent = nullptr);
    ~ExamMainWindow() override;

    const ExamProgram& program() const { return program_; }

    // Start-up in its fixed order; the derived window calls it once its own parts exist. Ends early,
    // leaving the window unshown, when the application was asked to terminate (a second copy, no
    // free port).
    void FormCreate();
    void SaveSettings();
    void EditParameters();
    void ShowPatientAndParameters();
    void UpdateElapsedTime();
    void ShowDuration();
    void NewExamination();
    void SBStartClick();
    void PBMouseDown(Qt::MouseButton button, int x, int y);
    QImage BuildProtocol() const;
    ProtocolContent protocolContent() const;
    void miPrintClick();
    void miClipBrdClick();
    void miScaleClick();
    void SBScaleClick();
    void miSetTitleClick();
    void miRS232Click();
    void miVideoAutoClick();
    void miVideoOpenClick();
    void miVideoCloseClick();
    void miHelpClick();
    void miWriteDBClick();
    void miShowDBClick();
    void miExchangeDBClick();
    // The idle handler's part for the database commands.
    void updateDatabaseCommands();
    // Redraws the whole chart (without the current-point marker) and shows it.
    void repaintChart();
    void showChart();

    // The menu and toolbar.
    QMenu* miWork = nullptr;
    QAction* miNew = nullptr;
    QAction* miStart = nullptr;
    QAction* miPrint = nullptr;
    QAction* miClipBrd = nullptr;
    QAction* miExit = nullptr;
    QMenu* miDatabase = nullptr;
    QAction* miWriteDB = nullptr;
    QAction* miShowDB = nullptr;
    QAction* miExchangeDB = nullptr;
    QMenu* miOptions = nullptr;
    QAction* miSetOptions = nullptr;
    QAction* miScale = nullptr;
    QAction* miSetTitle = nullptr;
    QAction* miRS232 = nullptr;
    QMenu* miVideo = nullptr;
    QAction* miVideoAuto = nullptr;
    QAction* miVideoOpen = nullptr;
    QAction* miVideoClose = nullptr;
    QAction* miSaveOptions = nullptr;
    QAction* miHelp = nullptr;
    QWidget* Panel1 = nullptr;
    QToolButton* SBNew = nullptr;
    QToolButton* SBStart = nullptr;
    QToolButton* SBPrint = nullptr;
    QToolButton* SBWriteDB = nullptr;
    QToolButton* SBShowDB = nullptr;
    QToolButton* SBSetOptions = nullptr;
    QToolButton* SBScale = nullptr;
    QToolButton* SBExit = nullptr;

    // The information panel and the chart.
    QLabel* STName1 = nullptr;
    QLabel* STSex1 = nullptr;
    QLabel* STAge1 = nullptr;
    QLabel* STDiagn1 = nullptr;
    QLabel* STName = nullptr;
    QLabel* STSex = nullptr;
    QLabel* STAge = nullptr;
    QLabel* STDiagn = nullptr;
    platform::ui::StringGrid* ParsSG = nullptr;
    QWidget* PBPanel = nullptr;
    ChartView* PB = nullptr;
    FieldChart chart;

    // The examination table and its creator.
    TDozidorDataSet ResTable;
    TCreateDozidorDataSet ResCHDS;

    bool FRunning = false;
    bool FPointClicked = false;
    bool FFlagSound = false;
    std::uint8_t FNumPoint = 1;    // fixation point: 1 centre, 2 square
    std::uint8_t FAmpl = 10;       // stimulus brightness 1..11
    std::uint8_t FFon = 0;         // background brightness 0..10
    std::uint8_t FPointAmpl = 10;  // fixation-point brightness 0..10
    std::uint16_t FPDelay = 2;     // mean pause in seconds, 2..10 (programs with a pause)
    QString FPatientName;
    QString FPatientAge;
    bool FPatientSex = false;  // true: male
    QString FDiagnosys;
    bool FLeftEye = true;
    QString FExamDate;
    QString FExamTime;
    bool FScaleFlag = false;  // true: 80-degree chart
    std::int32_t FElapsedSec = 0;
    std::uint32_t FStartTime = 0;  // tick count when the examination clock started
    std::int32_t FLastShownSec = 0;
    bool FUnsaved = false;
    bool FFlagVideoAuto = false;

protected:
    // The program's examination: the run loop between Start and Stop, and its results.
    virtual void RunExamination() = 0;
    virtual void ClearResults() = 0;
    // The result grid as the examination record's memo stores it, and back.
    virtual std::string resultMemo() const = 0;
    virtual void loadResultMemo(std::string_view bytes) = 0;
    // Prepares the window for a run and restores it afterwards (the program's own controls).
    virtual void beforeRun() {}
    virtual void afterRun() {}
    // The program's parameter dialog.
    virtual std::unique_ptr<TReactParsDlg> newParsDlg();

    // The panel below the parameter grid, where a program adds its own controls.
    QVBoxLayout* programArea() const { return programArea_; }
    // Handles the window events that came and sleeps until the next one, the next change of the shown
    // duration or maxMs, whichever comes first.
    void pumpAndWait(std::uint32_t maxMs = UINT32_MAX);
    // The opening of every run: the parameters sent with the mode, the instruction, then the wait for
    // the first point. False when the instruction was cancelled or Stop came first.
    bool openRun(std::uint8_t mode);

    bool scaleFlag() const override { return FScaleFlag; }
    bool leftEye() const override { return FLeftEye; }

    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createMenus();
    void createToolbar(QVBoxLayout* layout);
    void createPanel(QWidget* body);
    void readProgramSettings(const QString& fileName);
    void writeProgramSettings(const QString& fileName);
    void setRunCommandsEnabled(bool enabled);
    void setStartLook(bool running);
    void restartClock();
    // Stamps the date and time of a run that took place: one that got past the instruction to a point.
    void stampRun();
    void prepareExaminationTable();
    // Takes the patient, the parameters and the results of the data set's current record.
    void loadExamination(TDozidorDataSet& table);
    void layoutBody();
    QString programFolderPath(const QString& name) const;

    ExamProgram program_;
    QWidget* body_ = nullptr;
    QWidget* infoPanel_ = nullptr;
    QVBoxLayout* programArea_ = nullptr;
    // Brings the database commands up to FUnsaved when idle; it rests while a run lasts.
    QTimer* idleTimer_ = nullptr;
    bool runTookPlace_ = false;
};
