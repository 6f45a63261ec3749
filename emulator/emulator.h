#pragma once
// A software perimeter on a pseudo-terminal: it serves on its own thread from construction to
// destruction, answers every command block it receives as PerimeterModel says, misbehaves on the line
// when told to, and logs each block with its command decoded.
// All operations may be called from any thread while it serves.

#include "emulator/behaviour.h"
#include "emulator/perimeter_model.h"
#include "emulator/pty_line.h"
#include "emulator/received_block.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace emulator {

class Emulator {
public:
    // Called on the serving thread for each block received, after it has been logged.
    using LogSink = std::function<void(const ReceivedBlock&)>;

    explicit Emulator(Identity identity = {}, LogSink sink = {});
    ~Emulator();
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    // The device a program opens as its serial port.
    const std::string& devicePath() const { return line_.slavePath(); }
    // The speed the program has set on the line.
    std::int32_t lineBaudRate() const { return line_.baudRate(); }

    void setBehaviour(Behaviour behaviour);
    void setIdentity(Identity identity);
    // Changes how the perimeter answers (listening speed, status, reaction times, reply faults).
    void configure(const std::function<void(PerimeterModel&)>& change);
    // The mode and parameters of the last command 4.
    Parameters parameters() const;

    // Writes bytes to the line now, outside any exchange.
    void sendUnsolicited(const std::vector<std::uint8_t>& bytes);

    std::vector<ReceivedBlock> receivedBlocks() const;
    // Waits until at least count blocks are in the log; false when limit passes first.
    bool waitForBlocks(std::size_t count, std::chrono::milliseconds limit) const;

private:
    void serve();
    void takeBlock(std::vector<std::uint8_t> block, BlockStatus status);
    void sendReply(const std::vector<std::uint8_t>& payload, const Behaviour& behaviour);
    bool writeToLine(const std::uint8_t* data, std::size_t length);
    bool writeToLine(const std::vector<std::uint8_t>& bytes) { return writeToLine(bytes.data(), bytes.size()); }
    bool pause(unsigned ms);  // false when the emulator is being stopped

    PtyLine line_;
    LogSink sink_;
    int stopEvent_ = -1;

    mutable std::mutex mutex_;
    mutable std::condition_variable logged_;
    Behaviour behaviour_;
    PerimeterModel device_;
    std::vector<ReceivedBlock> log_;

    std::mutex writeMutex_;  // one writer on the line at a time
    std::thread thread_;
};

}  // namespace emulator
