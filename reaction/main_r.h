#pragma once
// TMainForm of the Reaction program: the reaction-time examination in the examination window frame.

#include "examwindow/exam_main_window.h"
#include "reaction/reaction_times.h"

#include <random>

namespace platform::ui {
class StringGrid;
}

class TMainForm : public ExamMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);

    static ExamProgram reactionProgram();

    void RunExamination() override;
    void ClearResults() override;
    std::string resultMemo() const override;
    void loadResultMemo(std::string_view bytes) override;
    void ClearCurrentPoint();
    void AddReactionTime(std::uint16_t t);
    void ShowLastTimes();

    platform::ui::StringGrid* ResSG = nullptr;
    ReactionTimes FResults;  // the cells and the last three answers of the current point

protected:
    std::optional<int> cellResult(int row, int col) const override;
    void beforeRun() override;
    void afterRun() override;

private:
    void takeClickedPoint();
    // Waits the random pause before a stimulus; false when Stop ended the run meanwhile.
    bool waitPause();

    std::mt19937 random_;
};
