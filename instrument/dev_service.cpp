// TDevBase's operations for setting up and servicing an instrument: identity, service password,
// identification and the generic service commands with their operator dialogs.

#include "instrument/dev_base.h"
#include "instrument/dev_dialogs.h"
#include "instrument/message_texts.h"
#include "instrument/messages.h"
#include "instrument/program_behaviour.h"
#include "instrument/rs_block.h"
#include "instrument/service_password.h"
#include "platform/message_box.h"
#include "platform/screen_cursor.h"

#include <array>
#include <stdexcept>

namespace {

// Identifies the connected instrument, keeps its identity settings and runs service commands for
// the operator. Plain commands build a block, exchange it and let failures raise; the dialog
// methods ask for consent or a password where needed and run the command through showingFailure.
// Identification tries these speeds in order and leaves the link at the last one tried, so
// DetectDevice sets BaudRate again afterwards.
constexpr std::array<std::int32_t, 4> probeSpeeds{115200, 19200, 9600, 4800};

// Runs a command of an operator dialog; its failure is shown, nothing else is caught.
template <typename Command>
void showingFailure(Command command) {
    try {
        // When an exchange raises, the rest of the command is skipped, including its success
        // message.
        command();
    } catch (const std::runtime_error& failure) {
        ShowError(failure.what());
    }
}

}  // namespace

void TDevBase::ShowNotSupported() { ShowInfo(std::string(instrument_text::commandNotSupported)); }

void TDevBase::LoadIdentity(const platform::IniFile& ini, const std::string& section) {
    DevName = ini.readString(section, "DevName", DevName);
    // A missing serial number becomes 1 and a missing LogicNum 0, while DevName and DevLogTypeNum
    // keep their present values. The cast keeps the low 16 bits, so a stored 65537 loads as 1.
    SerialNum = static_cast<std::uint16_t>(ini.readInteger(section, "SerialNum", 1));
    LogicNum = static_cast<std::uint8_t>(ini.readInteger(section, "LogicNum", 0));
    DevLogTypeNum = static_cast<std::uint8_t>(ini.readInteger(section, "DevLogTypeNum", DevLogTypeNum));
}

void TDevBase::SaveIdentity(platform::IniFile& ini, const std::string& section) {
    ini.writeString(section, "DevName", DevName);
    ini.writeInteger(section, "LogicNum", LogicNum);
    ini.writeInteger(section, "DevLogTypeNum", DevLogTypeNum);
    ini.writeInteger(section, "SerialNum", SerialNum);
}

bool TDevBase::EditIdentity() {
    const auto& dialog = devDialogs().editIdentity;
    const std::optional<DeviceIdentity> edited = dialog ? dialog({DevName, SerialNum}) : std::nullopt;
    if (!edited) return false;
    // Changes only this object; storing the new identity takes a call of SaveIdentity.
    DevName = edited->DevName;
    SerialNum = edited->SerialNum;
    return true;
}

bool TDevBase::IdentityEditable() { return false; }

// The dialog opens only if IdentityEditable allows it, so a device must override that method
// before its identity can be edited this way.
bool TDevBase::EditIdentityIfAllowed() { return IdentityEditable() && EditIdentity(); }

// Cancel is a wrong entry even where the expected password would be empty.
bool TDevBase::AskPassword(const std::string& prompt, const SaltedPassword& expected) {
    const auto& dialog = devDialogs().askPassword;
    const std::optional<std::string> entry = dialog ? dialog(prompt) : std::nullopt;
    return entry && expected.matches(*entry);
}

bool TDevBase::CheckServicePassword() {
    const bool remember = programBehaviour().rememberServicePassword;
    if (remember && servicePasswordAccepted_) return true;
    if (AskPassword(std::string(instrument_text::servicePasswordPrompt), ServicePassword())) {
        // With remembering off this stores false, which also drops an earlier acceptance: if the
        // setting is turned on again later, the password is asked once more.
        servicePasswordAccepted_ = remember;
        return true;
    }
    // Cancel ends here too, since AskPassword returns false for it as for a wrong entry.
    ShowError(std::string(instrument_text::wrongPassword));
    return false;
}

bool TDevBase::ServiceAction() { return false; }

bool TDevBase::GuardedServiceAction() { return CheckServicePassword() && ServiceAction(); }

