// TDevBase's exchanges: the command header, the reply checks, the repeating exchanges with their
// pauses, and the commands and dialogs the base device leaves empty.

#include "instrument/dev_base.h"

#include "instrument/dev_dialogs.h"
#include "instrument/message_texts.h"
#include "instrument/program_behaviour.h"
#include "instrument/rs_block.h"
#include "instrument/sys.h"
#include "platform/event_pump.h"
#include "platform/screen_cursor.h"
#include "platform/tick.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// Builds command blocks in RSBlock, sends them and accepts a reply only when its length, sender
// and command code pass. BeginCommand starts the block, the caller may append parameters, and an
// exchange method then sends it. The repeating methods call Exchange again without rebuilding the
// block until it succeeds or their tries or time run out. Failures travel as exceptions; the reply
// stays in RxBuf, so read it before the next exchange.
constexpr std::uint32_t untilPauseMs = 300;
constexpr std::uint32_t progressPauseMs = 50;

// Unsigned subtraction stays right when the counter wraps: from 0xFFFFFFF0 to 0x10 it gives 32 ms.
std::uint32_t elapsedMs(std::uint32_t start) { return platform::tickCount() - start; }

}  // namespace

TDevBase::TDevBase() = default;

TRS_Block& TDevBase::link() {
    // Being a logic_error, this passes the handlers in dev_service.cpp that show device failures
    // to the operator.
    if (!RSBlock) throw std::logic_error("TDevBase: RSBlock must exist before a device command");
    return *RSBlock;
}

void TDevBase::requireReplyPayload(std::size_t bytes) {
    const auto& rx = link().RxBuf;
    const std::size_t length = rx[0] == 0 ? 256 : rx[0];  // counts itself and the checksum
    // A bare header needs a length byte of at least 6, and a command that reads 3 data bytes needs
    // 9.
    if (length < bytes + 2) throw std::runtime_error(std::string(instrument_text::incompleteReply));
}

void TDevBase::BeginCommand(std::uint8_t command) {
    TRS_Block& block = link();
    block.BeginBlock();
    block.AddByte(DevType);
    // Serial number 1000 (0x03E8) goes out as 0xE8, then 0x03.
    block.AddByte(static_cast<std::uint8_t>(SerialNum & 0xFF));
    block.AddByte(static_cast<std::uint8_t>(SerialNum >> 8));
    block.AddByte(command);
}

void TDevBase::checkReplyHeader(std::uint8_t command, Sender sender) const {
    const auto& rx = link().RxBuf;
    if (sender == Sender::thisDevice) {
        if (rx[command_header::deviceType] != DevType)
            throw std::runtime_error(std::string(instrument_text::wrongDeviceType));
        if (command_header::serialNumber(rx) != SerialNum)
            throw std::runtime_error(std::string(instrument_text::wrongSerialNumber));
    }
    if (rx[command_header::commandCode] == command_header::busy)
        throw std::runtime_error(std::string(instrument_text::deviceBusy));
    if (rx[command_header::commandCode] != command)
        throw std::runtime_error(std::string(instrument_text::wrongCommandCode));
}

// A reply too short for what is read from it fails instead of passing bytes off as its own.
void TDevBase::Exchange(std::uint8_t command, std::size_t dataBytes) {
    const platform::DefaultCursorOnExit cursor;
    TRS_Block& block = link();
    block.SendBlock();
    block.Receive();
    // RxBuf has a fixed size, so without this check the header could be read from bytes that the
    // reply did not bring.
    requireReplyPayload(command_header::size);
    checkReplyHeader(command, Sender::thisDevice);
    // Checked after the header, so that a busy device answering with the header alone is reported
    // as busy, not as an incomplete reply.
    requireReplyPayload(command_header::size + dataBytes);
}

