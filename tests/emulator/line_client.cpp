// Implements line_client.h with termios and poll.
#include "tests/emulator/line_client.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <stdexcept>

namespace emulator_test {

// Gives the tests a raw, non-blocking end of the line, where receive stamps bytes with a steady
// clock as they are read and bytesOf strips the stamps for plain comparisons. The descriptor is
// opened by the constructor and closed by the destructor.
std::vector<std::uint8_t> bytesOf(const std::vector<Arrival>& arrivals) {
    std::vector<std::uint8_t> bytes;
    for (const auto& a : arrivals) bytes.push_back(a.byte);
    return bytes;
}

LineClient::LineClient(const std::string& path, speed_t speed) {
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error("cannot open " + path);
    termios tio{};
    ::tcgetattr(fd_, &tio);
    ::cfmakeraw(&tio);
    ::cfsetspeed(&tio, speed);
    ::tcsetattr(fd_, TCSANOW, &tio);
    ::tcflush(fd_, TCIOFLUSH);
}

LineClient::~LineClient() { ::close(fd_); }

void LineClient::send(const std::vector<std::uint8_t>& bytes) {
    // A short write counts as a failure too, so a test never goes on with half a block sent.
    if (::write(fd_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("write to the emulator failed");
}

std::vector<Arrival> LineClient::receive(std::size_t count, std::chrono::milliseconds limit) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + limit;
    std::vector<Arrival> arrivals;
    while (arrivals.size() < count) {
        // Worked out anew on each pass, so bytes that trickle in do not extend the limit. The cast
        // truncates: with 0.7 ms left it gives 0 and the loop ends.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        std::uint8_t byte = 0;
        // One byte a read, so that each byte gets its own arrival time.
        if (::read(fd_, &byte, 1) == 1) arrivals.push_back({byte, Clock::now()});
    }
    return arrivals;
}

}  // namespace emulator_test
