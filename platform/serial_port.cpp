// Implements serial_port.h: the codes of the line settings as termios flags, and exclusive opening
// through flock.
#include "platform/serial_port.h"

#include "platform/tick.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

namespace platform {

namespace {

// Turns port numbers into open descriptors and setting codes into termios flags. acquire opens and
// locks a device; isFree stops there and drops it again, while open goes on to prepare the line.
// The setters pass encoders to changeLine, which lets them alter a copy of the current termios and
// hands it to the driver only if every code was accepted. The shared state is fd_, where -1 means
// no port.
constexpr std::uint32_t writeWaitMs = 1000;

speed_t speedCode(std::int32_t baud) {
    struct Speed {
        std::int32_t baud;
        speed_t code;
    };
    static constexpr Speed speeds[] = {
        {50, B50},       {75, B75},         {110, B110},       {134, B134},       {150, B150},
        {200, B200},     {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
        {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
        {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
    };
    for (const auto& s : speeds)
        if (s.baud == baud) return s.code;
    // B0 marks a rate outside the table; in termios it means hang up, so it must not reach the
    // driver as a speed.
    return B0;
}

bool encodeSpeed(std::int32_t baud, termios& tio) {
    const speed_t speed = speedCode(baud);
    if (speed == B0) return false;
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    return true;
}

bool encodeByteSize(std::uint8_t byteSize, termios& tio) {
    static constexpr tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    if (byteSize < 5 || byteSize > 8) return false;
    // CSIZE covers several bits, so the old size is cleared before the new one is set; 7 picks
    // sizes[2], CS7.
    tio.c_cflag = (tio.c_cflag & ~CSIZE) | sizes[byteSize - 5];
    return true;
}

bool encodeParity(std::uint8_t parity, termios& tio) {
    // The index is the parity code. With CMSPAR the parity bit is constant, and PARODD then
    // chooses mark (code 3) over space (code 4).
    static constexpr tcflag_t parities[] = {0, PARENB | PARODD, PARENB, PARENB | CMSPAR | PARODD, PARENB | CMSPAR};
    if (parity > 4) return false;
    tio.c_cflag = (tio.c_cflag & ~(PARENB | PARODD | CMSPAR)) | parities[parity];
    return true;
}

bool encodeStopBits(std::uint8_t stopBits, termios& tio) {
    // Code 1, one and a half stop bits, is beyond the Linux drivers.
    if (stopBits != 0 && stopBits != 2) return false;
    tio.c_cflag = (tio.c_cflag & ~CSTOPB) | (stopBits == 2 ? CSTOPB : 0);
    return true;
}

}  // namespace

SerialPort::~SerialPort() { close(); }

// The source is left with -1, so only one object closes the descriptor.
SerialPort::SerialPort(SerialPort&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

SerialPort& SerialPort::operator=(SerialPort&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

std::string SerialPort::devicePath(int number) {
    // For number 3 this looks at VARNEX_COM3 and falls back to /dev/ttyS2; a variable set to
    // nothing counts as unset.
    const std::string variable = "VARNEX_COM" + std::to_string(number);
    const char* path = std::getenv(variable.c_str());
    if (path && *path) return path;
    return "/dev/ttyS" + std::to_string(number - 1);
}

SerialPort SerialPort::acquire(int number) {
    if (number < 1 || number > 9) return SerialPort();
    // O_NONBLOCK keeps the open from waiting for a carrier and later lets write return when the
    // queue is full. O_CLOEXEC keeps started programs from inheriting the descriptor, and the lock
    // with it.
    const int fd = ::open(devicePath(number).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return SerialPort();
    // From here port owns fd, so the failure return below also closes it and gives up the lock.
    SerialPort port(fd);
    termios tio{};
    // flock, not TIOCEXCL: root ignores the latter, and a second open in this process must fail too.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::tcgetattr(fd, &tio) != 0) return SerialPort();
    return port;
}

// The temporary port closes at the end of the expression, so the answer holds only for that
// moment.
bool SerialPort::isFree(int number) { return acquire(number).isOpen(); }

SerialPort SerialPort::open(int number) {
    SerialPort port = acquire(number);
    termios tio{};
    if (!port.isOpen() || ::tcgetattr(port.fd_, &tio) != 0) return SerialPort();

    // The blocks are binary: no translation of line ends, no XON/XOFF, no echo.
    cfmakeraw(&tio);
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    tio.c_cflag |= CLOCAL | CREAD;
    // With VMIN and VTIME both 0 a read returns at once, with 0 bytes when nothing has arrived.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::tcsetattr(port.fd_, TCSANOW, &tio);
    return port;
}

void SerialPort::close() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

template <typename Change>
bool SerialPort::changeLine(Change change) {
    termios tio{};
    // change works on the local copy, so a refused code leaves the device as it was even after
    // earlier codes were encoded.
    if (fd_ < 0 || ::tcgetattr(fd_, &tio) != 0 || !change(tio)) return false;
    return ::tcsetattr(fd_, TCSANOW, &tio) == 0;
}

bool SerialPort::applyLineSettings(const LineSettings& settings) {
    return changeLine([&](termios& tio) {
        return encodeSpeed(settings.baudRate, tio) && encodeByteSize(settings.byteSize, tio) &&
               encodeParity(settings.parity, tio) && encodeStopBits(settings.stopBits, tio);
    });
}

bool SerialPort::setBaudRate(std::int32_t baudRate) {
    return changeLine([&](termios& tio) { return encodeSpeed(baudRate, tio); });
}

bool SerialPort::setByteSize(std::uint8_t byteSize) {
    return changeLine([&](termios& tio) { return encodeByteSize(byteSize, tio); });
}

bool SerialPort::setParity(std::uint8_t parity) {
    return changeLine([&](termios& tio) { return encodeParity(parity, tio); });
}

bool SerialPort::setStopBits(std::uint8_t stopBits) {
    return changeLine([&](termios& tio) { return encodeStopBits(stopBits, tio); });
}

bool SerialPort::readByte(std::uint8_t& byte) { return fd_ >= 0 && ::read(fd_, &byte, 1) == 1; }

std::size_t SerialPort::write(const std::uint8_t* data, std::size_t length) {
    if (fd_ < 0) return 0;
    std::size_t done = 0;
    const std::uint32_t start = tickCount();
    while (done < length) {
        const ssize_t n = ::write(fd_, data + done, length - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) break;
        // The limit counts from the start of the call but is tested only when no byte was
        // accepted. If 300 ms have passed, poll waits at most 700 ms more.
        const std::uint32_t elapsed = tickCount() - start;
        if (elapsed >= writeWaitMs) break;
        pollfd p{fd_, POLLOUT, 0};
        ::poll(&p, 1, static_cast<int>(writeWaitMs - elapsed));
    }
    return done;
}

void SerialPort::purgeInput() {
    if (fd_ >= 0) ::tcflush(fd_, TCIFLUSH);
}

void SerialPort::purgeOutput() {
    if (fd_ >= 0) ::tcflush(fd_, TCOFLUSH);
}

void SerialPort::setModemLine(int line, bool on) {
    // TIOCMBIS and TIOCMBIC touch only the bits named in line, so DTR and RTS change
    // independently.
    if (fd_ >= 0) ::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &line);
}

void SerialPort::setDTR(bool on) { setModemLine(TIOCM_DTR, on); }

void SerialPort::setRTS(bool on) { setModemLine(TIOCM_RTS, on); }

bool SerialPort::getCTS() {
    int status = 0;
    return fd_ >= 0 && ::ioctl(fd_, TIOCMGET, &status) == 0 && (status & TIOCM_CTS) != 0;
}

}  // namespace platform
