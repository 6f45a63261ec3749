#include "instrument/rs_select.h"

#include <utility>

namespace {
RsDialogs& installed() {
    static RsDialogs dialogs;
    return dialogs;
}
}  // namespace

void setRsDialogs(RsDialogs dialogs) { installed() = std::move(dialogs); }

const RsDialogs& rsDialogs() { return installed(); }
