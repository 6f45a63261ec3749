// Implements design_scale.h: both fonts measured as the average advance of the 52 Latin letters.
#include "platform/ui/design_scale.h"

#include <QApplication>
#include <QFontMetricsF>

#include <cmath>

namespace platform::ui {

namespace {
// The designed font's letters average six pixels at 96 dots per inch.
constexpr double designedLetterWidth = 6.0;
}  // namespace

double designScale() {
    const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    return QFontMetricsF(QApplication::font()).horizontalAdvance(letters) / letters.size() / designedLetterWidth;
}

int scaledDesign(int pixels) { return static_cast<int>(std::lround(pixels * designScale())); }

QSize scaledDesign(QSize size) { return {scaledDesign(size.width()), scaledDesign(size.height())}; }

}  // namespace platform::ui
