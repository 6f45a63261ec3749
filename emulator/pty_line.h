#pragma once
// The emulator's end of a pseudo-terminal: the master side, with the slave device that a program
// opens as its serial port.

#include <cstdint>
#include <string>

namespace emulator {

class PtyLine {
public:
    PtyLine();  // raises std::system_error when no pseudo-terminal can be had
    ~PtyLine();
    PtyLine(const PtyLine&) = delete;
    PtyLine& operator=(const PtyLine&) = delete;

    const std::string& slavePath() const { return slavePath_; }
    int masterFd() const { return master_; }  // non-blocking

    // The baud rate the program last set on the slave side; the pseudo-terminal carries it.
    std::int32_t baudRate() const;

private:
    int master_ = -1;
    // Held open so that the master never sees a hang-up while no program has the port open.
    int slave_ = -1;
    std::string slavePath_;
};

}  // namespace emulator
