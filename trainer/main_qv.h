#pragma once
// TMainForm is the muscle trainer's one window: the operator chooses a movement program with its
// size, position, speed, cycles and brightness, sees the path and the expected duration, and runs
// the training on the perimeter.

#include "instrument/just_one.h"
#include "trainer/trainer_state.h"
#include "trainer/training_run.h"

#include <QWidget>

#include <memory>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class TPathPreview;
namespace platform::ui {
class SpinEdit;
}

class TMainForm : public QWidget, public TrainerState, private TrainingDisplay {
public:
    // Starts up: the port, the perimeter and the settings. When the application was asked to
    // terminate meanwhile (a second copy, no free port) the window is left unshown and idle.
    TMainForm();

    QGroupBox* GB2;
    QGroupBox* PRG;
    QButtonGroup* prgButtons;  // the seven items of PRG, their ids the program numbers
    platform::ui::SpinEdit* ZSE;
    platform::ui::SpinEdit* PSE;
    platform::ui::SpinEdit* SSE;
    platform::ui::SpinEdit* NSE;
    platform::ui::SpinEdit* ASE;
    platform::ui::SpinEdit* FSE;
    QPushButton* BtnRS232;
    QPushButton* BtnHelp;
    TPathPreview* PB;
    QLabel* TST;
    QProgressBar* PrBar;
    QPushButton* BtnStart;
    QPushButton* BtnStop;
    std::unique_ptr<TJustOne> JustOne1;

    void PRGClick();
    void BtnRS232Click();
    void BtnHelpClick();
    void BtnStartClick();
    void BtnStopClick();
    void ApplyProgramLimits();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void FormCreate();
    bool FormCloseQuery();
    void FormClose();
    void putSettingsIntoControls();
    // The preview and the estimate of the settings as they stand.
    void showSettings();

    void trainingStarted() override;
    void showProgress(int percent) override;
    void showTimeText(const std::string& text) override;
    void trainingEnded() override;

    // From Start until the run has cleaned up, including while a stop request awaits its answer.
    bool trainingActive_ = false;
};
