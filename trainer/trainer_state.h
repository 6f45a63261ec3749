#pragma once
// The muscle trainer's own state: the chosen program with its settings, the step totals and
// estimate derived from them, and whether a training runs. The settings live in section "QV" of
// the settings file.

#include "platform/ini_file.h"
#include "trainer/training_program.h"

#include <cstdint>

// The range of a setting's control; values from the settings file are brought within it.
struct SettingRange {
    std::uint8_t minimum;
    std::uint8_t maximum;
};

inline constexpr SettingRange programRange{0, programCount - 1};
inline constexpr SettingRange sizeRange{1, 11};
inline constexpr SettingRange positionRange{0, 11};
inline constexpr SettingRange speedRange{1, 10};
inline constexpr SettingRange cyclesRange{1, 50};
inline constexpr SettingRange levelRange{1, 11};
inline constexpr SettingRange backgroundRange{0, 10};

class TrainerState {
public:
    bool FRunning = false;
    std::uint8_t FProg = 0;
    std::uint8_t FSize = 5;      // ring index
    std::uint8_t FPosition = 0;  // direction index, times 30 degrees
    std::uint8_t FSpeed = 5;
    std::uint8_t FQuant = 10;  // cycles
    std::uint8_t FAmpl = 7;    // stimulus level
    std::uint8_t FFon = 0;     // background brightness
    std::uint32_t FStepsPerCycle = 0;
    std::uint32_t FTotalSteps = 0;
    std::uint32_t FEstimatedSec = 0;

    // The step totals and the estimated duration of the current settings.
    void CalcTrainingTime();
    // The step code of step a of one cycle of the current program.
    std::uint16_t PointCodeForStep(std::uint32_t a) const;

    // Reads the seven keys, each defaulting to the current value, each brought within its range
    // so that no value from the file indexes past the light table.
    void ReadSettings(const platform::IniFile& ini);
    void WriteSettings(platform::IniFile& ini) const;
};
