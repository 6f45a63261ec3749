#pragma once
// What the emulated perimeter answers to each command block: the identification probe, status (1),
// parameters (4), stimulus (6), stimulus off (7), command 16 and the service commands 5, 8, 9, 21,
// 40 and 254. It keeps the mode and parameters of the last command 4, answers command 6 in mode 3
// after the patient's reaction time, and can be told to spoil its replies.
//
// Command payload: device type (1 byte), serial number (2 bytes, low first), command code (1 byte),
// parameters. The reply repeats the four header bytes, then its data: command 1 the status byte,
// command 6 in mode 3 the reaction time in ms (2 bytes, low first). The identification probe is a
// header of four zero bytes; the device answers it with its own type and serial number and code 0.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace emulator {

struct Identity {
    std::uint8_t deviceType = 3;
    std::uint16_t serialNumber = 1;
};

// The parameters of the last command 4, as they were sent.
struct Parameters {
    std::uint8_t mode = 0;
    std::uint8_t fixation = 0;  // kind, + 0x80 with sound
    std::uint8_t fixationBrightness = 0;
    std::uint8_t background = 0;
};

// A patient who reacts after a random time in [minMs, maxMs] and misses a share of the stimuli.
struct SimulatedPatient {
    unsigned minMs = 200;
    unsigned maxMs = 600;
    double missShare = 0;  // 0..1
    unsigned seed = 1;
};

// Faults of a reply, to be combined.
enum ReplyFault : unsigned {
    busyReply = 1,               // command code 0xFF
    wrongTypeReply = 2,          // device type + 1
    wrongSerialNumberReply = 4,  // serial number + 1
    wrongCommandReply = 8,       // command code + 1
};

struct Reply {
    std::vector<std::uint8_t> payload;
    unsigned delayMs = 0;  // how long the device takes before it answers
};

class PerimeterModel {
public:
    // A missed stimulus is answered with this time, after as long: the instrument gives up waiting.
    static constexpr unsigned missMs = 1000;
    static constexpr std::size_t everyReply = std::numeric_limits<std::size_t>::max();

    explicit PerimeterModel(Identity identity) : identity_(identity) {}

    Identity identity() const { return identity_; }
    void setIdentity(Identity identity) { identity_ = identity; }

    // The probe is answered only when the line runs at this speed; 0 answers it at any speed.
    void setListenBaudRate(std::int32_t baudRate) { listenBaudRate_ = baudRate; }
    void setStatus(std::uint8_t status) { status_ = status; }
    // Reaction times used in turn, from the start again after the last.
    void setReactionTimes(std::vector<unsigned> times);
    void setPatient(const SimulatedPatient& patient);
    // Spoils the next count replies (all of them by default) with the faults, and cuts them to
    // truncatedTo payload bytes when given; no faults and no length answer properly again.
    void spoilReplies(unsigned faults, std::optional<std::size_t> truncatedTo = std::nullopt,
                      std::size_t count = everyReply);

    const Parameters& parameters() const { return parameters_; }

    // The reply to a block's payload at the line's speed; nothing when the device does not answer.
    std::optional<Reply> answer(const std::vector<std::uint8_t>& command, std::int32_t lineBaudRate);

private:
    unsigned nextReactionTime();
    void spoil(std::vector<std::uint8_t>& reply);

    Identity identity_;
    std::int32_t listenBaudRate_ = 0;
    std::uint8_t status_ = 0;
    Parameters parameters_;

    std::vector<unsigned> reactionTimes_{300};
    std::size_t nextTime_ = 0;
    std::optional<SimulatedPatient> patient_;
    std::mt19937 random_;

    unsigned faults_ = 0;
    std::optional<std::size_t> truncatedTo_;
    std::size_t faultyReplies_ = 0;
};

// One line for the log: the command with its parameters decoded as the instrument in this mode reads
// them, e.g.
// "command 4 (parameters): mode 3, fixation kind 2 with sound, fixation brightness 50, background 30".
std::string describeCommand(const std::vector<std::uint8_t>& command, std::uint8_t mode);

}  // namespace emulator
