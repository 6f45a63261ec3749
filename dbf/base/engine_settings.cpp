#include "dbf/base/engine_settings.h"

EngineSettings& engineSettings() {
    static EngineSettings settings;
    return settings;
}
