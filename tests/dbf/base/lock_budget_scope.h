#pragma once
// Shortens the engine's lock wait for one test, so that a lock another process keeps is given up
// soon, and puts the previous budget back afterwards.

#include "dbf/base/lock_protocol.h"

#include <chrono>

class LockBudgetScope {
public:
    explicit LockBudgetScope(std::chrono::milliseconds budget) : saved_(lock_protocol::LockBudget()) {
        lock_protocol::SetLockBudget(budget);
    }
    ~LockBudgetScope() { lock_protocol::SetLockBudget(saved_); }
    LockBudgetScope(const LockBudgetScope&) = delete;
    LockBudgetScope& operator=(const LockBudgetScope&) = delete;

private:
    std::chrono::milliseconds saved_;
};
