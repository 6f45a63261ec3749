#pragma once
// The lock protocols a table, its memo file and its indexes share, and the byte ranges each one locks.
// Every range lies beyond any real file data, so locks never stop reads.

#include <chrono>
#include <cstdint>
#include <functional>

// Stored as a byte: values above FoxLock are accepted and keep the previous offsets.
enum class TdzLokProtocol : std::uint8_t { Default = 0, DB4Lock = 1, ClipLock = 2, FoxLock = 3 };

namespace lock_protocol {

struct TableRegions {
    std::uint32_t lockBase;
    std::uint32_t appendLockOffset;
    std::uint32_t tableLockLength;
};

inline constexpr TableRegions defaultRegions{0x40000000u, 0x7FFFFFFEu, 0x3FFFFFFFu};
inline constexpr TableRegions db4Regions{0x40000000u, 0xEFFFFFFFu, 0xB0000000u};
inline constexpr TableRegions clipRegions{1000000000u, 1000000000u, 1000000000u};

inline constexpr bool isKnown(std::uint8_t protocol) {
    return protocol <= static_cast<std::uint8_t>(TdzLokProtocol::FoxLock);
}

inline constexpr TableRegions regionsOf(std::uint8_t protocol) {
    switch (static_cast<TdzLokProtocol>(protocol)) {
        case TdzLokProtocol::DB4Lock: return db4Regions;
        case TdzLokProtocol::ClipLock: return clipRegions;
        default: return defaultRegions;
    }
}

// Who waits. A reader wants the index lock for one short look-up; were it to pause as long as the
// writers do, busy writers would take the lock every time it comes free and the reader would make a
// few look-ups a second.
enum class Waiter { writer, reader };

// The one wait for a lock that another program holds, for every lock the engine waits for (memo,
// index, append): tryOnce is tried until it answers true or the budget is spent, with a pause between
// tries that starts at 100 microseconds and doubles up to 1 ms for a writer, 0.2 ms for a reader: a
// lock held briefly is taken soon after it is freed, and waiters for a busy one leave the processor
// and the lock to its holders. False when the budget ran out; the caller then raises its lock error.
bool WaitForLock(const std::function<bool()>& tryOnce, Waiter waiter = Waiter::writer);

// The budget of WaitForLock, LockTimeoutMs unless a test set another.
inline constexpr int LockTimeoutMs = 5000;
std::chrono::milliseconds LockBudget();
void SetLockBudget(std::chrono::milliseconds budget);

}  // namespace lock_protocol
