#pragma once
// The working-folder and delay routines.

#include <cstdint>

// Makes the program's own folder the current one; raises platform::InOutError on failure.
void ChangeToExeDir();

// Waits ms milliseconds while the windows go on handling their events.
void PumpDelay(std::uint32_t ms);
