// Implements TRS_Base (rs_base.h): finding the free ports, opening one with the line settings, and the
// operator's choice of port and baud rate.

#include "instrument/rs_base.h"

#include "instrument/message_texts.h"
#include "instrument/messages.h"
#include "instrument/rs_select.h"
#include "platform/terminate.h"

#include <cmath>
#include <vector>

namespace {

// The limit must stay a single digit: SelectPort reads the number back from one character of
// "COMn", and Available has room for indexes 0 to 9 only.
constexpr int lastPort = 9;

// The field takes the new value whether or not the port accepted it.
template <typename Value>
bool setKeepingTheValue(platform::SerialPort& port, bool (platform::SerialPort::*set)(Value), Value& field,
                        Value value) {
    const bool accepted = (port.*set)(value);
    // Since the field is kept even after a refusal, WriteSettings saves it and the next
    // OpenPortNumber passes it to the port again.
    field = value;
    return accepted;
}

}  // namespace

// During construction the virtual call reaches TRS_Base's own EnumeratePorts, not an override in a
// derived class.
TRS_Base::TRS_Base() { EnumeratePorts(); }

void TRS_Base::ReadSettings(platform::IniFile& ini, const std::string& section) {
    // The fallback is already port 9, so the loop need only look at 1 to 8. With 3 and 5 free the
    // default is 3; with none free it is 9.
    std::int32_t firstFree = lastPort;
    for (int n = 1; n < lastPort; ++n) {
        if (Available[n] == 1) {
            firstFree = n;
            break;
        }
    }
    Port = ini.readInteger(section, "Port", firstFree);
    BaudRate = ini.readInteger(section, "BaudRate", 9600);
    ByteSize = static_cast<std::uint8_t>(ini.readInteger(section, "ByteSize", 8));
    Parity = static_cast<std::uint8_t>(ini.readInteger(section, "Parity", 0));
    StopBits = static_cast<std::uint8_t>(ini.readInteger(section, "StopBits", 2));
    // Opening comes last because OpenPortNumber applies the line settings read above.
    Open();
}

void TRS_Base::WriteSettings(platform::IniFile& ini, const std::string& section) {
    ini.writeInteger(section, "Port", Port);
    ini.writeInteger(section, "BaudRate", BaudRate);
    ini.writeInteger(section, "ByteSize", ByteSize);
    ini.writeInteger(section, "Parity", Parity);
    ini.writeInteger(section, "StopBits", StopBits);
}

void TRS_Base::EnumeratePorts() {
    FreeCount = 0;
    for (int n = 1; n <= lastPort; ++n) {
        // Cleared on every pass, because SelectPort calls this again and a port may have become
        // busy since the last search.
        Available[n] = 0;
        if (platform::SerialPort::isFree(n)) {
            Available[n] = 1;
            ++FreeCount;
        }
    }
    if (FreeCount == 0) {
        ShowError(std::string(instrument_text::noFreePort));
        platform::requestTerminate();
    }
}

// A number outside 1..9 (a hand-edited settings file) fails like a busy port.
platform::SerialPort TRS_Base::OpenPortNumber(std::int32_t number) {
    // The held port is released first, so that the same number can be opened again. After a
    // failure Handle is therefore closed, and the caller must store the returned port in Handle in
    // either case.
    Handle.close();
    platform::SerialPort port = platform::SerialPort::open(number);
    if (!port.isOpen()) {
        ShowError(std::string(instrument_text::portOpenFailed));
        return port;
    }
    // The driver has no settable queue sizes here; a refused line setting is not reported.
    port.applyLineSettings({BaudRate, ByteSize, Parity, StopBits});
    // Port changes only after a successful opening; a failed number is not recorded here.
    Port = number;
    port.purgeInput();
    return port;
}

void TRS_Base::Open() {
    Handle = OpenPortNumber(Port);
    if (!Handle.isOpen()) SelectPort();
}

bool TRS_Base::SetBaudRate(std::int32_t baudRate) {
    return setKeepingTheValue(Handle, &platform::SerialPort::setBaudRate, BaudRate, baudRate);
}

bool TRS_Base::SetByteSize(std::uint8_t byteSize) {
    return setKeepingTheValue(Handle, &platform::SerialPort::setByteSize, ByteSize, byteSize);
}

bool TRS_Base::SetParity(std::uint8_t parity) {
    return setKeepingTheValue(Handle, &platform::SerialPort::setParity, Parity, parity);
}

bool TRS_Base::SetStopBits(std::uint8_t stopBits) {
    return setKeepingTheValue(Handle, &platform::SerialPort::setStopBits, StopBits, stopBits);
}

void TRS_Base::SelectPort() {
    const std::int32_t oldPort = Port;
    // Must be read before the close below, which would make it false every time.
    const bool wasOpen = Handle.isOpen();
    Handle.close();
    EnumeratePorts();

    std::vector<std::string> entries;
    int selected = -1;
    for (int n = 1; n <= lastPort; ++n) {
        // The port this object held until now stays in the list even if the search reports it
        // busy, so the operator can keep it.
        if (Available[n] != 1 && !(n == Port && wasOpen)) continue;
        if (n == Port) selected = static_cast<int>(entries.size());
        entries.push_back("COM" + std::to_string(n));
    }
    if (selected < 0 && !entries.empty()) selected = 0;

    const auto& dialog = rsDialogs().selectPort;
    const std::optional<int> chosen = dialog ? dialog(entries, selected) : std::nullopt;
    // The index refers to the filtered list, not to the port number: with COM2 and COM7 listed,
    // index 1 gives "COM7", whose character 3 yields 7. A cancel or an index out of range leaves
    // Port as it was.
    if (chosen && *chosen >= 0 && *chosen < static_cast<int>(entries.size())) Port = entries[*chosen][3] - '0';

    // Needed after a cancel too, since the port was closed above. If the chosen port fails, the
    // earlier one is tried once; if that also fails, Handle stays closed.
    Handle = OpenPortNumber(Port);
    if (!Handle.isOpen()) Handle = OpenPortNumber(oldPort);
}

void TRS_Base::SelectBaudRate() {
    const auto& dialog = rsDialogs().selectBaudRate;
    const std::optional<double> value = dialog ? dialog(BaudRate) : std::nullopt;
    // Rounds to a whole rate, with an exact half going to the even neighbour in the default
    // rounding mode: 9600.5 gives 9600.
    if (value) SetBaudRate(static_cast<std::int32_t>(std::nearbyint(*value)));
}

bool TRS_Base::ReadByte(std::uint8_t& byte) { return Handle.readByte(byte); }

bool TRS_Base::WriteByte(std::uint8_t byte) { return Handle.write(&byte, 1) == 1; }

void TRS_Base::ClearDTR() { Handle.setDTR(false); }

void TRS_Base::SetDTR() { Handle.setDTR(true); }

void TRS_Base::ClearRTS() { Handle.setRTS(false); }

void TRS_Base::SetRTS() { Handle.setRTS(true); }

bool TRS_Base::GetCTS() { return Handle.getCTS(); }
