/*
 * Runs the examination as a loop that polls state set by the controls. The button and the
 * frequency control change FFlickerOn and the perimeter's frequency, and RunExamination sends the
 * difference on its next turn. Confirmed frequencies go into FResults, from which the overrides
 * for cells and memos answer.
 */
#pragma once
// TMainForm of the Tamsel program: the flicker-fusion examination in the examination window frame.

#include "examwindow/exam_main_window.h"
#include "flicker/flicker_results.h"

class QLabel;
class QPushButton;

namespace platform::ui {
class SpinEdit;
}

class TMainForm : public ExamMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);

    static ExamProgram tamselProgram();

    void RunExamination() override;
    void ClearResults() override;
    std::string resultMemo() const override;
    void loadResultMemo(std::string_view bytes) override;
    void ConfirmPointResult();
    void FreqBtnClick();
    void FreqSEChange(double value);

    QLabel* FreqL = nullptr;
    QPushButton* FreqBtn = nullptr;
    platform::ui::SpinEdit* FreqSE = nullptr;
    FlickerResults FResults;
    // The state the operator asked for; what was actually sent is kept in locals of
    // RunExamination.
    bool FFlickerOn = false;

protected:
    std::optional<int> cellResult(int row, int col) const override;
    void beforeRun() override;
    void afterRun() override;
    std::unique_ptr<TReactParsDlg> newParsDlg() override;

private:
    void showFlickerButton();
    void takeClickedPoint();
    void setFreqControlsVisible(bool visible);
};
