#pragma once
// A tiny serial client for the emulator's tests: the slave side of its pseudo-terminal, raw, with
// plain reads and writes of its own, so the emulator is checked without the instrument code.

#include <termios.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace emulator_test {

struct Arrival {
    std::uint8_t byte;
    std::chrono::steady_clock::time_point at;
};

std::vector<std::uint8_t> bytesOf(const std::vector<Arrival>& arrivals);

class LineClient {
public:
    explicit LineClient(const std::string& path, speed_t speed = B9600);
    ~LineClient();
    LineClient(const LineClient&) = delete;
    LineClient& operator=(const LineClient&) = delete;

    void send(const std::vector<std::uint8_t>& bytes);
    // Takes bytes as they arrive until count have come or limit has passed since the call.
    std::vector<Arrival> receive(std::size_t count, std::chrono::milliseconds limit);

private:
    int fd_ = -1;
};

}  // namespace emulator_test
