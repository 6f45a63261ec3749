// The muscle trainer's totals from the step sequences, and its settings section.
#include "trainer/trainer_state.h"

#include "trainer/training_program.h"
#include "trainer/training_time.h"

#include <algorithm>

namespace {

// Derives the step totals from the settings and moves the settings to and from the ini section.
// Reading and writing must use the same keys, or a saved value is not found again. ReadSettings
// leaves the totals untouched, so CalcTrainingTime has to follow before they are used.
const char* const section = "QV";

// The field keeps the low byte of the stored integer, as its control would take it.
std::uint8_t readSetting(const platform::IniFile& ini, const char* key, std::uint8_t current, SettingRange range) {
    // The cast comes before the clamp: for a size, 300 wraps to 44 and becomes 11, while 256 wraps
    // to 0 and becomes 1.
    const auto value = static_cast<std::uint8_t>(ini.readInteger(section, key, current));
    return std::clamp(value, range.minimum, range.maximum);
}

}  // namespace

void TrainerState::CalcTrainingTime() {
    // Each result feeds the next: program 0, size 5, 10 cycles and speed 5 give 20 steps, 200 in
    // total and 120 seconds.
    FStepsPerCycle = stepsPerCycle(FProg, FSize);
    FTotalSteps = FQuant * FStepsPerCycle;
    FEstimatedSec = trainingSeconds(FSpeed, FTotalSteps);
}

std::uint16_t TrainerState::PointCodeForStep(std::uint32_t a) const {
    return pointCodeForStep(FProg, FSize, FPosition, a);
}

void TrainerState::ReadSettings(const platform::IniFile& ini) {
    FProg = readSetting(ini, "Prog", FProg, programRange);
    FSize = readSetting(ini, "PrSize", FSize, sizeRange);
    FPosition = readSetting(ini, "PrPosition", FPosition, positionRange);
    FSpeed = readSetting(ini, "PrSpeed", FSpeed, speedRange);
    FQuant = readSetting(ini, "PrQuant", FQuant, cyclesRange);
    FAmpl = readSetting(ini, "aAmpl", FAmpl, levelRange);
    FFon = readSetting(ini, "aFon", FFon, backgroundRange);
}

void TrainerState::WriteSettings(platform::IniFile& ini) const {
    ini.writeInteger(section, "Prog", FProg);
    ini.writeInteger(section, "PrSize", FSize);
    ini.writeInteger(section, "PrPosition", FPosition);
    ini.writeInteger(section, "PrSpeed", FSpeed);
    ini.writeInteger(section, "PrQuant", FQuant);
    ini.writeInteger(section, "aAmpl", FAmpl);
    ini.writeInteger(section, "aFon", FFon);
}
