// ForkedProcess (forked_process.h): the fork, the pipes between the two sides and the child's end.
#include "tests/support/forked_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <stdexcept>

namespace testing_support {

// Runs the body in a forked child joined to the parent by two one-way pipes. The constructor
// returns only in the parent; the child ends in _exit, so the test's code after it does not run
// twice. Each side closes the pipe ends it does not use, which lets receive see the end of input
// once the other side is gone.
ForkedProcess::ForkedProcess(const std::function<void(ForkedProcess& self)>& body) {
    if (::pipe(toChild_) != 0 || ::pipe(toParent_) != 0) throw std::runtime_error("pipe failed");
    // Text still buffered at the fork would be copied into the child and printed twice.
    std::fflush(nullptr);
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        child_ = true;
        ::close(toChild_[1]);
        ::close(toParent_[0]);
        int status = 0;
        try {
            body(*this);
        } catch (const std::exception& failure) {
            std::fprintf(stderr, "second process: %s\n", failure.what());
            status = 1;
        } catch (...) {
            status = 1;
        }
        // Nothing of the test program's own state is torn down in the child.
        std::fflush(nullptr);
        ::_exit(status);
    }
    ::close(toChild_[0]);
    ::close(toParent_[1]);
}

ForkedProcess::~ForkedProcess() {
    if (!child_) wait();
}

void ForkedProcess::send(char signal) {
    const int fd = child_ ? toParent_[1] : toChild_[1];
    if (::write(fd, &signal, 1) != 1) throw std::runtime_error("the other process has gone");
}

char ForkedProcess::receive() {
    char signal = 0;
    // End of input gives 0, so a signal of 0 would look like the other side's end.
    return ::read(child_ ? toChild_[0] : toParent_[0], &signal, 1) == 1 ? signal : 0;
}

int ForkedProcess::wait() {
    if (pid_ > 0) {
        ::close(toChild_[1]);
        // With the sending end closed before waitpid, a child blocked in receive gets 0 and can
        // finish.
        int raw = 0;
        if (::waitpid(pid_, &raw, 0) == pid_ && WIFEXITED(raw)) status_ = WEXITSTATUS(raw);
        ::close(toParent_[0]);
        // Later calls, the destructor's included, then skip the waiting and return the kept
        // status.
        pid_ = -1;
    }
    return status_;
}

}  // namespace testing_support
