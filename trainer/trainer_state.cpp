// The muscle trainer's totals from the step sequences, and its settings section.
#include "trainer/trainer_state.h"

#include "trainer/training_program.h"
#include "trainer/training_time.h"

#include <algorithm>

namespace {

const char* const kSection = "QV";

// The field keeps the low byte of the stored integer, as its control would take it.
std::uint8_t readSetting(const platform::IniFile& ini, const char* key, std::uint8_t current, SettingRange range) {
    const auto value = static_cast<std::uint8_t>(ini.readInteger(kSection, key, current));
    return std::clamp(value, range.minimum, range.maximum);
}

}  // namespace

void TrainerState::CalcTrainingTime() {
    FStepsPerCycle = stepsPerCycle(FProg, FSize);
    FTotalSteps = FQuant * FStepsPerCycle;
    FEstimatedSec = trainingSeconds(FSpeed, FTotalSteps);
}

std::uint16_t TrainerState::PointCodeForStep(std::uint32_t a) const { return pointCodeForStep(FProg, FSize, FPosition, a); }

void TrainerState::ReadSettings(const platform::IniFile& ini) {
    FProg = readSetting(ini, "Prog", FProg, kProgramRange);
    FSize = readSetting(ini, "PrSize", FSize, kSizeRange);
    FPosition = readSetting(ini, "PrPosition", FPosition, kPositionRange);
    FSpeed = readSetting(ini, "PrSpeed", FSpeed, kSpeedRange);
    FQuant = readSetting(ini, "PrQuant", FQuant, kCyclesRange);
    FAmpl = readSetting(ini, "aAmpl", FAmpl, kLevelRange);
    FFon = readSetting(ini, "aFon", FFon, kBackgroundRange);
}

void TrainerState::WriteSettings(platform::IniFile& ini) const {
    ini.writeInteger(kSection, "Prog", FProg);
    ini.writeInteger(kSection, "PrSize", FSize);
    ini.writeInteger(kSection, "PrPosition", FPosition);
    ini.writeInteger(kSection, "PrSpeed", FSpeed);
    ini.writeInteger(kSection, "PrQuant", FQuant);
    ini.writeInteger(kSection, "aAmpl", FAmpl);
    ini.writeInteger(kSection, "aFon", FFon);
}
