// Implements pty_line.h with posix_openpt; the slave side is made raw at once.
#include "emulator/pty_line.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <utility>

namespace emulator {

namespace {

// Opens a pseudo-terminal pair and reads back the speed set on it. The constructor must unlock the
// master before it can open the slave, and it turns any failure into an exception carrying errno.
// Both descriptors then stay open until the destructor.
[[noreturn]] void fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

// The B constants are codes that need not equal the rate, hence the table. A speed not listed
// gives -1, while B0 gives 0.
std::int32_t baudOf(speed_t speed) {
    static constexpr std::pair<speed_t, std::int32_t> speeds[] = {
        {B0, 0},           {B50, 50},         {B75, 75},         {B110, 110},     {B134, 134},     {B150, 150},
        {B200, 200},       {B300, 300},       {B600, 600},       {B1200, 1200},   {B1800, 1800},   {B2400, 2400},
        {B4800, 4800},     {B9600, 9600},     {B19200, 19200},   {B38400, 38400}, {B57600, 57600}, {B115200, 115200},
        {B230400, 230400}, {B460800, 460800}, {B921600, 921600},
    };
    for (const auto& [code, baud] : speeds)
        if (code == speed) return baud;
    return -1;
}

}  // namespace

PtyLine::PtyLine() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (master_ < 0) fail("posix_openpt");
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        ::close(master_);
        fail("grantpt/unlockpt");
    }
    char name[128];
    if (::ptsname_r(master_, name, sizeof name) != 0) {
        ::close(master_);
        fail("ptsname_r");
    }
    slavePath_ = name;
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    // A constructor that throws gets no destructor call, so the master is closed by hand here, as
    // on the earlier failures.
    if (slave_ < 0) {
        ::close(master_);
        fail("open pseudo-terminal slave");
    }
    // Raw from the start, so nothing is echoed or translated before a program sets the line up.
    termios tio{};
    ::tcgetattr(slave_, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(slave_, TCSANOW, &tio);
}

PtyLine::~PtyLine() {
    ::close(slave_);
    ::close(master_);
}

std::int32_t PtyLine::baudRate() const {
    termios tio{};
    // A failed query gives -1, the same as an unlisted speed.
    if (::tcgetattr(master_, &tio) != 0) return -1;
    return baudOf(::cfgetospeed(&tio));
}

}  // namespace emulator
