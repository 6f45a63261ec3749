#pragma once
// Sets the engine's locale values for one test and puts the previous ones back afterwards.

#include "dbf/base/engine_settings.h"

#include <string>

class EngineSettingsScope {
public:
    EngineSettingsScope(std::string shortDateFormat, char dateSeparator, char decimalSeparator = '.')
        : saved_(engineSettings()) {
        engineSettings() = {decimalSeparator, dateSeparator, std::move(shortDateFormat)};
    }
    ~EngineSettingsScope() { engineSettings() = saved_; }
    EngineSettingsScope(const EngineSettingsScope&) = delete;
    EngineSettingsScope& operator=(const EngineSettingsScope&) = delete;

private:
    EngineSettings saved_;
};
