// Implements printer.h with QPrinterInfo.
#include "platform/ui/printer.h"

#include <QPrinterInfo>

#include <cstdlib>

namespace platform::ui {

std::unique_ptr<QPrinter> defaultPrinter() {
    std::unique_ptr<QPrinter> printer;
    if (const char* pdf = std::getenv("VARNEX_PRINT_PDF"); pdf && *pdf) {
        printer = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(QString::fromLocal8Bit(pdf));
    } else {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (info.isNull()) return nullptr;
        printer = std::make_unique<QPrinter>(info, QPrinter::ScreenResolution);
    }
    printer->setPageOrientation(QPageLayout::Portrait);
    return printer;
}

}  // namespace platform::ui
