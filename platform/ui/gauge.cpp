// Implements gauge.h; the percentage is drawn with XOR, so that it reads on the filled part and on
// the empty part alike.
#include "platform/ui/gauge.h"

#include <QPainter>

#include <algorithm>

namespace platform::ui {

Gauge::Gauge(QWidget* parent) : QWidget(parent) { setMinimumSize(100, 20); }

void Gauge::setProgress(int value) {
    progress_ = std::clamp(value, 0, 100);
    update();
}

void Gauge::setForeColor(const QColor& color) {
    foreColor_ = color;
    update();
}

void Gauge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // An outline drawn with a one-pixel pen reaches one pixel beyond its rectangle at the right
    // and bottom, so the frame is shrunk to stay visible.
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    painter.fillRect(frame, Qt::white);
    // Multiplies before dividing to keep the precision: a width of 199 at 50 gives 9950 / 100 = 99
    // pixels.
    painter.fillRect(QRect(frame.left(), frame.top(), frame.width() * progress_ / 100, frame.height()), foreColor_);
    painter.setPen(Qt::black);
    painter.drawRect(frame);
    // XOR with white inverts what lies beneath, so the percentage shows black on the white part
    // and in the inverse colour on the filled part.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(Qt::white);
    painter.drawText(frame, Qt::AlignCenter, QString::number(progress_) + "%");
}

}  // namespace platform::ui