void TDevBase::ExchangeRetry(std::uint8_t command, std::uint8_t tries, std::size_t dataBytes) {
    for (unsigned attempt = 1; attempt <= tries; ++attempt) {
        try {
            Exchange(command, dataBytes);
            return;
        } catch (const std::exception&) {
            // The last failure reaches the caller unchanged and without a pause after it: 3 tries
            // mean at most 2 pauses.
            if (attempt == tries) throw;
        }
        PumpDelay(programBehaviour().retryPauseMs);
    }
}

// Elapsed time comes from the tick counter, which neither jumps with the clock nor wraps in a day.
void TDevBase::ExchangeUntil(std::uint8_t command, std::uint16_t limit, std::size_t dataBytes) {
    const std::uint32_t start = platform::tickCount();
    for (;;) {
        try {
            Exchange(command, dataBytes);
            return;
        } catch (const std::exception&) {
            // The time is looked at only after a failure, so at least one exchange runs and the
            // last may end past the limit. With limit 10, a failure at 999 ms is retried and one
            // at 1000 ms is raised.
            if (!(limit > elapsedMs(start) / 100.0)) throw;
        }
        PumpDelay(untilPauseMs);
    }
}

// Elapsed tenths are counted in 32 bits, so a long limit ends; a limit of 0 gives up after the
// first failure with a full gauge.
void TDevBase::ExchangeWithProgress(std::uint8_t command, std::uint16_t limit, const std::string& caption,
                                    bool showStop, std::size_t dataBytes) {
    const std::uint32_t start = platform::tickCount();
    const auto& open = devDialogs().openProgress;
    const std::unique_ptr<ProgressWindow> window = open ? open(caption, showStop) : nullptr;
    for (;;) {
        try {
            Exchange(command, dataBytes);
            return;
        } catch (const std::exception&) {
            // The stop button counts only after a failed exchange; a reply that passes still ends
            // the method normally.
            if (window && window->stopped()) throw std::runtime_error(std::string(instrument_text::stoppedByOperator));
            const auto tenths = static_cast<std::uint32_t>(std::lround(elapsedMs(start) / 100.0));
            // With limit 50, a failure after 1240 ms gives 12 tenths and 24 percent. Rounding
            // makes 4950 ms already count as 50 tenths, which ends the waiting.
            const long percent = limit == 0 ? 100 : std::lround(tenths * 100.0 / limit);
            if (window) window->setPosition(static_cast<int>(std::clamp(percent, 0L, 100L)));
            // Pumped before the limit check, because no PumpDelay follows the final throw and the
            // last gauge position would otherwise get no chance to be drawn.
            platform::pumpMessages();
            if (tenths >= limit) throw;
        }
        PumpDelay(progressPauseMs);
    }
}

bool TDevBase::GetStatus() {
    BeginCommand(1);
    ExchangeRetry(1, 3);
    return false;
}

std::string TDevBase::StatusText() { return "O.K."; }

void TDevBase::SpareDialog1() { ShowNotSupported(); }
void TDevBase::SpareOperation1() {}
void TDevBase::Stimulus() {}
void TDevBase::StimulusDialog() { ShowNotSupported(); }
void TDevBase::StopStimulus() {}
void TDevBase::StopStimulusDialog() { ShowNotSupported(); }
void TDevBase::SendParams() {}
void TDevBase::SendParams2() {}
void TDevBase::SendServiceParams() {}
// Only the dialogs of commands 5, 21, 8 and 40 are placeholders; the commands themselves do
// exchange blocks, in dev_service.cpp.
void TDevBase::Command5Dialog() { ShowNotSupported(); }
void TDevBase::Command21Dialog() { ShowNotSupported(); }
void TDevBase::SpareOperation2() {}
void TDevBase::SpareDialog2() { ShowNotSupported(); }
void TDevBase::SpareOperation3() {}
void TDevBase::SpareDialog3() { ShowNotSupported(); }
void TDevBase::SpareOperation4() {}
void TDevBase::SpareOperation5() {}
void TDevBase::SpareDialog4() { ShowNotSupported(); }
void TDevBase::Command8Dialog() { ShowNotSupported(); }
void TDevBase::Command40Dialog() { ShowNotSupported(); }
