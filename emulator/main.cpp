// varnex-emulator: serves a software perimeter on a pseudo-terminal until it is killed, printing the
// device to point a program at and every block it receives, with its command decoded.
//
//   varnex-emulator [--device-type N] [--serial-number N] [--listen-baud N] [--status N]
//                   [--reaction-times MS,MS,...] [--patient MIN,MAX,MISS%]

#include "emulator/emulator.h"

#include <signal.h>

#include <charconv>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

const char* statusText(emulator::BlockStatus status) {
    switch (status) {
        case emulator::BlockStatus::Good: return "";
        case emulator::BlockStatus::BadChecksum: return "  (bad checksum, not answered)";
        case emulator::BlockStatus::Cut: return "  (line fell silent inside the block, given up)";
    }
    return "";
}

// Serves as the emulator's log sink, so it runs on the serving thread and the reply to a block
// starts only after its line is printed.
void printBlock(const emulator::ReceivedBlock& block) {
    using namespace std::chrono;
    const auto sinceEpoch = block.receivedAt.time_since_epoch();
    const std::time_t seconds = duration_cast<std::chrono::seconds>(sinceEpoch).count();
    // The remainder is the part below one second: 12345 ms prints as second 12 and .345.
    const auto millis = duration_cast<milliseconds>(sinceEpoch).count() % 1000;
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char when[16];
    std::strftime(when, sizeof when, "%H:%M:%S", &local);
    std::string bytes;
    for (auto b : block.bytes) {
        // Room for exactly a space, two hex digits and the terminating null.
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02X", b);
        bytes += hex;
    }
    // Empty for blocks that were cut or had a bad checksum, because takeBlock decodes good ones
    // only.
    const std::string command = block.command.empty() ? "" : "  = " + block.command;
    std::printf("%s.%03lld  %d baud  received%s%s%s\n", when, static_cast<long long>(millis), block.lineBaudRate,
                bytes.c_str(), statusText(block.status), command.c_str());
    // Without the flush, lines would sit in the buffer when stdout is a pipe or a file.
    std::fflush(stdout);
}

// Accepts plain decimal digits only. Comparing end with the end of the text refuses "12x", and an
// empty text, a sign or an overflow fails too. value may have been changed even when the result is
// false.
bool parseNumber(std::string_view text, unsigned limit, unsigned& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value <= limit;
}

// Comma-separated numbers of at most limit each.
bool parseNumbers(std::string_view text, unsigned limit, std::vector<unsigned>& values) {
    values.clear();
    for (;;) {
        const std::size_t comma = text.find(',');
        unsigned value = 0;
        // When no comma is left, substr(0, npos) takes the whole rest. "200,600,5" yields 200, 600
        // and 5, while "200," fails on the empty last item.
        if (!parseNumber(text.substr(0, comma), limit, value)) return false;
        values.push_back(value);
        if (comma == std::string_view::npos) return true;
        text.remove_prefix(comma + 1);
    }
}

int usage() {
    std::fprintf(stderr,
                 "usage: varnex-emulator [--device-type 0..255] [--serial-number 0..65535] [--listen-baud N]\n"
                 "                       [--status 0..255] [--reaction-times MS,MS,...] [--patient MIN,MAX,MISS%%]\n"
                 "  --listen-baud    answer the identification probe only at this speed (default: any)\n"
                 "  --status         the status byte of command 1 (bit 1: no stimulus now)\n"
                 "  --reaction-times reaction times in mode 3, used in turn (default: 300)\n"
                 "  --patient        random reaction times from MIN to MAX ms, MISS%% of them missed\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    emulator::Identity identity;
    // Collected while parsing, because the model they change exists only once the emulator is
    // built. They run in command-line order, so of --reaction-times and --patient the later one
    // decides.
    std::vector<std::function<void(emulator::PerimeterModel&)>> settings;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        unsigned value = 0;
        std::vector<unsigned> values;
        // Each option takes an argument, so a last word standing alone is refused whatever it is.
        if (i + 1 >= argc) return usage();
        const std::string_view argument = argv[++i];
        // The value is parsed inside the condition, so a known option with a bad value falls
        // through to the usage text just like an unknown one.
        if (option == "--device-type" && parseNumber(argument, 255, value))
            identity.deviceType = static_cast<std::uint8_t>(value);
        else if (option == "--serial-number" && parseNumber(argument, 65535, value))
            identity.serialNumber = static_cast<std::uint16_t>(value);
        else if (option == "--listen-baud" && parseNumber(argument, 4000000, value))
            settings.push_back([value](auto& model) { model.setListenBaudRate(static_cast<std::int32_t>(value)); });
        else if (option == "--status" && parseNumber(argument, 255, value))
            settings.push_back([value](auto& model) { model.setStatus(static_cast<std::uint8_t>(value)); });
        else if (option == "--reaction-times" && parseNumbers(argument, 65535, values))
            settings.push_back([values](auto& model) { model.setReactionTimes(values); });
        else if (option == "--patient" && parseNumbers(argument, 65535, values) && values.size() == 3 &&
                 values[0] <= values[1] && values[2] <= 100)
            settings.push_back([values](auto& model) {
                // The percentage becomes a share, 5 giving 0.05; dividing by 100.0 keeps the
                // fraction. The clock as seed gives different reaction times from one start to
                // another.
                model.setPatient({values[0], values[1], values[2] / 100.0, static_cast<unsigned>(std::time(nullptr))});
            });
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
    // Applied before the device path is printed, so a program started from that output meets the
    // configured model.
    for (const auto& setting : settings) perimeter.configure(setting);
    std::printf("Varnex-300 emulator (device type %u, serial number %u) listening on %s\n", identity.deviceType,
                identity.serialNumber, perimeter.devicePath().c_str());
    std::printf("Point a program at it with VARNEX_COM1=%s\n", perimeter.devicePath().c_str());
    std::fflush(stdout);

    int signal = 0;
    // Returning from main destroys perimeter, whose destructor stops and joins the serving thread.
    sigwait(&stopSignals, &signal);
    return 0;
}
