/*
 * Answers a command payload with four bytes: the device's own identity for an all-zero header,
 * otherwise the received header unchanged.
 */
#include "emulator/device_model.h"

#include <algorithm>

namespace emulator {

namespace {
constexpr std::size_t kHeaderSize = 4;
}

std::optional<std::vector<std::uint8_t>> DeviceModel::answer(const std::vector<std::uint8_t>& command) {
    // Keeps the header reads below in range.
    if (command.size() < kHeaderSize) return std::nullopt;
    const bool probe = std::all_of(command.begin(), command.begin() + kHeaderSize, [](std::uint8_t b) { return b == 0; });
    // Serial number 300 (0x012C) goes out as 2C 01.
    if (probe)
        return std::vector<std::uint8_t>{identity_.deviceType, static_cast<std::uint8_t>(identity_.serialNumber & 0xFF),
                                         static_cast<std::uint8_t>(identity_.serialNumber >> 8), 0};
    return std::vector<std::uint8_t>(command.begin(), command.begin() + kHeaderSize);
}

}  // namespace emulator
