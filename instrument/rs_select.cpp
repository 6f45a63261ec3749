// Holds the port dialogs that the window layer or a test installed (rs_select.h).

#include "instrument/rs_select.h"

#include <utility>

namespace {
RsDialogs installed;
}  // namespace

void setRsDialogs(RsDialogs dialogs) { installed = std::move(dialogs); }

const RsDialogs& rsDialogs() { return installed; }
