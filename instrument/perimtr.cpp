// Implements TPerimeter (perimtr.h): the time-outs each command sets, its parameter bytes and the
// geometry of the stimulus points.

#include "instrument/perimtr.h"

#include "instrument/program_behaviour.h"
#include "instrument/rs_block.h"

#include <chrono>
#include <thread>

std::unique_ptr<TPerimeter> Perimeter;

namespace {

constexpr std::uint8_t tries = 3;

PointTable pointTable() {
    static constexpr std::array<float, pointColumns> rings{5, 10, 15, 20, 25, 30, 40, 50, 60, 70, 80};
    static constexpr std::array<float, 3> blindSpotRings{12.5f, 15, 17.5f};
    static constexpr std::array<float, pointRows - meridianRows> blindSpotMeridians{352.5f, 0,   7.5f,
                                                                                    172.5f, 180, 187.5f};
    // Value initialisation sets every entry to (0, 0). The blind-spot loop writes only the first
    // three columns, so columns 3 to 10 of those rows keep that mark.
    PointTable points{};
    for (int row = 0; row < meridianRows; ++row)
        for (int column = 0; column < pointColumns; ++column)
            points[row][column] = {static_cast<float>(row * 15), rings[column]};
    for (int row = meridianRows; row < pointRows; ++row)
        for (std::size_t column = 0; column < blindSpotRings.size(); ++column)
            points[row][column] = {blindSpotMeridians[row - meridianRows], blindSpotRings[column]};
    return points;
}

// The product fits a byte only up to 25: 10 gives 100, but 26 would give 260 and wrap to 4.
std::uint8_t timesTen(std::uint8_t brightness) { return static_cast<std::uint8_t>(brightness * 10); }

}  // namespace

TPerimeter::TPerimeter() : Points(pointTable()) {
    BaudRate = 4800;
    DevName = "Периметр";
    SerialNum = 1;
    DevType = 3;
    TRS_Block& block = link();
    // These time-outs belong to the shared link and stay until changed. GetStatus and Command16
    // set none themselves, so they start with whatever the previous command left there.
    block.FirstByteTimeout = 1500;
    block.InterByteTimeout = 50;
}

bool TPerimeter::GetStatus() {
    BeginCommand(1);
    ExchangeRetry(1, tries, 1);
    const std::uint8_t status = link().RxBuf[command_header::data];
    StatusBit1 = (status & 0x02) != 0;
    StatusBit2 = (status & 0x04) != 0;
    if (const std::uint32_t pause = programBehaviour().statusPauseMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    return (status & 0x01) != 0;
}

void TPerimeter::SendParams() {
    link().FirstByteTimeout = 200;
    BeginCommand(4);
    TRS_Block& block = link();
    block.AddByte(Mode);
    if (Mode != idle) {
        // The sound flag is added, not OR-ed, so NumPoint must stay below 0x80; kind 3 with sound
        // gives 0x83.
        block.AddByte(static_cast<std::uint8_t>(NumPoint + (Sound ? 0x80 : 0)));
        block.AddByte(timesTen(PointAmpl));
        block.AddByte(timesTen(Fon));
    }
    ExchangeRetry(4, tries);
}

void TPerimeter::Stimulus() {
    TRS_Block& block = link();
    // In reaction-time mode the reply carries the measured time, so the wait for its first byte
    // must cover the patient's reaction. The other modes expect no data back and wait only
    // briefly.
    block.FirstByteTimeout = Mode == reactionTime ? 1500 : 50;
    BeginCommand(6);
    block.AddByte(Led);
    block.AddByte(LevelCode(Ampl));
    if (Mode == flicker) block.AddByte(Freq);
    if (Mode == timedExposure) {
        // Division drops the remainder: 255 ms is sent as 25. 3000 ms becomes 300, sent as 0x2C,
        // 0x01.
        const std::uint16_t tens = Duration / 10;
        block.AddByte(static_cast<std::uint8_t>(tens & 0xFF));
        block.AddByte(static_cast<std::uint8_t>(tens >> 8));
    }
    // Set before the exchange, so that an exchange ended by an exception, or a stimulus in another
    // mode, does not leave an earlier reaction time to be read as the new one.
    Response = noResponse;
    ExchangeRetry(6, tries, Mode == reactionTime ? 2 : 0);
    if (Mode == reactionTime)
        Response =
            static_cast<std::uint16_t>(block.RxBuf[command_header::data] + 256 * block.RxBuf[command_header::data + 1]);
}

void TPerimeter::StopStimulus() {
    link().FirstByteTimeout = 200;
    BeginCommand(7);
    ExchangeRetry(7, tries);
}

void TPerimeter::Command16(std::uint8_t first, std::uint8_t second, std::uint8_t third) {
    BeginCommand(16);
    TRS_Block& block = link();
    block.AddByte(first);
    block.AddByte(second);
    block.AddByte(third);
    ExchangeRetry(16, tries);
}
