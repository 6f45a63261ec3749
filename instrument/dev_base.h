#pragma once
// TDevBase is an instrument that answers commands over the block protocol of RSBlock: it knows the
// instrument's identity, wraps every command in the command header, checks every reply against it
// and repeats failed exchanges. A concrete device (TPerimeter) overrides the operations it has;
// the others keep the base behaviour, which is how every device of the family starts.

#include "instrument/salted_password.h"
#include "platform/ini_file.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class TRS_Block;

// Command header, the first payload bytes of every command block and of its reply: device type
// (1 byte), serial number (2 bytes, low byte first), command code (1 byte; 0xFF in a reply means
// busy). The command's parameters, or the reply's data, follow. The offsets are those in TxBuf and
// RxBuf, where the block's length byte comes first.
namespace command_header {

inline constexpr std::size_t deviceType = 1;
inline constexpr std::size_t serialLow = 2;
inline constexpr std::size_t serialHigh = 3;
inline constexpr std::size_t commandCode = 4;
inline constexpr std::size_t data = 5;
inline constexpr std::size_t size = 4;  // payload bytes of the header
inline constexpr std::uint8_t busy = 0xFF;

// The serial number in the header of a block held in TxBuf or RxBuf.
inline std::uint16_t serialNumber(const std::array<std::uint8_t, 256>& block) {
    return static_cast<std::uint16_t>(block[serialLow] + 256 * block[serialHigh]);
}

}  // namespace command_header

class TDevBase {
public:
    TDevBase();
    virtual ~TDevBase() = default;
    TDevBase(const TDevBase&) = delete;
    TDevBase& operator=(const TDevBase&) = delete;

    std::int32_t BaudRate = 9600;  // the working speed, restored after identification
    std::string DevName;
    std::uint16_t SerialNum = 1;
    std::uint8_t LogicNum = 0;  // kept in the settings only
    std::uint8_t DevType = 0;
    std::uint8_t DevLogTypeNum = 0;  // kept in the settings only

    // Identity, password and identification.
    virtual void LoadIdentity(const platform::IniFile& ini, const std::string& section);
    virtual void SaveIdentity(platform::IniFile& ini, const std::string& section);
    virtual bool EditIdentity();
    virtual bool IdentityEditable();
    virtual bool EditIdentityIfAllowed();
    virtual bool ServiceAction();
    virtual bool GuardedServiceAction();
    // Probes 115200, 19200, 9600 and 4800 baud in turn and returns the serial number of the device
    // that answered; baudRate holds the speed tried last, and the link stays at it.
    virtual std::uint16_t Identify(std::int32_t& baudRate);
    virtual void DeviceTypeName(std::uint8_t code, std::string& name);
    virtual void DetectDevice();

    // The exchanges. Each sends the block RSBlock holds (BeginCommand and the parameters) and
    // returns only when a reply passed every check, with its data from RxBuf[command_header::data]
    // on; dataBytes is how many data bytes the caller reads there. Failures raise std::runtime_error
    // with the operator's text.
    virtual void BeginCommand(std::uint8_t command);
    virtual void Exchange(std::uint8_t command, std::size_t dataBytes = 0);
    virtual void ExchangeRetry(std::uint8_t command, std::uint8_t tries, std::size_t dataBytes = 0);
    // The limits are in tenths of a second.
    virtual void ExchangeUntil(std::uint8_t command, std::uint16_t limit, std::size_t dataBytes = 0);
    virtual void ExchangeWithProgress(std::uint8_t command, std::uint16_t limit, const std::string& caption,
                                      bool showStop, std::size_t dataBytes = 0);

    // Commands and their operator dialogs. The spare operations and dialogs are the places that
    // other devices of the family fill; here they do nothing or say the device has no such command.
    virtual void StopProcess();
    virtual void StopProcessDialog();
    virtual bool GetStatus();
    virtual std::string StatusText();
    virtual void SpareDialog1();
    virtual void SpareOperation1();
    virtual void Stimulus();
    virtual void StimulusDialog();
    virtual void StopStimulus();
    virtual void StopStimulusDialog();
    virtual void SendParams();
    virtual void SendParamsDialog();
    virtual void SendParams2();
    virtual void SendParams2Dialog();
    virtual void SendServiceParams();
    virtual void SendServiceParamsDialog();
    virtual void Command5();
    virtual void Command5Dialog();
    virtual void Command21();
    virtual void Command21Dialog();
    virtual void SpareOperation2();
    virtual void SpareDialog2();
    virtual void SpareOperation3();
    virtual void SpareDialog3();
    virtual void SpareOperation4();
    virtual void SpareOperation5();
    virtual void SpareDialog4();
    virtual void Initialize();
    virtual void InitializeDialog();
    virtual void Command8();
    virtual void Command8Dialog();
    virtual bool Command40();  // true, or raises
    virtual void Command40Dialog();

    void ShowNotSupported();
    // The password dialog; true only after OK with exactly the expected password, letter case included.
    bool AskPassword(const std::string& prompt, const SaltedPassword& expected);
    bool CheckServicePassword();
    // Sends the identification probe at that speed and receives the answer, without the reply checks.
    void ProbeAtBaud(std::int32_t baudRate);

protected:
    // Whose reply a header check expects: this device's, or any device's when identification
    // learns type and serial number from the reply.
    enum class Sender { thisDevice, anyDevice };

    static TRS_Block& link();  // RSBlock, which must exist
    // Raises "incomplete reply" when the reply in RxBuf carries fewer payload bytes.
    static void requireReplyPayload(std::size_t bytes);
    // Raises the operator's text when the header of the reply in RxBuf does not answer command. A
    // reply from another device is reported by its type first, a busy device as busy, and only then
    // a wrong command code.
    void checkReplyHeader(std::uint8_t command, Sender sender) const;

private:
    bool servicePasswordAccepted_ = false;
};
