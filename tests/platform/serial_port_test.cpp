// The serial port on a pseudo-terminal: device names, exclusive opening, the line settings and raw
// bytes.
#include "platform/serial_port.h"
#include "tests/support/pseudo_terminal.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

using platform::SerialPort;
using testing_support::ComPortVariable;
using testing_support::PseudoTerminal;

namespace {

// SerialPort runs on the slave side of a pseudo-terminal while the test holds the master, so no
// serial hardware is needed. A ComPortVariable ties a COM number to the slave's path and has to be
// in place before the port is opened or probed. Line settings are then checked through the master,
// and bytes sent at one end are expected at the other. This helper waits up to the given
// milliseconds for input, so slow delivery does not fail a test.
bool readableWithin(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) == 1;
}

// On Linux the master reports the line settings of the slave, so a test can look at them without
// opening the slave again. A failed call is recorded with EXPECT because ASSERT cannot be used in
// a function that returns a value; the result is then all zeros.
termios lineOf(const PseudoTerminal& pty) {
    termios tio{};
    EXPECT_EQ(::tcgetattr(pty.masterFd(), &tio), 0);
    return tio;
}

TEST(SerialPort, ComNumbersMapToTtySUnlessTheVariableNamesADevice) {
    ::unsetenv("VARNEX_COM4");
    // COM numbers start at 1 and ttyS numbers at 0, so COM4 is ttyS3.
    EXPECT_EQ(SerialPort::devicePath(4), "/dev/ttyS3");
    ComPortVariable com4(4, "/dev/ttyUSB0");
    // The same call gives a new answer once the variable is set, so the path must not be cached.
    EXPECT_EQ(SerialPort::devicePath(4), "/dev/ttyUSB0");
}

TEST(SerialPort, OpensOnlyExistingFreeTerminalsAmongCom1ToCom9) {
    PseudoTerminal pty;
    ComPortVariable com1(1, pty.slavePath());
    // This device can be opened, so the refusal below has to come from a check that it is a
    // terminal.
    ComPortVariable com2(2, "/dev/null");
    EXPECT_TRUE(SerialPort::open(1).isOpen());
    EXPECT_FALSE(SerialPort::open(2).isOpen()) << "not a terminal";
    EXPECT_FALSE(SerialPort::open(3).isOpen()) << "missing device";
    EXPECT_FALSE(SerialPort::open(0).isOpen());
    EXPECT_FALSE(SerialPort::open(10).isOpen());
}

TEST(SerialPort, FindingAPortFreeLeavesItsLineAlone) {
    PseudoTerminal pty;
    ComPortVariable com1(1, pty.slavePath());
    const termios before = lineOf(pty);
    // On a line that was already raw, the unchanged flags below would prove nothing.
    ASSERT_NE(before.c_lflag & ICANON, 0u) << "a fresh pseudo-terminal is not raw";
    EXPECT_TRUE(SerialPort::isFree(1));
    EXPECT_EQ(lineOf(pty).c_lflag, before.c_lflag);
    EXPECT_EQ(lineOf(pty).c_iflag, before.c_iflag);

    const SerialPort held = SerialPort::open(1);
    EXPECT_FALSE(SerialPort::isFree(1));
    EXPECT_FALSE(SerialPort::isFree(2));
}

TEST(SerialPort, OpenIsExclusiveAndNotInherited) {
    PseudoTerminal pty;
    ComPortVariable com1(1, pty.slavePath());
    SerialPort first = SerialPort::open(1);
    ASSERT_TRUE(first.isOpen());
    EXPECT_FALSE(SerialPort::open(1).isOpen()) << "a second open in the same program";
    // Close-on-exec keeps the port from leaking into programs this process starts, which would
    // hold it busy after close().
    EXPECT_NE(::fcntl(first.fd(), F_GETFD) & FD_CLOEXEC, 0);

    const pid_t child = ::fork();
    // The child reports through its exit code, 1 if it got the port. _exit skips the exit handlers
    // and stream buffers copied from the test program.
    if (child == 0) _exit(SerialPort::open(1).isOpen() ? 1 : 0);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another process finds the port busy";

    first.close();
    EXPECT_TRUE(SerialPort::open(1).isOpen()) << "free again once closed";
}

TEST(SerialPort, LineIsRawAndTakesOnlyTheFourSettingsFromTheFields) {
    PseudoTerminal pty;
    termios before = lineOf(pty);
    before.c_cflag |= CRTSCTS;  // hardware flow control is the driver's, not the fields'
    ::tcsetattr(pty.masterFd(), TCSANOW, &before);

    ComPortVariable com1(1, pty.slavePath());
    SerialPort port = SerialPort::open(1);
    ASSERT_TRUE(port.isOpen());
    // The fields are speed, data bits, parity code and stop bit code: parity 1 is odd and stop
    // code 2 is two stop bits, as the flags below show.
    ASSERT_TRUE(port.applyLineSettings({4800, 8, 1, 2}));

    // A pseudo-terminal keeps everything but data bits and parity enable, which it forces to 8, none.
    const termios tio = lineOf(pty);
    EXPECT_EQ(cfgetospeed(&tio), B4800);
    EXPECT_EQ(cfgetispeed(&tio), B4800);
    EXPECT_EQ(tio.c_cflag & CSIZE, tcflag_t(CS8));
    // PARODD with CMSPAR clear means odd; with both set it would be mark parity.
    EXPECT_EQ(tio.c_cflag & (PARODD | CMSPAR), tcflag_t(PARODD));
    EXPECT_NE(tio.c_cflag & CSTOPB, 0u);
    EXPECT_NE(tio.c_cflag & CLOCAL, 0u);
    EXPECT_NE(tio.c_cflag & CREAD, 0u);
    EXPECT_NE(tio.c_cflag & CRTSCTS, 0u);
    // With these on, the driver would swallow 0x11 and 0x13 as flow control, rewrite CR and LF, or
    // strip the eighth bit.
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
}

