// The emulator's side of the serial block; block_frame.h states the layout.
#include "emulator/block_frame.h"

#include <numeric>
#include <stdexcept>

namespace emulator {

namespace {
std::size_t lengthOf(std::uint8_t lengthByte) { return lengthByte == 0 ? 256 : lengthByte; }
}  // namespace

std::vector<std::uint8_t> encodeBlock(const std::vector<std::uint8_t>& payload) {
    if (payload.size() > maxBlockPayload) throw std::length_error("a block holds at most 254 payload bytes");
    std::vector<std::uint8_t> block;
    block.reserve(payload.size() + 2);
    block.push_back(static_cast<std::uint8_t>(payload.size() + 2));
    block.insert(block.end(), payload.begin(), payload.end());
    const unsigned sum = std::accumulate(block.begin(), block.end(), 0u);
    block.push_back(static_cast<std::uint8_t>(0u - sum));
    return block;
}

bool blockChecksumOK(const std::vector<std::uint8_t>& block) {
    return (std::accumulate(block.begin(), block.end(), 0u) & 0xFF) == 0;
}

std::optional<std::vector<std::uint8_t>> BlockAssembler::add(std::uint8_t byte) {
    partial_.push_back(byte);
    // A length byte of 1 completes the block by itself.
    if (partial_.size() < lengthOf(partial_.front())) return std::nullopt;
    return drop();
}

std::vector<std::uint8_t> BlockAssembler::drop() {
    std::vector<std::uint8_t> bytes;
    bytes.swap(partial_);
    return bytes;
}

}  // namespace emulator
