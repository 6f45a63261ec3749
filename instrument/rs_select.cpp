/*
 * Keeps the one installed set of dialogs and hands out a reference to it.
 */
#include "instrument/rs_select.h"

#include <utility>

namespace {
RsDialogs installed;
}  // namespace

void setRsDialogs(RsDialogs dialogs) { installed = std::move(dialogs); }

const RsDialogs& rsDialogs() { return installed; }
