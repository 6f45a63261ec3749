// The emulator's serving thread: it reads blocks off the pseudo-terminal, logs and answers them, and
// sends each reply as the behaviour asks. An eventfd stops the thread, also in the middle of a pause.
#include "emulator/emulator.h"

#include "emulator/block_frame.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <system_error>

namespace emulator {

namespace {
// A block begun and then left this long without a further byte is given up, so that the next
// block is read from its own length byte.
constexpr int giveUpBlockMs = 200;
}  // namespace

Emulator::Emulator(Identity identity, LogSink sink) : sink_(std::move(sink)), device_(identity) {
    stopEvent_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stopEvent_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
    // Started last, because the thread polls stopEvent_ as soon as it runs.
    thread_ = std::thread([this] { serve(); });
}

Emulator::~Emulator() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(stopEvent_, &one, sizeof one);
    // Must come before the close, since the thread polls this descriptor until it returns.
    thread_.join();
    ::close(stopEvent_);
}

void Emulator::setBehaviour(Behaviour behaviour) {
    std::lock_guard lock(mutex_);
    behaviour_ = std::move(behaviour);
}

void Emulator::setIdentity(Identity identity) {
    std::lock_guard lock(mutex_);
    device_.setIdentity(identity);
}

void Emulator::configure(const std::function<void(PerimeterModel&)>& change) {
    std::lock_guard lock(mutex_);
    // Runs with mutex_ held, so change must not call methods such as parameters(), which lock it
    // again.
    change(device_);
}

Parameters Emulator::parameters() const {
    std::lock_guard lock(mutex_);
    return device_.parameters();
}

// Takes only writeMutex_, so these bytes can fall between the separate writes of a SlowBytes
// reply.
void Emulator::sendUnsolicited(const std::vector<std::uint8_t>& bytes) { writeToLine(bytes); }

std::vector<ReceivedBlock> Emulator::receivedBlocks() const {
    std::lock_guard lock(mutex_);
    return log_;
}

bool Emulator::waitForBlocks(std::size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    // The condition is tested before the first wait, so a count already reached returns true at
    // once.
    return logged_.wait_for(lock, limit, [&] { return log_.size() >= count; });
}

void Emulator::serve() {
    BlockAssembler assembler;
    for (;;) {
        pollfd fds[2] = {{line_.masterFd(), POLLIN, 0}, {stopEvent_, POLLIN, 0}};
        const int ready = ::poll(fds, 2, assembler.inBlock() ? giveUpBlockMs : -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0 || fds[1].revents != 0) return;
        if (ready == 0) {
            takeBlock(assembler.drop(), BlockStatus::Cut);
            continue;
        }
        std::uint8_t buffer[512];
        const ssize_t count = ::read(line_.masterFd(), buffer, sizeof buffer);
        if (count <= 0) {
            // Nothing to read after all (the slave is held open, so no hang-up is expected).
            if (!pause(1)) return;
            continue;
        }
        for (ssize_t i = 0; i < count; ++i) {
            if (auto block = assembler.add(buffer[i])) {
                // Checked before the block is moved: the order of the arguments' evaluation is not fixed.
                const BlockStatus status = blockChecksumOK(*block) ? BlockStatus::Good : BlockStatus::BadChecksum;
                takeBlock(std::move(*block), status);
            }
        }
    }
}

void Emulator::takeBlock(std::vector<std::uint8_t> block, BlockStatus status) {
    ReceivedBlock entry{std::chrono::system_clock::now(), std::move(block), status, line_.baudRate(), {}};
    std::optional<Reply> reply;
    Behaviour behaviour;
    {
        std::lock_guard lock(mutex_);
        if (status == BlockStatus::Good) {
            // Strips the length byte and the checksum: 06 03 01 00 01 F5 becomes 03 01 00 01.
            const std::vector<std::uint8_t> command(entry.bytes.begin() + 1, entry.bytes.end() - 1);
            entry.command = describeCommand(command, device_.parameters().mode);
            reply = device_.answer(command, entry.lineBaudRate);
        }
        // Copied under the lock, so a later setBehaviour affects the next reply and not this one.
        behaviour = behaviour_;
        log_.push_back(entry);
    }
    logged_.notify_all();
    // Called without the lock, so the sink may use receivedBlocks(). The reply waits until it
    // returns.
    if (sink_) sink_(entry);
    // The device takes its time (a patient's reaction) before it answers.
    if (reply && pause(reply->delayMs)) sendReply(reply->payload, behaviour);
}

void Emulator::sendReply(const std::vector<std::uint8_t>& payload, const Behaviour& behaviour) {
    std::vector<std::uint8_t> block = encodeBlock(payload);
    const std::size_t cut = std::min(behaviour.cutAfter, block.size() - 1);
    switch (behaviour.fault) {
        case Fault::None: writeToLine(block); break;
        case Fault::Silent: break;
        case Fault::LateFirstByte:
            if (pause(behaviour.delayMs)) writeToLine(block);
            break;
        case Fault::StopInsideBlock: writeToLine(block.data(), cut); break;
        case Fault::PauseInsideBlock:
            if (writeToLine(block.data(), cut) && pause(behaviour.delayMs))
                writeToLine(block.data() + cut, block.size() - cut);
            break;
        case Fault::CorruptChecksum:
            block.back() = static_cast<std::uint8_t>(block.back() + 1);
            writeToLine(block);
            break;
        case Fault::LengthByteOne: writeToLine(std::vector<std::uint8_t>{0x01}); break;
        case Fault::LengthByteZero: {
            std::vector<std::uint8_t> filled = payload;
            while (filled.size() < maxBlockPayload) filled.push_back(static_cast<std::uint8_t>(filled.size()));
            writeToLine(encodeBlock(filled));
            break;
        }
        case Fault::SlowBytes:
            for (std::size_t i = 0; i < block.size(); ++i) {
                if (i > 0 && !pause(behaviour.delayMs)) break;
                if (!writeToLine(&block[i], 1)) break;
            }
            break;
        case Fault::StrayBytesBeforeReply:
            if (writeToLine(behaviour.strayBytes)) writeToLine(block);
            break;
    }
}

// Waits for room on the line as long as it takes, unless the emulator is being stopped.
bool Emulator::writeToLine(const std::uint8_t* data, std::size_t length) {
    // Held through partial writes and waits for room, so the bytes of two calls never mix.
    std::lock_guard lock(writeMutex_);
    while (length > 0) {
        const ssize_t written = ::write(line_.masterFd(), data, length);
        if (written > 0) {
            data += written;
            length -= static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno != EAGAIN && errno != EINTR) return false;
        pollfd fds[2] = {{line_.masterFd(), POLLOUT, 0}, {stopEvent_, POLLIN, 0}};
        ::poll(fds, 2, -1);
        if (fds[1].revents != 0) return false;
    }
    return true;
}

bool Emulator::pause(unsigned ms) {
    pollfd stop{stopEvent_, POLLIN, 0};
    // poll gives 0 only when the full time has passed; a readable stopEvent_ ends the wait early.
    return ::poll(&stop, 1, static_cast<int>(ms)) == 0;
}

}  // namespace emulator
