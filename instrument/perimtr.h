#pragma once
// TPerimeter is the perimeter as the programs see it: the stimulus parameters the main windows set,
// the geometry of the stimulus points, and the commands the programs send: status (1), parameters
// (4), stimulus (6), stimulus off (7) and command 16.
//
// Parameters after the command header:
//   4  mode; unless the mode is 0 also: fixation kind (+ 0x80 with sound), fixation brightness x 10,
//      background brightness x 10
//   6  light number, LevelCode of the level; mode 2 adds the frequency in Hz, mode 1 the exposure
//      in units of 10 ms (two bytes, low byte first)
//   16 three bytes as given
// Reply data read: command 1 the status byte, command 6 in mode 3 the reaction time in ms (two
// bytes, low byte first).

#include "instrument/dev_base.h"
#include "instrument/perimeter_tables.h"

#include <array>
#include <cstdint>
#include <memory>

struct StimulusPoint {
    float meridian = 0;      // degrees
    float eccentricity = 0;  // degrees; (0, 0) where a row has no point in that column
};

using PointTable = std::array<std::array<StimulusPoint, pointColumns>, pointRows>;

class TPerimeter : public TDevBase {
public:
    // Modes of the instrument.
    static constexpr std::uint8_t idle = 0;
    static constexpr std::uint8_t timedExposure = 1;  // the muscle trainer
    static constexpr std::uint8_t flicker = 2;
    static constexpr std::uint8_t reactionTime = 3;
    static constexpr std::uint16_t noResponse = 999;

    // RSBlock must exist: its time-outs are set here.
    TPerimeter();

    std::uint8_t Mode = idle;
    bool Sound = false;          // bit 7 of the fixation byte
    std::uint8_t NumPoint = 0;   // fixation-point kind
    std::uint8_t Fon = 0;        // background brightness 0..10
    std::uint8_t PointAmpl = 0;  // fixation brightness 0..10
    std::uint8_t Led = 0;        // light number of the next stimulus (a LedMap value)
    std::uint8_t Ampl = 0;       // stimulus level
    std::uint8_t Freq = 30;      // flicker frequency in Hz
    std::uint16_t Duration = 0;  // exposure time in ms (mode 1)
    std::uint16_t Response = 0;  // reaction time in ms of the last stimulus in mode 3; noResponse until it came
    PointTable Points;           // indexed as LedMap
    bool StatusBit1 = false;     // bit 1 of the last status byte: no stimulus while it is set
    bool StatusBit2 = false;

    // Returns bit 0 of the status byte.
    bool GetStatus() override;
    void Stimulus() override;
    void StopStimulus() override;
    void SendParams() override;
    virtual void Command16(std::uint8_t first, std::uint8_t second, std::uint8_t third);
};

extern std::unique_ptr<TPerimeter> Perimeter;
