// Implements service_password.h: the default password, or the hash the settings file holds.

#include "instrument/service_password.h"

#include <optional>

namespace {

constexpr const char* settingsSection = "Service";
constexpr const char* passwordKey = "Password";
constexpr const char* defaultPassword = "ZUL";

// Hashed on first use, so that a program that never asks pays nothing.
std::optional<SaltedPassword> configured;

}  // namespace

const SaltedPassword& ServicePassword() {
    if (!configured) configured = SaltedPassword::fromPassword(defaultPassword);
    return *configured;
}

void LoadServicePassword(const platform::IniFile& ini) {
    const std::string stored = ini.readString(settingsSection, passwordKey, "");
    if (stored.empty()) {
        configured.reset();
        return;
    }
    std::optional<SaltedPassword> password = SaltedPassword::fromStoredForm(stored);
    configured = password ? *password : SaltedPassword::matchingNothing();
}
