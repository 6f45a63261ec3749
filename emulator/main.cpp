// varnex-emulator: serves a software perimeter on a pseudo-terminal until it is killed, printing the
// device to point a program at and every block it receives.
//
//   varnex-emulator [--device-type N] [--serial-number N]

#include "emulator/emulator.h"

#include <signal.h>

#include <charconv>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

namespace {

const char* statusText(emulator::BlockStatus status) {
    switch (status) {
    case emulator::BlockStatus::Good: return "";
    case emulator::BlockStatus::BadChecksum: return "  (bad checksum, not answered)";
    case emulator::BlockStatus::Cut: return "  (line fell silent inside the block, given up)";
    }
    return "";
}

void printBlock(const emulator::ReceivedBlock& block) {
    using namespace std::chrono;
    const auto sinceEpoch = block.receivedAt.time_since_epoch();
    const std::time_t seconds = duration_cast<std::chrono::seconds>(sinceEpoch).count();
    const auto millis = duration_cast<milliseconds>(sinceEpoch).count() % 1000;
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char when[16];
    std::strftime(when, sizeof when, "%H:%M:%S", &local);
    std::string bytes;
    for (auto b : block.bytes) {
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02X", b);
        bytes += hex;
    }
    std::printf("%s.%03lld  %d baud  received%s%s\n", when, static_cast<long long>(millis), block.lineBaudRate,
                bytes.c_str(), statusText(block.status));
    std::fflush(stdout);
}

bool parseNumber(std::string_view text, unsigned limit, unsigned& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value <= limit;
}

int usage() {
    std::fprintf(stderr, "usage: varnex-emulator [--device-type 0..255] [--serial-number 0..65535]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    emulator::Identity identity;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        unsigned value = 0;
        if (i + 1 >= argc) return usage();
        const std::string_view argument = argv[++i];
        if (option == "--device-type" && parseNumber(argument, 255, value))
            identity.deviceType = static_cast<std::uint8_t>(value);
        else if (option == "--serial-number" && parseNumber(argument, 65535, value))
            identity.serialNumber = static_cast<std::uint16_t>(value);
        else
            return usage();
    }

    // Blocked before the serving thread starts, so that only sigwait below takes them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    emulator::Emulator perimeter(identity, printBlock);
    std::printf("Varnex-300 emulator (device type %u, serial number %u) listening on %s\n", identity.deviceType,
                identity.serialNumber, perimeter.devicePath().c_str());
    std::printf("Point a program at it with VARNEX_COM1=%s\n", perimeter.devicePath().c_str());
    std::fflush(stdout);

    int signal = 0;
    sigwait(&stopSignals, &signal);
    return 0;
}
