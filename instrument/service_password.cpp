#include "instrument/service_password.h"

#include <optional>

namespace {

constexpr const char* kSection = "Service";
constexpr const char* kKey = "Password";
constexpr const char* kDefault = "ZUL";

std::optional<SaltedPassword>& configured() {
    static std::optional<SaltedPassword> password;
    return password;
}

}  // namespace

const SaltedPassword& ServicePassword() {
    if (!configured()) configured() = SaltedPassword::fromPassword(kDefault);
    return *configured();
}

void LoadServicePassword(const platform::IniFile& ini) {
    const std::string stored = ini.readString(kSection, kKey, "");
    if (stored.empty()) {
        configured() = SaltedPassword::fromPassword(kDefault);
        return;
    }
    std::optional<SaltedPassword> password = SaltedPassword::fromStoredForm(stored);
    configured() = password ? *password : SaltedPassword::matchingNothing();
}
