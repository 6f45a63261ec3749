// The emulated perimeter's answers and the log's reading of commands; perimeter_model.h states the
// command and reply layout.
#include "emulator/perimeter_model.h"

#include <algorithm>

namespace emulator {

namespace {

// Turns a command payload into the reply a perimeter would send, and a command into a line of log
// text. The answer is built in steps: a payload shorter than a header gets none, a probe gets the
// identity, and other commands get their header echoed, with data added where the command has
// some; the fault settings are applied last. Command 4 stores the mode that decides how a later
// command 6 is answered, so the order of commands matters. The log text reads no model state and
// takes the mode from its caller.
constexpr std::size_t headerSize = 4;
constexpr std::uint8_t busyCode = 0xFF;

enum Command : std::uint8_t {
    probeCommand = 0,
    statusCommand = 1,
    parametersCommand = 4,
    command5 = 5,
    stimulusCommand = 6,
    stimulusOffCommand = 7,
    command8 = 8,
    initializeCommand = 9,
    command16 = 16,
    command21 = 21,
    command40 = 40,
    stopProcessCommand = 254,
};

constexpr std::uint8_t reactionMode = 3;

// Low byte first, keeping the low 16 bits: 300 is 0x012C and goes out as 0x2C, 0x01.
void appendWord(std::vector<std::uint8_t>& bytes, unsigned value) {
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

// Lists the bytes after the header in decimal, with a comma before all but the first: bytes 5 and
// 10 give "5, 10".
std::string byteList(const std::vector<std::uint8_t>& command) {
    std::string text;
    for (std::size_t i = headerSize; i < command.size(); ++i)
        text += (text.empty() ? "" : ", ") + std::to_string(command[i]);
    return text.empty() ? "no parameters" : text;
}

}  // namespace

void PerimeterModel::setReactionTimes(std::vector<unsigned> times) {
    // An empty list becomes a single missed stimulus, so the modulo in nextReactionTime never
    // divides by zero.
    reactionTimes_ = times.empty() ? std::vector<unsigned>{missMs} : std::move(times);
    nextTime_ = 0;
    // nextReactionTime asks the patient first, so one left set would hide the new list.
    patient_.reset();
}

void PerimeterModel::setPatient(const SimulatedPatient& patient) {
    patient_ = patient;
    // Seeding here starts the random series over: the same patient set again gives the same
    // reactions.
    random_.seed(patient.seed);
}

void PerimeterModel::spoilReplies(unsigned faults, std::optional<std::size_t> truncatedTo, std::size_t count) {
    faults_ = faults;
    truncatedTo_ = truncatedTo;
    // A length of 0 counts as given and empties the replies. With neither faults nor a length,
    // count is ignored.
    faultyReplies_ = faults != 0 || truncatedTo ? count : 0;
}

unsigned PerimeterModel::nextReactionTime() {
    if (patient_) {
        // The distribution requires a probability in 0..1, hence the clamp.
        if (std::bernoulli_distribution(std::clamp(patient_->missShare, 0.0, 1.0))(random_)) return missMs;
        // The lower bound may not exceed the upper, so a maxMs below minMs counts as minMs: 500
        // and 300 give 500.
        return std::uniform_int_distribution<unsigned>(patient_->minMs,
                                                       std::max(patient_->minMs, patient_->maxMs))(random_);
    }
    const unsigned time = reactionTimes_[nextTime_];
    nextTime_ = (nextTime_ + 1) % reactionTimes_.size();
    return time;
}

void PerimeterModel::spoil(std::vector<std::uint8_t>& reply) {
    if (faultyReplies_ == 0) return;
    // everyReply stands for no limit and is not counted down.
    if (faultyReplies_ != everyReply) --faultyReplies_;
    if (faults_ & wrongTypeReply) ++reply[0];
    if (faults_ & wrongSerialNumberReply) ++reply[1];
    if (faults_ & wrongCommandReply) ++reply[3];
    // Set after the increment above, so busy wins when both command faults are chosen.
    if (faults_ & busyReply) reply[3] = busyCode;
    // Cut last, because the lines above index the header bytes; the minimum keeps a short reply
    // from being padded.
    if (truncatedTo_) reply.resize(std::min(reply.size(), *truncatedTo_));
}

std::optional<Reply> PerimeterModel::answer(const std::vector<std::uint8_t>& command, std::int32_t lineBaudRate) {
    if (command.size() < headerSize) return std::nullopt;
    Reply reply;
    const bool probe =
        std::all_of(command.begin(), command.begin() + headerSize, [](std::uint8_t b) { return b == 0; });
    if (probe) {
        if (listenBaudRate_ != 0 && lineBaudRate != listenBaudRate_) return std::nullopt;
        reply.payload = {identity_.deviceType, static_cast<std::uint8_t>(identity_.serialNumber & 0xFF),
                         static_cast<std::uint8_t>(identity_.serialNumber >> 8), probeCommand};
    } else {
        reply.payload.assign(command.begin(), command.begin() + headerSize);
        // Parameters left out of a short command read as 0.
        const auto parameter = [&](std::size_t i) -> std::uint8_t {
            return headerSize + i < command.size() ? command[headerSize + i] : 0;
        };
        switch (command[3]) {
            case statusCommand: reply.payload.push_back(status_); break;
            case parametersCommand: parameters_ = {parameter(0), parameter(1), parameter(2), parameter(3)}; break;
            case stimulusCommand:
                // Uses the mode of the last command 4; in other modes the reply is the bare
                // header.
                if (parameters_.mode == reactionMode) {
                    reply.delayMs = nextReactionTime();
                    appendWord(reply.payload, reply.delayMs);
                }
                break;
            default: break;
        }
    }
    spoil(reply.payload);
    return reply;
}

std::string describeCommand(const std::vector<std::uint8_t>& command, std::uint8_t mode) {
    if (command.size() < headerSize) return "too short for a command";
    const std::string header = "type " + std::to_string(command[0]) + ", serial number " +
                               std::to_string(command[1] + 256 * command[2]) + ": ";
    // Mixing a byte and the literal 0 makes the result an int, so std::to_string prints a number.
    const auto parameter = [&](std::size_t i) { return headerSize + i < command.size() ? command[headerSize + i] : 0; };
    const std::size_t parameters = command.size() - headerSize;
    switch (command[3]) {
        case probeCommand:
            return std::all_of(command.begin(), command.begin() + headerSize, [](std::uint8_t b) { return b == 0; })
                       ? "identification probe"
                       : header + "command 0, " + byteList(command);
        case statusCommand: return header + "command 1 (status)";
        case parametersCommand: {
            std::string text = header + "command 4 (parameters): mode " + std::to_string(parameter(0));
            if (parameters >= 4) {
                // The top bit is the sound flag and the low seven the kind: 0x82 is kind 2 with
                // sound.
                const unsigned fixation = parameter(1);
                text += ", fixation kind " + std::to_string(fixation & 0x7F) +
                        ((fixation & 0x80) ? " with sound" : "") + ", fixation brightness " +
                        std::to_string(parameter(2)) + ", background " + std::to_string(parameter(3));
            }
            return text;
        }
        case stimulusCommand: {
            std::string text = header + "command 6 (stimulus) in mode " + std::to_string(mode) + ": light " +
                               std::to_string(parameter(0)) + ", brightness code " + std::to_string(parameter(1));
            if (mode == 2 && parameters >= 3) text += ", " + std::to_string(parameter(2)) + " Hz";
            // Low byte first, in units of 10 ms: bytes 20 and 1 make 276, shown as 2760 ms.
            if (mode == 1 && parameters >= 4)
                text += ", " + std::to_string(10 * (parameter(2) + 256 * parameter(3))) + " ms";
            return text;
        }
        case stimulusOffCommand: return header + "command 7 (stimulus off)";
        case command16: return header + "command 16: " + byteList(command);
        case initializeCommand: return header + "command 9 (initialise)";
        case stopProcessCommand: return header + "command 254 (stop process)";
        case command5:
        case command8:
        case command21:
        case command40: return header + "service command " + std::to_string(command[3]);
        default: return header + "command " + std::to_string(command[3]) + ": " + byteList(command);
    }
}

}  // namespace emulator