void TDevBase::ProbeAtBaud(std::int32_t baudRate) {
    TRS_Block& block = link();
    block.SetBaudRate(baudRate);
    block.BeginBlock();
    // The probe is a header of zeros: device type, serial number and command code 0.
    for (std::size_t i = 0; i < command_header::size; ++i) block.AddByte(0);
    block.SendBlock();
    block.Receive();
    requireReplyPayload(command_header::size);  // Identify reads the answer's header
}

std::uint16_t TDevBase::Identify(std::int32_t& baudRate) {
    {
        const platform::DefaultCursorOnExit cursor;
        // A device working at 9600 fails to answer at 115200 and 19200, then answers the third
        // probe, and baudRate is left at 9600.
        for (std::int32_t speed : probeSpeeds) {
            baudRate = speed;
            try {
                ProbeAtBaud(speed);
                break;
            } catch (const std::runtime_error&) {
                // Failures at the earlier speeds only lead to the next one; the failure at the
                // last speed is the one the caller sees.
                if (speed == probeSpeeds.back()) throw;
            }
        }
    }
    // Checked outside the loop, so a busy answer or a wrong command code ends identification
    // instead of moving on to another speed.
    checkReplyHeader(0, Sender::anyDevice);
    return command_header::serialNumber(link().RxBuf);
}

// The other instruments of the family are not part of this system, so no code has a name here.
void TDevBase::DeviceTypeName(std::uint8_t, std::string& name) { name = instrument_text::unknownDeviceType; }

void TDevBase::DetectDevice() {
    if (AskYesNo(std::string(instrument_text::onlyOneDeviceQuestion)) != platform::mrYes) return;
    showingFailure([this] {
        std::int32_t speed = 0;
        const std::uint16_t serial = Identify(speed);
        std::string typeName;
        // Reads the same reply Identify has just checked, so no exchange may come between the two.
        DeviceTypeName(link().RxBuf[command_header::deviceType], typeName);
        ShowInfo(instrument_text::deviceFound(typeName, serial, speed));
    });
    // Runs after a shown failure as well; otherwise later commands would go out at the last probed
    // speed.
    link().SetBaudRate(BaudRate);
}

void TDevBase::StopProcess() {
    // The code in the block and the one given to the exchange must agree, because the reply is
    // compared with the latter.
    BeginCommand(254);
    ExchangeRetry(254, 3);
}

void TDevBase::StopProcessDialog() {
    if (AskYesNo(std::string(instrument_text::stopProcessQuestion)) != platform::mrYes) return;
    showingFailure([this] { StopProcess(); });
}

void TDevBase::Initialize() {
    BeginCommand(9);
    ExchangeRetry(9, 3);
}

void TDevBase::InitializeDialog() {
    if (AskYesNo(std::string(instrument_text::initializeQuestion)) != platform::mrYes) return;
    showingFailure([this] {
        Initialize();
        ShowInfo(std::string(instrument_text::deviceInitialized));
    });
}

void TDevBase::Command5() {
    BeginCommand(5);
    ExchangeRetry(5, 3);
}

void TDevBase::Command21() {
    BeginCommand(21);
    ExchangeRetry(21, 3);
}

void TDevBase::Command8() {
    BeginCommand(8);
    // Sent once: a failure reaches the caller at once, whereas a repeat would send the command
    // again even if only its reply was lost.
    Exchange(8);
}

bool TDevBase::Command40() {
    BeginCommand(40);
    ExchangeRetry(40, 3);
    return true;
}

void TDevBase::SendParamsDialog() {
    showingFailure([this] {
        // An override must raise std::runtime_error when sending fails, as a normal return leads
        // to the success message.
        SendParams();
        ShowInfo(std::string(instrument_text::parametersSent));
    });
}

void TDevBase::SendParams2Dialog() {
    showingFailure([this] {
        SendParams2();
        ShowInfo(std::string(instrument_text::parametersSent));
    });
}

void TDevBase::SendServiceParamsDialog() {
    // Stands outside showingFailure because CheckServicePassword reports a refusal itself.
    if (!CheckServicePassword()) return;
    showingFailure([this] {
        SendServiceParams();
        ShowInfo(std::string(instrument_text::parametersSent));
    });
}
