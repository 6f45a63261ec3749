#pragma once
// The error codes of the original platform's file services, which the engine's messages are keyed
// by, for the errno values of the POSIX calls that stand in for those services.

#include <cstdint>
#include <string>

namespace platform {

namespace file_error {
inline constexpr std::int32_t none = 0;
inline constexpr std::int32_t fileNotFound = 2;
inline constexpr std::int32_t pathNotFound = 3;
inline constexpr std::int32_t tooManyOpenFiles = 4;
inline constexpr std::int32_t accessDenied = 5;
inline constexpr std::int32_t invalidHandle = 6;
inline constexpr std::int32_t notEnoughMemory = 8;
inline constexpr std::int32_t invalidAccessCode = 12;
inline constexpr std::int32_t notSameDevice = 17;
inline constexpr std::int32_t writeProtect = 19;
inline constexpr std::int32_t generalFailure = 31;
inline constexpr std::int32_t shareViolation = 32;
inline constexpr std::int32_t lockViolation = 33;
inline constexpr std::int32_t invalidParameter = 87;
inline constexpr std::int32_t diskFull = 112;
inline constexpr std::int32_t directoryNotEmpty = 145;
inline constexpr std::int32_t notLocked = 158;
inline constexpr std::int32_t alreadyExists = 183;
inline constexpr std::int32_t nameTooLong = 206;
inline constexpr std::int32_t shortRead = 221;  // set by the engine's file layer, not by a service
inline constexpr std::int32_t fileTooLarge = 223;
inline constexpr std::int32_t ioDevice = 1117;
}  // namespace file_error

// The code for an errno value of an open, read, write, seek, sync, truncate or rename.
std::int32_t fileErrorCode(int err);

// As fileErrorCode, except that a missing file whose folder is missing too gives pathNotFound.
std::int32_t pathErrorCode(int err, const std::string& path);

}  // namespace platform
