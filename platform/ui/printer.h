#pragma once
// The printer that the protocol page is printed on.

#include <QPrinter>

#include <memory>

namespace platform::ui {

// The printer for one document, in portrait orientation: a PDF file when the environment variable
// VARNEX_PRINT_PDF names one (tests, machines without a printer), else the system's default
// printer; nothing when there is neither.
std::unique_ptr<QPrinter> defaultPrinter();

}  // namespace platform::ui
