// Implements SaltedPassword (salted_password.h) with OpenSSL's PBKDF2, random bytes and
// constant-time comparison.

#include "instrument/salted_password.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <charconv>
#include <stdexcept>

namespace {

constexpr std::string_view schemeName = "pbkdf2-sha256";
// Applies to newly made hashes only. Each object carries its own count, so changing this leaves
// stored passwords valid.
constexpr std::uint32_t newHashIterations = 100000;
// Bounds a hand-edited count, so that a check can neither be made trivial nor take minutes.
constexpr std::uint32_t minIterations = 1000;
// Also keeps the count within int, to which derive converts it.
constexpr std::uint32_t maxIterations = 10000000;

template <std::size_t N>
std::string toHex(const std::array<std::uint8_t, N>& bytes) {
    static constexpr char hexDigits[] = "0123456789abcdef";
    std::string text;
    // Each byte gives exactly two digits, high half first and zeros kept: 0x0A becomes "0a".
    // fromHex relies on this fixed length.
    for (std::uint8_t b : bytes) {
        text += hexDigits[b >> 4];
        text += hexDigits[b & 0x0F];
    }
    return text;
}

template <std::size_t N>
bool fromHex(std::string_view text, std::array<std::uint8_t, N>& bytes) {
    // The exact length keeps every two-character step below inside the text.
    if (text.size() != 2 * N) return false;
    for (std::size_t i = 0; i < N; ++i) {
        const auto [end, error] = std::from_chars(text.data() + 2 * i, text.data() + 2 * i + 2, bytes[i], 16);
        // The end test is needed because from_chars stops quietly at the first bad character: "7g"
        // would otherwise pass as 7. On false, the bytes before the bad pair have already been
        // overwritten.
        if (error != std::errc() || end != text.data() + 2 * i + 2) return false;
    }
    return true;
}

// Splits off the text before the next '$'; false when there is none.
bool nextField(std::string_view& rest, std::string_view& field) {
    // From "a$b$c" the field becomes "a" and the rest "b$c". Without a '$' both arguments stay
    // unchanged. The views point into the caller's text, which must outlive them.
    const std::size_t dollar = rest.find('$');
    if (dollar == std::string_view::npos) return false;
    field = rest.substr(0, dollar);
    rest.remove_prefix(dollar + 1);
    return true;
}

}  // namespace

SaltedPassword::Hash SaltedPassword::derive(std::string_view password, std::uint32_t iterations, const Salt& salt) {
    Hash hash{};
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                          static_cast<int>(salt.size()), static_cast<int>(iterations), EVP_sha256(),
                          static_cast<int>(hash.size()), hash.data()) != 1)
        throw std::runtime_error("SaltedPassword: the password hash could not be computed");
    return hash;
}

SaltedPassword SaltedPassword::fromPassword(std::string_view password) {
    Salt salt{};
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1)
        throw std::runtime_error("SaltedPassword: no random salt could be had");
    return SaltedPassword(newHashIterations, salt, derive(password, newHashIterations, salt));
}

// The hash is random rather than derived from a password, so an entry would match only if its
// derived hash happened to equal these bytes. A check still runs the full iteration count.
SaltedPassword SaltedPassword::matchingNothing() {
    Salt salt{};
    Hash hash{};
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1 ||
        RAND_bytes(hash.data(), static_cast<int>(hash.size())) != 1)
        throw std::runtime_error("SaltedPassword: no random salt could be had");
    return SaltedPassword(newHashIterations, salt, hash);
}

std::optional<SaltedPassword> SaltedPassword::fromStoredForm(std::string_view stored) {
    std::string_view scheme, count, saltText;
    // The calls must run in this order, as each one shortens the stored text. After the third,
    // only the hash digits remain; a further '$' there makes fromHex refuse the text.
    if (!nextField(stored, scheme) || scheme != schemeName || !nextField(stored, count) || !nextField(stored, saltText))
        return std::nullopt;
    std::uint32_t iterations = 0;
    const auto [end, error] = std::from_chars(count.data(), count.data() + count.size(), iterations);
    // Refuses an empty count, one too large for 32 bits, and trailing characters, as in "1000x".
    if (error != std::errc() || end != count.data() + count.size() || iterations < minIterations ||
        iterations > maxIterations)
        return std::nullopt;
    Salt salt{};
    Hash hash{};
    if (!fromHex(saltText, salt) || !fromHex(stored, hash)) return std::nullopt;
    return SaltedPassword(iterations, salt, hash);
}

std::string SaltedPassword::storedForm() const {
    // The field order and separators must agree with fromStoredForm, or saved passwords can no
    // longer be read back.
    return std::string(schemeName) + "$" + std::to_string(iterations_) + "$" + toHex(salt_) + "$" + toHex(hash_);
}

bool SaltedPassword::matches(std::string_view entry) const {
    // Uses the salt and count kept with the hash; with any others even the right password would
    // give a different result.
    const Hash candidate = derive(entry, iterations_, salt_);
    // Compares all bytes whatever they hold, so the time taken does not show where the first
    // difference lies.
    return CRYPTO_memcmp(candidate.data(), hash_.data(), hash_.size()) == 0;
}
