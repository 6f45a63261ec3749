// Implements pseudo_terminal.h with openpty.
#include "tests/support/pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace testing_support {

// Opens both ends of a pseudo-terminal and keeps them until destruction, while ComPortVariable
// hands a path to the program through the environment. Holding the slave open here keeps reads on
// the master from failing when the program closes its own end.
PseudoTerminal::PseudoTerminal() {
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
    slavePath_ = name;
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
}

PseudoTerminal::~PseudoTerminal() {
    ::close(slave_);
    ::close(master_);
}

void PseudoTerminal::write(const std::vector<std::uint8_t>& bytes) {
    // A short write throws too, so a test never goes on with half a block sent.
    if (::write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("pseudo-terminal write failed");
}

std::vector<std::uint8_t> PseudoTerminal::read(std::size_t count) {
    std::vector<std::uint8_t> bytes;
    while (bytes.size() < count) {
        pollfd p{master_, POLLIN, 0};
        // Each wait has its own 5 seconds; a timeout ends the loop, and the caller gets the bytes
        // that came so far.
        if (::poll(&p, 1, 5000) <= 0) break;
        std::uint8_t buffer[512];
        const ssize_t n = ::read(master_, buffer, std::min(sizeof buffer, count - bytes.size()));
        if (n <= 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
}

ComPortVariable::ComPortVariable(int number, const std::string& path) : name_("VARNEX_COM" + std::to_string(number)) {
    // Copied at once, as setenv may invalidate the pointer.
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    ::setenv(name_.c_str(), path.c_str(), 1);
}

ComPortVariable::~ComPortVariable() { ::setenv(name_.c_str(), old_.c_str(), 1); }

}  // namespace testing_support
