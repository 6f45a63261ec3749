#pragma once
// The instrument's texts for the operator: the failures the link and the device layer raise, what
// their message boxes say, and the service password prompt. Each is kept byte for byte as the
// operators have always seen it, odd letters included.

#include <cstdint>
#include <string>
#include <string_view>

namespace instrument_text {

// Failures of the link and of a device's reply, raised as std::runtime_error.
inline constexpr std::string_view firstByteTimeout =
    "RS232. Ошибка задержки приема первого байта. Проверьте правильность соединения PC и устройства.";
inline constexpr std::string_view interByteTimeout = "RS232. Ошибка задержки приема внутри блока.";
inline constexpr std::string_view checksumError = "RS232. Ошибка контрольной суммы.";
inline constexpr std::string_view incompleteReply = "RS232. Неполный ответ устройства.";
inline constexpr std::string_view wrongDeviceType = "Принятый тип устройства не соответствует посланному.";
inline constexpr std::string_view wrongSerialNumber = "Принятый серийный номер устройства не соответствует посланному.";
inline constexpr std::string_view deviceBusy =
    "RS232. Устройство занято. Возможно, оно находится в режиме местного управления.";
inline constexpr std::string_view wrongCommandCode = "Код принятой команды не соответствует коду посланной.";
inline constexpr std::string_view stoppedByOperator = "Процесс остановлен пользователем.";

// The serial port's message boxes. "COM" is written in Latin letters in the first, in Cyrillic ones
// in the second.
inline constexpr std::string_view noFreePort = "Нет свободного COM-порта!";
inline constexpr std::string_view portOpenFailed = "Ошибка при открытии СОМ-порта.";

// The device layer's message boxes and questions, and the service password prompt.
inline constexpr std::string_view commandNotSupported = "Устройство данного типа не откликается на эту команду.";
inline constexpr std::string_view servicePasswordPrompt = "Данная команда будет выполняться только после ввода пароля!";
inline constexpr std::string_view wrongPassword = "Неверный пароль!";
inline constexpr std::string_view onlyOneDeviceQuestion =
    "В сети должно работать ТОЛЬКО ОДНО устройство. Это действительно так?";
inline constexpr std::string_view unknownDeviceType = "Неизвестное устройство";
inline constexpr std::string_view stopProcessQuestion = "Вы действительно хотите ПРЕРВАТЬ ход выполнения процесса?";
// The last letter is a Latin "o", as the operators have always seen it.
inline constexpr std::string_view initializeQuestion = "Вы действительно хотите ИНИЦИАЛИЗИРОВАТЬ устройствo?";
inline constexpr std::string_view deviceInitialized = "Устройство инициализировано.";
inline constexpr std::string_view parametersSent = "Параметры переданы устройству";
inline constexpr std::string_view serialNumberOutOfRange = "Серийный номер должен лежать в пределах от 1 до 65535.";

// What device detection reports about the device that answered.
inline std::string deviceFound(const std::string& typeName, std::uint16_t serialNumber, std::int32_t baudRate) {
    return "Обнаружено устройство:\nТип:  " + typeName + ".\nСерийный номер:  " + std::to_string(serialNumber) +
           ".\nСкорость передачи:  " + std::to_string(baudRate) + ".";
}

}  // namespace instrument_text
