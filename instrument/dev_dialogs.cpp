/*
 * Keeps one program-wide set of dialogs; installing another replaces it whole.
 */
#include "instrument/dev_dialogs.h"

#include <utility>

namespace {
DevDialogs installed;
}  // namespace

void setDevDialogs(DevDialogs dialogs) { installed = std::move(dialogs); }

const DevDialogs& devDialogs() { return installed; }
