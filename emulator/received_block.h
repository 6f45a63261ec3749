#pragma once
// One entry of the emulator's log: a block as it came off the line.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace emulator {

enum class BlockStatus {
    Good,
    BadChecksum,
    Cut,  // the line fell silent inside the block; the bytes begun are given up
};

struct ReceivedBlock {
    std::chrono::system_clock::time_point receivedAt;
    std::vector<std::uint8_t> bytes;  // the whole block, length byte and checksum included
    BlockStatus status = BlockStatus::Good;
    std::int32_t lineBaudRate = 0;  // the speed the program had set on the line
    std::string command;            // the command decoded, for a good block
};

}  // namespace emulator
