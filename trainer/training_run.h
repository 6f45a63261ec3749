#pragma once
// One training: the perimeter, in its timed-exposure mode, lights the steps of the chosen program
// one after another, cycle after cycle, while the window shows the progress and the time left.

#include "trainer/trainer_state.h"

#include <string>

// What the window shows of a training.
class TrainingDisplay {
public:
    virtual ~TrainingDisplay() = default;
    virtual void trainingStarted() = 0;  // settings and Start locked, Stop offered
    virtual void showProgress(int percent) = 0;
    virtual void showTimeText(const std::string& text) = 0;
    virtual void trainingEnded() = 0;  // back to idle, with the estimate and no progress
};

// Runs the whole training of the state's settings on Perimeter and returns when it is over:
// completed (command 16 and the closing message), stopped (the operator cleared FRunning and then
// confirmed) or failed (the error is shown). Window events are handled throughout, so a Stop click
// reaches FRunning. Whatever ended it, the perimeter is sent back to idle.
void runTraining(TrainerState& state, TrainingDisplay& display);
