// The one process-wide instance of the engine's locale values (engine_settings.h).
#include "dbf/base/engine_settings.h"

EngineSettings& engineSettings() {
    static EngineSettings settings;
    return settings;
}
