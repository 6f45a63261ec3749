// Implements the working-folder and delay routines of sys.h.

#include "instrument/sys.h"

#include "platform/event_pump.h"
#include "platform/folders.h"
#include "platform/tick.h"

void ChangeToExeDir() { platform::changeCurrentFolder(platform::programFolder()); }

void PumpDelay(std::uint32_t ms) {
    const std::uint32_t start = platform::tickCount();
    // The unsigned difference survives a wrap of the tick counter: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    for (std::uint32_t elapsed = 0; elapsed < ms; elapsed = platform::tickCount() - start) {
        platform::pumpMessages();
        platform::idleWait(-1, ms - elapsed);
    }
}
