// TDevBase's operations for setting up and servicing an instrument: identity, service password,
// identification and the generic service commands with their operator dialogs.

#include "instrument/dev_base.h"

#include "instrument/dev_dialogs.h"
#include "instrument/messages.h"
#include "instrument/program_behaviour.h"
#include "instrument/rs_block.h"
#include "instrument/service_password.h"
#include "platform/message_box.h"
#include "platform/screen_cursor.h"

#include <array>
#include <stdexcept>

namespace {

// Identify tries these in order and rethrows on the last entry, so that value must not also stand
// earlier in the list.
constexpr std::array<std::int32_t, 4> kProbeSpeeds{115200, 19200, 9600, 4800};
constexpr const char* kParamsSent = "Параметры переданы устройству";

// Runs a command of an operator dialog; its failure is shown, nothing else is caught.
template <typename Command>
void showingFailure(Command command) {
    // Time-outs and checksum errors from Receive arrive here as runtime_error. The
    // std::length_error of AddByte is a logic_error and passes through.
    try {
        command();
    } catch (const std::runtime_error& failure) {
        ShowError(failure.what());
    }
}

}  // namespace

void TDevBase::ShowNotSupported() { ShowInfo("Устройство данного типа не откликается на эту команду."); }

// A missing DevName or DevLogTypeNum keeps the value the object already has, while a missing
// SerialNum becomes 1 and a missing LogicNum 0. The casts keep only the low bits: a stored
// LogicNum of 257 loads as 1.
void TDevBase::LoadIdentity(const platform::IniFile& ini, const std::string& section) {
    DevName = ini.readString(section, "DevName", DevName);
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
    // Both fields are written only after OK, so a cancelled edit leaves the identity as it was.
    if (!edited) return false;
    DevName = edited->DevName;
    SerialNum = edited->SerialNum;
    return true;
}

bool TDevBase::IdentityEditable() { return false; }

// The dialog opens only when editing is allowed; false means either not allowed or cancelled.
bool TDevBase::EditIdentityIfAllowed() { return IdentityEditable() && EditIdentity(); }

// Cancel is a wrong entry even where the expected password would be empty.
bool TDevBase::AskPassword(const std::string& prompt, const SaltedPassword& expected) {
    const auto& dialog = devDialogs().askPassword;
    const std::optional<std::string> entry = dialog ? dialog(prompt) : std::nullopt;
    // The entry is tested before it is dereferenced, so a cancelled dialog never reaches the
    // comparison.
    return entry && expected.matches(*entry);
}

// Asks for the password unless this object has already accepted it and the program's behaviour
// allows remembering. A refusal is shown here, so callers need not report it again.
bool TDevBase::CheckServicePassword() {
    const bool remember = programBehaviour().rememberServicePassword;
    if (remember && servicePasswordAccepted_) return true;
    if (AskPassword("Данная команда будет выполняться только после ввода пароля!", ServicePassword())) {
        // Under kExaminationBehaviour this stores false and the next call asks again; under
        // kTrainerBehaviour it stores true and later calls return early.
        servicePasswordAccepted_ = remember;
        return true;
    }
    ShowError("Неверный пароль!");
    return false;
}

bool TDevBase::ServiceAction() { return false; }

// The action runs only after the password is accepted. A false result does not tell a refused
// password from an action that returned false.
bool TDevBase::GuardedServiceAction() { return CheckServicePassword() && ServiceAction(); }

// Makes a single try at one speed. A time-out or a bad checksum leaves Receive as an exception,
// which Identify takes as a sign to go on to the next speed.
void TDevBase::ProbeAtBaud(std::int32_t baudRate) {
    TRS_Block& block = link();
    block.SetBaudRate(baudRate);
    block.BeginBlock();
    // Four zero bytes make a block of six: the length 6, the zeros and the checksum 250, which
    // brings the sum to 256.
    for (int i = 0; i < 4; ++i) block.AddByte(0);
    block.SendBlock();
    block.Receive();
    requireReplyPayload(kHeaderBytes);  // Identify reads the answer's header
}

