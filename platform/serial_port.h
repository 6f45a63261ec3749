#pragma once
// One serial line on POSIX termios, standing in for a COM port: COMn (1..9) is /dev/ttyS<n-1>,
// unless VARNEX_COMn names another device. Opened exclusively, raw, with reads that never wait.

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// The line settings in the codes of the Windows line-settings record.
struct LineSettings {
    std::int32_t baudRate = 9600;
    std::uint8_t byteSize = 8;  // 5..8
    std::uint8_t parity = 0;    // 0 none, 1 odd, 2 even, 3 mark, 4 space
    std::uint8_t stopBits = 0;  // 0 one, 1 one and a half (not on Linux), 2 two
};

class SerialPort {
public:
    SerialPort() = default;  // no port
    ~SerialPort();
    SerialPort(SerialPort&& other) noexcept;
    SerialPort& operator=(SerialPort&& other) noexcept;
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    static std::string devicePath(int number);

    // Opens COMn without sharing and makes the line raw; no port when the device is missing, is not
    // a terminal or is held by another opener (in this or another process).
    static SerialPort open(int number);
    // Whether open would succeed; the line's settings are left as they are.
    static bool isFree(int number);

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    void close();

    // Set the baud rate, data bits, parity and stop bits, all four or one of them, and leave every
    // other setting alone. False (and the line unchanged) when the driver cannot do what is asked.
    bool applyLineSettings(const LineSettings& settings);
    bool setBaudRate(std::int32_t baudRate);
    bool setByteSize(std::uint8_t byteSize);
    bool setParity(std::uint8_t parity);
    bool setStopBits(std::uint8_t stopBits);

    bool readByte(std::uint8_t& byte);  // never waits
    // Writes all bytes, waiting for room in the driver's queue for about a second at most;
    // returns how many were accepted.
    std::size_t write(const std::uint8_t* data, std::size_t length);

    void purgeInput();
    void purgeOutput();

    void setDTR(bool on);
    void setRTS(bool on);
    bool getCTS();

private:
    explicit SerialPort(int fd) : fd_(fd) {}
    static SerialPort acquire(int number);
    template <typename Change>
    bool changeLine(Change change);
    void setModemLine(int line, bool on);

    int fd_ = -1;
};

}  // namespace platform
