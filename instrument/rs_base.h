#pragma once
// TRS_Base owns the program's one serial port: it finds the free ports among COM1..COM9, opens and
// configures one, keeps its number and line settings in the settings file and lets the operator
// choose another port or baud rate.

#include "platform/ini_file.h"
#include "platform/serial_port.h"

#include <array>
#include <cstdint>
#include <string>

class TRS_Base {
public:
    TRS_Base();
    virtual ~TRS_Base() = default;
    TRS_Base(const TRS_Base&) = delete;
    TRS_Base& operator=(const TRS_Base&) = delete;

    std::int32_t FreeCount = 0;
    std::array<std::uint8_t, 10> Available{};  // [n] for COMn, n = 1..9; [0] unused
    platform::SerialPort Handle;               // closed until the first successful opening
    std::int32_t Port = 0;
    std::int32_t BaudRate = 0;
    std::uint8_t ByteSize = 0;
    std::uint8_t Parity = 0;    // 0 none, 1 odd, 2 even, 3 mark, 4 space
    std::uint8_t StopBits = 0;  // 0 one, 1 one and a half, 2 two

    virtual void ReadSettings(platform::IniFile& ini, const std::string& section);
    virtual void WriteSettings(platform::IniFile& ini, const std::string& section);
    virtual void EnumeratePorts();
    virtual platform::SerialPort OpenPortNumber(std::int32_t number);
    virtual void Open();
    virtual bool SetBaudRate(std::int32_t baudRate);
    virtual bool SetByteSize(std::uint8_t byteSize);
    virtual bool SetParity(std::uint8_t parity);
    virtual bool SetStopBits(std::uint8_t stopBits);
    virtual void SelectPort();
    virtual void SelectBaudRate();
    virtual bool ReadByte(std::uint8_t& byte);
    virtual bool WriteByte(std::uint8_t byte);
    virtual void ClearDTR();
    virtual void SetDTR();
    virtual void ClearRTS();
    virtual void SetRTS();
    virtual bool GetCTS();
};
