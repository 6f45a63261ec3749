// The training run: the steps one after another, with window events handled between them so that a
// Stop click reaches the loop.
#include "trainer/training_run.h"

#include "instrument/messages.h"
#include "instrument/perimtr.h"
#include "instrument/sys.h"
#include "platform/event_pump.h"
#include "platform/message_box.h"
#include "platform/tick.h"
#include "trainer/training_time.h"

#include <exception>

namespace {

// The instrument shows each light this much longer than a step lasts, so that consecutive lights overlap.
constexpr std::uint16_t exposureOverlapMs = 200;

void waitForPeriod(std::uint32_t start, std::uint32_t periodMs) {
    const std::uint32_t elapsed = platform::tickCount() - start;
    if (elapsed < periodMs) PumpDelay(periodMs - elapsed);
}

// True when every step was done, false when the operator stopped the training.
bool runSteps(TrainerState& state, TrainingDisplay& display) {
    TPerimeter& perimeter = *Perimeter;
    const std::uint32_t period = stepPeriodMs(state.FSpeed);
    perimeter.Mode = TPerimeter::timedExposure;
    perimeter.NumPoint = 0;
    perimeter.PointAmpl = PointLevelCode(state.FAmpl);
    perimeter.Fon = state.FFon;
    perimeter.Sound = false;
    perimeter.Ampl = state.FAmpl;
    perimeter.Duration = static_cast<std::uint16_t>(period + exposureOverlapMs);
    perimeter.SendParams();

    std::uint32_t done = 0;
    for (std::uint32_t cycle = 0; cycle < state.FQuant; ++cycle) {
        for (std::uint32_t a = 0; a < state.FStepsPerCycle; ++a) {
            if (!state.FRunning) {
                if (AskYesNo("Остановить? Вы уверены?") == platform::mrYes) return false;
                state.FRunning = true;
            }
            display.showProgress(percentOf(done, state.FTotalSteps));
            display.showTimeText("Осталось примерно " +
                                 minutesAndSeconds(trainingSeconds(state.FSpeed, state.FTotalSteps - done)));
            ++done;
            platform::pumpMessages();

            const std::uint16_t code = state.PointCodeForStep(a);
            if (code == centreStep) {
                // The fixation point is shown in place of the centre; its period starts after command 6.
                perimeter.Led = noLight;
                perimeter.Stimulus();
                const std::uint32_t start = platform::tickCount();
                perimeter.NumPoint = 1;
                perimeter.SendParams();
                waitForPeriod(start, period);
                perimeter.NumPoint = 0;
                perimeter.SendParams();
            } else if (code == skippedStep) {
                perimeter.Led = noLight;
            } else {
                perimeter.Led = static_cast<std::uint8_t>(code);
                const std::uint32_t start = platform::tickCount();
                perimeter.Stimulus();
                waitForPeriod(start, period);
            }
        }
    }
    return true;
}

void finishCompletedTraining(TrainingDisplay& display) {
    Perimeter->Mode = TPerimeter::idle;
    Perimeter->SendParams();
    display.showProgress(100);
    Perimeter->Command16(3, 100, 150);
    ShowInfo("Тренировка закончена.");
}

}  // namespace

void runTraining(TrainerState& state, TrainingDisplay& display) {
    // The totals of the settings as they stand now, whether or not the preview was painted.
    state.CalcTrainingTime();
    display.trainingStarted();
    state.FRunning = true;
    try {
        if (runSteps(state, display)) finishCompletedTraining(display);
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
    try {
        Perimeter->Mode = TPerimeter::idle;
        Perimeter->SendParams();
    } catch (const std::exception&) {
        // The training is over either way; an instrument that does not answer now stays as it is.
    }
    state.FRunning = false;
    display.trainingEnded();
}