// Returns the serial number and leaves in baudRate the speed that answered. When none answers,
// baudRate holds the last speed tried and that try's exception goes to the caller.
std::uint16_t TDevBase::Identify(std::int32_t& baudRate) {
    {
        const platform::DefaultCursorOnExit cursor;
        for (std::int32_t speed : kProbeSpeeds) {
            baudRate = speed;
            try {
                ProbeAtBaud(speed);
                break;
            } catch (const std::runtime_error&) {
                // Failures at the earlier speeds are dropped, because silence there is expected
                // from a device set to another speed.
                if (speed == kProbeSpeeds.back()) throw;
            }
        }
    }
    const auto& rx = link().RxBuf;
    // Busy is tested before the general check so that the operator gets the message that explains
    // it.
    if (rx[4] == kBusy)
        throw std::runtime_error("RS232. Устройство занято. Возможно, оно находится в режиме местного управления.");
    if (rx[4] != 0) throw std::runtime_error("Код принятой команды не соответствует коду посланной.");
    // The low byte comes first: 0x34 and 0x12 give 52 + 256 * 18 = 4660.
    return static_cast<std::uint16_t>(rx[2] + 256 * rx[3]);
}

// The other instruments of the family are not part of this system, so no code has a name here.
void TDevBase::DeviceTypeName(std::uint8_t, std::string& name) { name = "Неизвестное устройство"; }

void TDevBase::DetectDevice() {
    if (AskYesNo("В сети должно работать ТОЛЬКО ОДНО устройство. Это действительно так?") != platform::mrYes) return;
    showingFailure([this] {
        std::int32_t speed = 0;
        const std::uint16_t serial = Identify(speed);
        std::string typeName;
        // The receive buffer still holds the probe's reply, since Identify makes no exchange after
        // the one that succeeded.
        DeviceTypeName(link().RxBuf[1], typeName);
        ShowInfo("Обнаружено устройство:\nТип:  " + typeName + ".\nСерийный номер:  " + std::to_string(serial) +
                 ".\nСкорость передачи:  " + std::to_string(speed) + ".");
    });
    // Probing leaves the link at the last speed tried, so the device's own rate is put back here.
    // This stands outside showingFailure so that it also runs after a failure has been shown.
    link().SetBaudRate(BaudRate);
}

void TDevBase::StopProcess() {
    BeginCommand(254);
    // The second argument is the number of tries, the one TPerimeter passes as kTries.
    ExchangeRetry(254, 3);
}

void TDevBase::StopProcessDialog() {
    if (AskYesNo("Вы действительно хотите ПРЕРВАТЬ ход выполнения процесса?") != platform::mrYes) return;
    // Success is silent here; only a failure brings up a message.
    showingFailure([this] { StopProcess(); });
}

void TDevBase::Initialize() {
    BeginCommand(9);
    ExchangeRetry(9, 3);
}

// The last letter of the question is a Latin "o", as the operators have always seen it.
void TDevBase::InitializeDialog() {
    if (AskYesNo("Вы действительно хотите ИНИЦИАЛИЗИРОВАТЬ устройствo?") != platform::mrYes) return;
    showingFailure([this] {
        // An exception skips the line below, so the operator sees either the failure or the
        // success message, not both.
        Initialize();
        ShowInfo("Устройство инициализировано.");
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
    // Uses Exchange, which takes no number of tries, unlike the commands around it.
    Exchange(8);
}

bool TDevBase::Command40() {
    BeginCommand(40);
    ExchangeRetry(40, 3);
    // Reached only when the exchange returns, so a failure shows as an exception and not as false.
    return true;
}

void TDevBase::SendParamsDialog() {
    showingFailure([this] {
        SendParams();
        ShowInfo(kParamsSent);
    });
}

void TDevBase::SendParams2Dialog() {
    showingFailure([this] {
        SendParams2();
        ShowInfo(kParamsSent);
    });
}

void TDevBase::SendServiceParamsDialog() {
    // Stands before showingFailure because a refused password has already been reported; nothing
    // is sent then.
    if (!CheckServicePassword()) return;
    showingFailure([this] {
        SendServiceParams();
        ShowInfo(kParamsSent);
    });
}
