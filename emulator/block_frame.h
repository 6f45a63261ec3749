#pragma once
// The emulator's own reading and writing of the serial block, kept apart from instrument/ so that
// the two sides check each other.
//
// Block: length L (1 byte, counting itself and the checksum; 0 stands for 256), payload (at most 254
// bytes), checksum (1 byte, making all L bytes add up to 0 modulo 256).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace emulator {

constexpr std::size_t maxBlockPayload = 254;

// The whole block for a payload of at most maxBlockPayload bytes.
std::vector<std::uint8_t> encodeBlock(const std::vector<std::uint8_t>& payload);

// True when all bytes of a complete block add up to 0 modulo 256.
bool blockChecksumOK(const std::vector<std::uint8_t>& block);

// Collects bytes as they come off the line and hands out each block once its last byte is there.
class BlockAssembler {
public:
    // The block this byte completes, if it does.
    std::optional<std::vector<std::uint8_t>> add(std::uint8_t byte);

    bool inBlock() const { return !partial_.empty(); }
    // Gives up the block begun so far and returns its bytes.
    std::vector<std::uint8_t> drop();

private:
    std::vector<std::uint8_t> partial_;
};

}  // namespace emulator
