// The varnex-emulator program, run as its own process: it says where it listens, answers there,
// logs what it received and ends on SIGTERM.

#include "tests/emulator/line_client.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Owns one child process and the read end of a pipe on its standard output. The destructor ends
// and reaps the child if stop() has not done so, so a failed assertion leaves no process behind.
class EmulatorProgram {
public:
    explicit EmulatorProgram(std::vector<std::string> arguments) {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe");
        output_ = pipeFds[0];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child writes its standard output into the pipe and has no use for the read end,
        // which stays with the test.
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        // The program's path goes in as argv[0] before the pointers are taken, because an
        // insertion moves the strings. The pointers stay good until posix_spawn returns, and the
        // list must end with a null pointer.
        arguments.insert(arguments.begin(), VARNEX_EMULATOR_PROGRAM);
        std::vector<char*> argv;
        for (auto& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        const int failed = posix_spawn(&pid_, VARNEX_EMULATOR_PROGRAM, &actions, nullptr, argv.data(), environ);
        // Next the parent closes its own write end. While that was open, the pipe would never
        // report its end, and readLine would wait out its timeout after the child had gone.
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeFds[1]);
        // posix_spawn returns the error number itself, with 0 for success.
        if (failed) throw std::runtime_error("cannot start " VARNEX_EMULATOR_PROGRAM);
    }
    ~EmulatorProgram() {
        if (pid_ > 0) stop();
        ::close(output_);
    }

    // The next line of its standard output, empty when none comes within a few seconds.
    std::string readLine() {
        std::string line;
        char c = 0;
        for (;;) {
            pollfd p{output_, POLLIN, 0};
            // The five seconds apply to each byte, not to the line. At the end of the output poll
            // reports the pipe ready and read returns 0, so whatever was gathered so far is
            // returned at once.
            if (::poll(&p, 1, 5000) != 1 || ::read(output_, &c, 1) != 1) return line;
            if (c == '\n') return line;
            line += c;
        }
    }

    // Asks the child to end, waits for it and returns the raw wait status, to be read with
    // WIFEXITED and WEXITSTATUS. A child that has already exited keeps its own status until this
    // wait.
    int stop() {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        // Marks the child as reaped, so the destructor does not signal again; kill with -1 would
        // go to every process the test may signal.
        pid_ = -1;
        return status;
    }

private:
    pid_t pid_ = -1;
    int output_ = -1;
};

TEST(EmulatorProgram, ServesWhereItSaysLogsWhatItGetsAndEndsOnSigterm) {
    // 513 is 0x0201, so the serial number shows up as 01 02 in the reply below.
    EmulatorProgram program({"--device-type", "5", "--serial-number", "513"});
    const std::string listening = program.readLine();
    const auto at = listening.find("/dev/");
    ASSERT_NE(at, std::string::npos) << listening;
    const std::string path = listening.substr(at);
    EXPECT_EQ(program.readLine(), "Point a program at it with VARNEX_COM1=" + path);

    {
        emulator_test::LineClient client(path, B4800);
        client.send({0x06, 0x00, 0x00, 0x00, 0x00, 0xFA});
        EXPECT_EQ(emulator_test::bytesOf(client.receive(6, 2s)), (Bytes{0x06, 0x05, 0x01, 0x02, 0x00, 0xF2}));
        // The sum is 0x15, so 0xEB would be right.
        client.send({0x06, 0x05, 0x01, 0x02, 0x07, 0xEC});  // checksum one off
    }
    const std::string first = program.readLine();
    EXPECT_NE(first.find("4800 baud  received 06 00 00 00 00 FA"), std::string::npos) << first;
    const std::string second = program.readLine();
    EXPECT_NE(second.find("received 06 05 01 02 07 EC  (bad checksum, not answered)"), std::string::npos) << second;

    const int status = program.stop();
    // WIFEXITED holds only if the program caught SIGTERM and ended by itself; death by the signal
    // would fail here.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(EmulatorProgram, PlaysThePerimeterItIsToldToAndDecodesItsLog) {
    EmulatorProgram program({"--listen-baud", "9600", "--status", "6", "--reaction-times", "250"});
    const std::string listening = program.readLine();
    const std::string path = listening.substr(listening.find("/dev/"));
    // Skips the line with the VARNEX_COM1 hint, so that the lines read later are log entries.
    program.readLine();
    {
        emulator_test::LineClient slow(path, B4800);
        slow.send({0x06, 0x00, 0x00, 0x00, 0x00, 0xFA});
        EXPECT_TRUE(slow.receive(1, 300ms).empty()) << "the probe at another speed is not answered";
    }
    emulator_test::LineClient client(path, B9600);
    client.send({0x06, 0x00, 0x00, 0x00, 0x00, 0xFA});
    EXPECT_EQ(emulator_test::bytesOf(client.receive(6, 2s)), (Bytes{0x06, 0x03, 0x01, 0x00, 0x00, 0xF6}));
    client.send({0x06, 0x03, 0x01, 0x00, 0x01, 0xF5});
    EXPECT_EQ(emulator_test::bytesOf(client.receive(7, 2s)), (Bytes{0x07, 0x03, 0x01, 0x00, 0x01, 0x06, 0xEE}));
    // Sets mode 3, without which the stimulus below would be answered with its bare header and no
    // time.
    client.send({0x07, 0x03, 0x01, 0x00, 0x04, 0x03, 0xEE});
    // Takes the echoed header off the line, or it would be read as the start of the stimulus
    // reply.
    client.receive(6, 2s);
    client.send({0x08, 0x03, 0x01, 0x00, 0x06, 0xC0, 0x06, 0x28});
    // The 250 ms from the options come back as FA 00, low byte first.
    EXPECT_EQ(emulator_test::bytesOf(client.receive(8, 2s)), (Bytes{0x08, 0x03, 0x01, 0x00, 0x06, 0xFA, 0x00, 0xF4}));

    // One entry for each block sent, in order. The probe comes twice, because the one at 4800 baud
    // is logged although it got no answer.
    const std::vector<std::string> decoded = {
        "= identification probe",
        "= identification probe",
        "= type 3, serial number 1: command 1 (status)",
        "= type 3, serial number 1: command 4 (parameters): mode 3",
        "= type 3, serial number 1: command 6 (stimulus) in mode 3: light 192, brightness code 6",
    };
    for (const auto& text : decoded) {
        const std::string line = program.readLine();
        EXPECT_NE(line.find(text), std::string::npos) << line;
    }
}

TEST(EmulatorProgram, RefusesBadOptions) {
    // The first list names its type so that the compiler can deduce the others from it. The cases
    // cover values one past a byte or 16 bits, trailing letters, a missing value, an unknown
    // option, an empty list entry and a reversed patient range.
    for (std::vector<std::string> arguments : {std::vector<std::string>{"--device-type", "256"},
                                               {"--serial-number", "65536"},
                                               {"--serial-number", "12x"},
                                               {"--device-type"},
                                               {"--speed", "9600"},
                                               {"--status", "256"},
                                               {"--reaction-times", "200,,300"},
                                               {"--patient", "400,200,10"},
                                               {"--patient", "200,400"},
                                               {"--patient", "200,400,101"}}) {
        EmulatorProgram program(arguments);
        EXPECT_EQ(program.readLine(), "") << arguments[0];  // ends at once, listening nowhere
        const int status = program.stop();
        // Exit status 2 tells a refusal from the 0 of a run ended by SIGTERM.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << arguments[0];
    }
}

}  // namespace
