// Implements canvas_text.h with the metrics of the painter's font.
#include "platform/ui/canvas_text.h"

#include <QFontMetrics>

#include <algorithm>

namespace platform::ui {

void drawTextTopLeft(QPainter& painter, int x, int y, const QString& text) {
    painter.drawText(x, y + QFontMetrics(painter.font()).ascent(), text);
}

int textWidth(const QPainter& painter, const QString& text) {
    return QFontMetrics(painter.font()).horizontalAdvance(text);
}

int textHeight(const QPainter& painter) { return QFontMetrics(painter.font()).height(); }

QFont fontOfHeight(int pixels) {
    QFont font;
    font.setPixelSize(std::max(1, pixels));  // Qt refuses a pixel size below 1
    return font;
}

}  // namespace platform::ui
