#pragma once
// What the emulated perimeter answers to each command block it receives.
//
// Command payload: device type (1 byte), serial number (2 bytes, low first), command code (1 byte),
// parameters. The reply repeats the four header bytes, then its data. The identification probe is a
// header of four zero bytes; the device answers it with its own type and serial number and code 0.

#include <cstdint>
#include <optional>
#include <vector>

namespace emulator {

struct Identity {
    std::uint8_t deviceType = 3;
    std::uint16_t serialNumber = 1;
};

class DeviceModel {
public:
    explicit DeviceModel(Identity identity) : identity_(identity) {}

    Identity identity() const { return identity_; }
    void setIdentity(Identity identity) { identity_ = identity; }

    // The reply payload to a block's payload; nothing for a block too short to be a command.
    std::optional<std::vector<std::uint8_t>> answer(const std::vector<std::uint8_t>& command);

private:
    Identity identity_;
};

}  // namespace emulator