TEST(SerialPort, CodesOfTheLineSettings) {
    PseudoTerminal pty;
    ComPortVariable com1(1, pty.slavePath());
    SerialPort port = SerialPort::open(1);
    ASSERT_TRUE(port.isOpen());

    // Parity enable and data bits other than 8 do not stick on a pseudo-terminal; odd and mark do.
    struct Parity {
        // Codes 0 and 2 look alike here because parity enable does not stick. The closing {0, 0}
        // follows space parity and proves that CMSPAR is cleared again.
        std::uint8_t code;
        tcflag_t bits;
    } parities[] = {{0, 0}, {1, PARODD}, {2, 0}, {3, CMSPAR | PARODD}, {4, CMSPAR}, {0, 0}};
    for (const auto& p : parities) {
        port.setParity(p.code);
        EXPECT_EQ(lineOf(pty).c_cflag & (PARODD | CMSPAR), p.bits) << int(p.code);
    }
    ASSERT_TRUE(port.setByteSize(8));
    ASSERT_TRUE(port.setStopBits(0));
    EXPECT_EQ(lineOf(pty).c_cflag & CSTOPB, 0u);

    ASSERT_TRUE(port.setBaudRate(115200));
    const termios good = lineOf(pty);
    // Refusals leave the line as it was.
    EXPECT_FALSE(port.setStopBits(1)) << "one and a half stop bits";
    EXPECT_FALSE(port.setBaudRate(14400));
    EXPECT_FALSE(port.setBaudRate(0));
    EXPECT_FALSE(port.setByteSize(9));
    EXPECT_FALSE(port.setParity(5));
    // Speed, data bits and parity are valid and only the stop code is refused, yet the speed must
    // stay 115200: the settings are taken together or not at all.
    EXPECT_FALSE(port.applyLineSettings({9600, 8, 0, 1}));
    const termios after = lineOf(pty);
    EXPECT_EQ(after.c_cflag, good.c_cflag);
    EXPECT_EQ(cfgetospeed(&after), B115200);
}

TEST(SerialPort, BinaryBytesPassUnchangedAndReadsNeverWait) {
    PseudoTerminal pty;
    ComPortVariable com1(1, pty.slavePath());
    SerialPort port = SerialPort::open(1);
    ASSERT_TRUE(port.isOpen());

    std::uint8_t byte = 0;
    EXPECT_FALSE(port.readByte(byte)) << "empty input queue";

    // A terminal that is not raw would act on most of these: line feed, carriage return, the flow
    // control pair, interrupt, end of file and erase.
    const std::vector<std::uint8_t> awkward = {0x0A, 0x0D, 0x11, 0x13, 0x03, 0x04, 0x7F, 0xFF, 0x00};
    EXPECT_EQ(port.write(awkward.data(), awkward.size()), awkward.size());
    EXPECT_EQ(pty.read(awkward.size()), awkward);

    pty.write(awkward);
    std::vector<std::uint8_t> got;
    // The bytes may arrive in pieces, so the inner loop drains what is there and poll waits for
    // more. After a five-second timeout the loop ends and the comparison fails instead of hanging.
    while (got.size() < awkward.size() && readableWithin(port.fd(), 5000))
        while (port.readByte(byte)) got.push_back(byte);
    EXPECT_EQ(got, awkward);
    EXPECT_FALSE(readableWithin(pty.masterFd(), 50)) << "nothing echoed back";
}

TEST(SerialPort, PurgeDiscardsWaitingInput) {
    PseudoTerminal pty;
    ComPortVariable com1(1, pty.slavePath());
    SerialPort port = SerialPort::open(1);
    ASSERT_TRUE(port.isOpen());
    pty.write({1, 2, 3});
    // Without this wait the purge could run on a queue still empty, and the bytes would turn up
    // afterwards.
    ASSERT_TRUE(readableWithin(port.fd(), 5000));
    port.purgeInput();
    std::uint8_t byte = 0;
    EXPECT_FALSE(port.readByte(byte));
}

TEST(SerialPort, ClosedPortRefusesEverything) {
    SerialPort port;
    std::uint8_t byte = 0;
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(port.readByte(byte));
    // A closed port reports zero bytes written instead of raising.
    EXPECT_EQ(port.write(&byte, 1), 0u);
    EXPECT_FALSE(port.setBaudRate(9600));
    EXPECT_FALSE(port.getCTS());
}

}  // namespace
