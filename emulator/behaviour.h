#pragma once
// How the emulator sends its replies: properly, or with one of the faults of a bad line or device.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace emulator {

enum class Fault {
    None,
    Silent,                 // no reply at all
    LateFirstByte,          // the whole reply, after delayMs
    StopInsideBlock,        // the first cutAfter bytes, never the rest
    PauseInsideBlock,       // the first cutAfter bytes, the rest after delayMs
    CorruptChecksum,        // the reply with its checksum byte wrong
    LengthByteOne,          // the single byte 01 in place of the reply
    LengthByteZero,         // a 256-byte reply: the reply's payload filled up to 254 bytes
    SlowBytes,              // the reply byte by byte, delayMs between bytes
    StrayBytesBeforeReply,  // strayBytes, then the reply
};

struct Behaviour {
    Fault fault = Fault::None;
    unsigned delayMs = 0;
    std::size_t cutAfter = 1;
    std::vector<std::uint8_t> strayBytes = {0x55, 0xAA, 0x0D};
};

}  // namespace emulator
