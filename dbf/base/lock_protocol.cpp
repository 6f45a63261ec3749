// The wait rule of lock_protocol.h.
#include "dbf/base/lock_protocol.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace lock_protocol {
namespace {

// Retries a lock attempt until it succeeds or a time budget runs out. The budget is one atomic
// count of milliseconds for the whole process; a wait reads it once to fix its deadline, so a
// change affects only waits that compute their deadline later.
std::atomic<long long> budgetMs{LockTimeoutMs};

constexpr std::chrono::microseconds firstPause{100};
constexpr std::chrono::microseconds writersLongestPause{1000};
constexpr std::chrono::microseconds readersLongestPause{200};

}  // namespace

std::chrono::milliseconds LockBudget() { return std::chrono::milliseconds(budgetMs.load()); }

void SetLockBudget(std::chrono::milliseconds budget) { budgetMs = budget.count(); }

bool WaitForLock(const std::function<bool()>& tryOnce, Waiter waiter) {
    // Most locks are free: the clock is read only for a wait.
    if (tryOnce()) return true;
    const auto deadline = std::chrono::steady_clock::now() + LockBudget();
    const auto longestPause = waiter == Waiter::reader ? readersLongestPause : writersLongestPause;
    std::chrono::microseconds pause = firstPause;
    while (!tryOnce()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        // The last pause is cut to the time left, so one more try falls at about the deadline
        // before the wait gives up.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        // A writer pauses 100, 200, 400, 800, then 1000 microseconds; a reader 100, then 200.
        pause = std::min(pause * 2, longestPause);
    }
    return true;
}

}  // namespace lock_protocol
