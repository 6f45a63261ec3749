#pragma once
// The service password that guards the service operations of the device layer: "ZUL" unless the
// settings file holds another one, as a salted hash (SaltedPassword's stored form), under the key
// "Password" of section "Service".

#include "instrument/salted_password.h"
#include "platform/ini_file.h"

const SaltedPassword& ServicePassword();

// Reads the setting at start-up. A value that is not a stored hash (a password typed into the file
// in the clear, say) matches no entry, so it locks the service operations instead of opening them.
void LoadServicePassword(const platform::IniFile& ini);
