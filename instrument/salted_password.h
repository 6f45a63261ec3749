#pragma once
// A password held only as a salted hash (PBKDF2 with HMAC-SHA-256), so it is never kept or stored
// in the clear, and checked in constant time.
//
// Stored form: "pbkdf2-sha256$<iterations>$<salt, 32 hex digits>$<hash, 64 hex digits>".

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class SaltedPassword {
public:
    // Hashes the password with a fresh random salt.
    static SaltedPassword fromPassword(std::string_view password);
    // Nothing when the text is not a stored form.
    static std::optional<SaltedPassword> fromStoredForm(std::string_view stored);
    // A random hash that no entry is known to match: what a broken setting locks a door with.
    static SaltedPassword matchingNothing();

    std::string storedForm() const;

    // Letter case counts. The time taken does not depend on how much of the entry is right.
    bool matches(std::string_view entry) const;

private:
    using Salt = std::array<std::uint8_t, 16>;
    using Hash = std::array<std::uint8_t, 32>;

    SaltedPassword(std::uint32_t iterations, const Salt& salt, const Hash& hash)
        : iterations_(iterations), salt_(salt), hash_(hash) {}
    static Hash derive(std::string_view password, std::uint32_t iterations, const Salt& salt);

    std::uint32_t iterations_;
    Salt salt_;
    Hash hash_;
};
