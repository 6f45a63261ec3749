#pragma once
// TRS_Block frames every message to and from the perimeter, sends it over the TRS_Base port and
// receives the answering block with two time-outs and a checksum test.
//
// Block frame, the same both ways: length L (1 byte, counting itself and the checksum; 0 stands for
// 256), payload (at most 254 bytes), checksum (1 byte: the two's complement of the sum of the bytes
// before it, so all L bytes add up to 0 modulo 256). Payload 00 00 00 00 travels as 06 00 00 00 00 FA.

#include "instrument/rs_base.h"

#include <array>
#include <cstdint>
#include <memory>

class TRS_Block : public TRS_Base {
public:
    static constexpr std::uint16_t maxPayload = 254;

    TRS_Block();

    std::uint16_t TxLen = 0;  // next free byte of TxBuf: 1 + the payload bytes added so far
    std::array<std::uint8_t, 256> RxBuf{};
    std::array<std::uint8_t, 256> TxBuf{};
    std::uint16_t FirstByteTimeout = 2000;  // ms, plus the allowance for the block just sent
    std::uint16_t InterByteTimeout = 100;   // ms

    virtual void LoadSettings(platform::IniFile& ini);
    virtual void SaveSettings(platform::IniFile& ini);
    virtual void BeginBlock();
    virtual void AddByte(std::uint8_t byte);  // raises std::length_error past 254 payload bytes
    virtual std::uint8_t TxChecksum();
    virtual bool RxChecksumOK();
    // Raises std::runtime_error with the operator's text on a time-out or a bad checksum.
    virtual void Receive();
    virtual void SendBlock();
    virtual void SendAndReceive();
    virtual void Transmit();
    virtual void ResendAndReceive();

    // Milliseconds added to FirstByteTimeout: one per byte of the block sent at 9600 baud.
    std::uint32_t firstByteAllowance() const;

private:
    bool waitForByte(std::uint8_t& byte, std::uint32_t limitMs);
};

extern std::unique_ptr<TRS_Block> RSBlock;
