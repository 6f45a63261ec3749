#include "instrument/sys.h"

#include "platform/event_pump.h"
#include "platform/folders.h"
#include "platform/tick.h"

void ChangeToExeDir() { platform::changeCurrentFolder(platform::programFolder()); }

void PumpDelay(std::uint32_t ms) {
    const std::uint32_t start = platform::tickCount();
    while (platform::tickCount() - start < ms) {
        platform::pumpMessages();
        platform::idleWait();
    }
}
