#pragma once
// The silent exception: an event handler that refuses an operation (a deletion the user did not
// confirm) raises it, the operation ends, and the window layer shows nothing.

#include <exception>

class EAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

[[noreturn]] inline void Abort() { throw EAbort(); }
