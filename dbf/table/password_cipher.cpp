// The table password cipher (password_cipher.h).
#include "dbf/table/password_cipher.h"

#include <cstring>

std::int32_t CryptBuffer(std::string_view password, const std::uint8_t* source, std::uint8_t* target, bool encipher,
                         std::int32_t count) {
    if (password.empty()) {
        if (source != target && count > 0) {
            std::memmove(target, source, static_cast<std::size_t>(count));
        }
        return 0;
    }
    const std::size_t keyLength = password.size();
    for (std::int32_t i = 0; i < count; ++i) {
        const auto position = static_cast<std::size_t>(i);
        const auto mask =
            static_cast<std::uint8_t>((position & 0xFF) | static_cast<std::uint8_t>(password[position % keyLength]));
        target[i] = static_cast<std::uint8_t>(source[i] ^ mask);
    }
    return encipher ? 1 : -1;
}

std::int32_t CipherBuffer(std::string_view password, const std::uint8_t* source, std::uint8_t* target, bool encipher,
                          std::int32_t count) {
    return CryptBuffer(password, source, target, encipher, count);
}
