// Holds the device layer's dialogs that the window layer or a test installed (dev_dialogs.h).

#include "instrument/dev_dialogs.h"

#include <utility>

namespace {
DevDialogs installed;
}  // namespace

void setDevDialogs(DevDialogs dialogs) { installed = std::move(dialogs); }

const DevDialogs& devDialogs() { return installed; }
