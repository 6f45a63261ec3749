// Block exchanges through TRS_Block against the emulator on a pseudo-terminal, beside the same
// exchanges by a bare client that blocks in poll (the emulator's own reply time and the line), and
// the processor time taken by one wait for a reply that never comes.

#include "emulator/block_frame.h"
#include "emulator/emulator.h"
#include "instrument/rs_block.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kExchanges = 1000;
// Stimulus off: its reply is its header alone, as long as the command.
const std::vector<std::uint8_t> kEchoedCommand = {0x03, 0x01, 0x00, 0x07};

double microsecondsPerExchange(Clock::duration total) {
    return std::chrono::duration<double, std::micro>(total).count() / kExchanges;
}

// The peer: a client that writes the block and sleeps in poll until each reply byte is there.
Clock::duration bareClientExchanges(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + path);
    termios tio{};
    ::tcgetattr(fd, &tio);
    ::cfmakeraw(&tio);
    ::cfsetspeed(&tio, B115200);
    ::tcsetattr(fd, TCSANOW, &tio);
    const auto block = emulator::encodeBlock(kEchoedCommand);
    const auto start = Clock::now();
    for (int i = 0; i < kExchanges; ++i) {
        if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size()))
            throw std::runtime_error("write failed");
        std::size_t got = 0;
        std::uint8_t reply[8];
        while (got < block.size()) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 2000) != 1) throw std::runtime_error("no reply");
            const ssize_t n = ::read(fd, reply + got, sizeof reply - got);
            if (n > 0) got += static_cast<std::size_t>(n);
        }
    }
    const auto elapsed = Clock::now() - start;
    ::close(fd);
    return elapsed;
}

void sendEchoedCommand(TRS_Block& block) {
    block.BeginBlock();
    for (auto b : kEchoedCommand) block.AddByte(b);
    block.SendBlock();
}

Clock::duration blockExchanges(TRS_Block& block) {
    const auto start = Clock::now();
    for (int i = 0; i < kExchanges; ++i) {
        sendEchoedCommand(block);
        block.Receive();
    }
    return Clock::now() - start;
}

double processorSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);  // this thread alone: the emulator serves on its own
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main() {
    emulator::Emulator perimeter;
    // Only COM1, the emulator, is tried; no real serial device is touched.
    for (int n = 2; n <= 9; ++n) ::setenv(("VARNEX_COM" + std::to_string(n)).c_str(), "/nonexistent", 1);
    ::setenv("VARNEX_COM1", perimeter.devicePath().c_str(), 1);

    const double bare = microsecondsPerExchange(bareClientExchanges(perimeter.devicePath()));

    TRS_Block block;
    block.Port = 1;
    block.BaudRate = 115200;
    block.ByteSize = 8;
    block.StopBits = 0;
    block.Open();
    if (!block.Handle.isOpen()) {
        std::fprintf(stderr, "cannot open the emulator's line %s\n", perimeter.devicePath().c_str());
        return 1;
    }
    const double throughBlock = microsecondsPerExchange(blockExchanges(block));

    std::printf("%d block exchanges against the emulator on %s\n", kExchanges, perimeter.devicePath().c_str());
    std::printf("  bare client (emulator reply and line): %8.1f us per exchange\n", bare);
    std::printf("  TRS_Block:                              %8.1f us per exchange\n", throughBlock);
    std::printf("  added by TRS_Block:                     %8.1f us per exchange   (goal: under 1000 us)\n",
                throughBlock - bare);

    perimeter.setBehaviour({emulator::Fault::Silent});
    block.FirstByteTimeout = 1500;  // the allowance is 0 at 115200 baud for this block
    sendEchoedCommand(block);
    const auto waitStart = Clock::now();
    const double cpuStart = processorSeconds();
    try {
        block.Receive();
        std::fprintf(stderr, "a silent emulator answered\n");
        return 1;
    } catch (const std::runtime_error&) {
    }
    const double cpu = processorSeconds() - cpuStart;
    const double wall = std::chrono::duration<double>(Clock::now() - waitStart).count();
    std::printf("one wait for a reply that never comes: %.3f s, processor %.4f s = %.2f%% of one core   (goal: under 2%%)\n",
                wall, cpu, 100.0 * cpu / wall);
    return 0;
}
