#pragma once
// A function run in a second process of the test, for rules that hold between programs sharing
// files: the two sides pass single bytes to each other to take turns.

#include <sys/types.h>

#include <functional>
#include <string>

namespace testing_support {

class ForkedProcess {
public:
    // Forks; the child runs the body and ends with status 0, or 1 when the body raised (its message
    // goes to standard error).
    explicit ForkedProcess(const std::function<void(ForkedProcess& self)>& body);
    // Waits for the child's end.
    ~ForkedProcess();
    ForkedProcess(const ForkedProcess&) = delete;
    ForkedProcess& operator=(const ForkedProcess&) = delete;

    // To the other side; each side reads what the other sent, in order. receive gives 0 when the
    // other side has ended.
    void send(char signal = '.');
    char receive();
    // The child's exit status (-1 when it did not exit normally); waits for its end.
    int wait();

private:
    pid_t pid_ = -1;
    int status_ = -1;
    bool child_ = false;
    int toChild_[2] = {-1, -1};
    int toParent_[2] = {-1, -1};
};

}  // namespace testing_support
