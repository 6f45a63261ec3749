// Implements TRS_Block (rs_block.h, where the block frame is stated): framing, checksums, and the
// reception that keeps the windows alive while it waits.

#include "instrument/rs_block.h"

#include "instrument/message_texts.h"
#include "platform/event_pump.h"
#include "platform/tick.h"

#include <cmath>
#include <stdexcept>

std::unique_ptr<TRS_Block> RSBlock;

namespace {
const char* const settingsSection = "RS232";

// 0 in the length byte stands for 256.
unsigned blockLength(std::uint8_t lengthByte) { return lengthByte == 0 ? 256 : lengthByte; }
}  // namespace

TRS_Block::TRS_Block() = default;

void TRS_Block::LoadSettings(platform::IniFile& ini) { ReadSettings(ini, settingsSection); }

void TRS_Block::SaveSettings(platform::IniFile& ini) { WriteSettings(ini, settingsSection); }

void TRS_Block::BeginBlock() { TxLen = 1; }

void TRS_Block::AddByte(std::uint8_t byte) {
    if (TxLen > maxPayload) throw std::length_error("TRS_Block::AddByte: a block holds at most 254 payload bytes");
    TxBuf[TxLen++] = byte;
}

std::uint8_t TRS_Block::TxChecksum() {
    unsigned sum = 0;
    for (unsigned i = 0; i < TxLen; ++i) sum += TxBuf[i];
    return static_cast<std::uint8_t>(0u - sum);
}

bool TRS_Block::RxChecksumOK() {
    unsigned sum = 0;
    for (unsigned i = 0; i < blockLength(RxBuf[0]); ++i) sum += RxBuf[i];
    return (sum & 0xFF) == 0;
}

std::uint32_t TRS_Block::firstByteAllowance() const {
    if (BaudRate <= 0) return 0;
    // nearbyint rounds an exact half to the even neighbour.
    return static_cast<std::uint32_t>(std::nearbyint(9600.0 / BaudRate * TxLen));
}

// Polls for one byte until limitMs have passed, keeping the windows alive and sleeping on the port
// between polls; elapsed time is compared unsigned, so a wrap of the tick counter does no harm.
bool TRS_Block::waitForByte(std::uint8_t& byte, std::uint32_t limitMs) {
    const std::uint32_t start = platform::tickCount();
    for (;;) {
        const bool got = ReadByte(byte);
        platform::pumpMessages();
        if (got) return true;
        const std::uint32_t elapsed = platform::tickCount() - start;
        if (elapsed > limitMs) return false;
        platform::idleWait(Handle.fd(), limitMs - elapsed + 1);
    }
}

void TRS_Block::Receive() {
    // A short reply must not leave an older reply's bytes where readers look for data.
    RxBuf.fill(0);
    if (!waitForByte(RxBuf[0], FirstByteTimeout + firstByteAllowance()))
        throw std::runtime_error(std::string(instrument_text::firstByteTimeout));
    for (unsigned i = 1; i < blockLength(RxBuf[0]); ++i)
        if (!waitForByte(RxBuf[i], InterByteTimeout))
            throw std::runtime_error(std::string(instrument_text::interByteTimeout));
    if (!RxChecksumOK()) throw std::runtime_error(std::string(instrument_text::checksumError));
}

void TRS_Block::SendBlock() {
    TxBuf[0] = static_cast<std::uint8_t>(TxLen + 1);
    TxBuf[TxLen] = TxChecksum();
    Transmit();
}

void TRS_Block::SendAndReceive() {
    SendBlock();
    Receive();
}

// An incomplete write is not examined: it shows up as a reply time-out.
void TRS_Block::Transmit() {
    Handle.purgeInput();
    Handle.purgeOutput();
    Handle.write(TxBuf.data(), blockLength(TxBuf[0]));
}

void TRS_Block::ResendAndReceive() {
    Transmit();
    Receive();
}
