// Block exchanges through TRS_Block against the emulator on a pseudo-terminal, beside the same
// exchanges by a bare client that blocks in poll (the emulator's own reply time and the line), and
// the processor time taken by one wait for a reply that never comes.

#include "emulator/block_frame.h"
#include "emulator/emulator.h"
#include "instrument/rs_block.h"
#include "tests/emulator/line_client.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int exchanges = 1000;
// Stimulus off: its reply is its header alone, as long as the command.
const std::vector<std::uint8_t> echoedCommand = {0x03, 0x01, 0x00, 0x07};

double microsecondsPerExchange(Clock::duration total) {
    return std::chrono::duration<double, std::micro>(total).count() / exchanges;
}

// The peer: a bare client that writes the block and sleeps in poll until each reply byte is there.
Clock::duration bareClientExchanges(const std::string& path) {
    emulator_test::LineClient client(path, B115200);
    const auto block = emulator::encodeBlock(echoedCommand);
    const auto start = Clock::now();
    for (int i = 0; i < exchanges; ++i) {
        client.send(block);
        if (client.receive(block.size(), std::chrono::seconds(2)).size() != block.size())
            throw std::runtime_error("no reply");
    }
    return Clock::now() - start;
}

void sendEchoedCommand(TRS_Block& block) {
    block.BeginBlock();
    for (auto b : echoedCommand) block.AddByte(b);
    block.SendBlock();
}

Clock::duration blockExchanges(TRS_Block& block) {
    const auto start = Clock::now();
    for (int i = 0; i < exchanges; ++i) {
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
    platform::IniFile noSettings("/nonexistent/Varnex.ini");
    block.LoadSettings(noSettings);  // the first free port, COM1
    if (!block.Handle.isOpen() || !block.SetBaudRate(115200)) {
        std::fprintf(stderr, "cannot open the emulator's line %s\n", perimeter.devicePath().c_str());
        return 1;
    }
    const double throughBlock = microsecondsPerExchange(blockExchanges(block));

    std::printf("%d block exchanges against the emulator on %s\n", exchanges, perimeter.devicePath().c_str());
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
