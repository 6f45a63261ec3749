// The path preview. Rings stand at their eccentricity's share of 80 degrees, in proportion rather
// than projected as on the examination chart.
#include "trainer/path_preview.h"

#include <QPainter>

#include <array>
#include <cmath>
#include <numbers>

namespace {

// Draws the trainer's path preview. setPath stores the choice and requests a repaint, and
// paintEvent later passes the stored values with the widget's width to drawPathPreview. The grey
// field goes down first and the red path last, so the path stays visible where they overlap.
// Height is not consulted, so the whole field shows only if the widget is at least as high as it
// is wide.
constexpr std::array<int, 11> ringDegrees{5, 10, 15, 20, 25, 30, 40, 50, 60, 70, 80};
constexpr int diameters = 6;  // 0, 30, ..., 150 degrees

int nearest(double value) { return static_cast<int>(std::nearbyint(value)); }

double radians(double degrees) { return degrees * std::numbers::pi / 180; }

void drawCircle(QPainter& painter, int centre, double radius) {
    const int r = nearest(radius);
    painter.drawEllipse(QRect(QPoint(centre - r, centre - r), QPoint(centre + r, centre + r)));
}

// The diameter at that angle through the centre, the end at the angle drawn upward.
void drawDiameter(QPainter& painter, int centre, double radius, double degrees) {
    const double x = std::cos(radians(degrees)) * radius;
    const double y = std::sin(radians(degrees)) * radius;
    painter.drawLine(QPoint(nearest(centre + x), nearest(centre - y)),
                     QPoint(nearest(centre - x), nearest(centre + y)));
}

}  // namespace

void drawPathPreview(QPainter& painter, int side, std::uint8_t program, std::uint8_t size, std::uint8_t position) {
    const int c = side / 2;
    // Keeps the outermost ring off the edge: a side of 161 gives c = 80 and a radius of 79 for 80
    // degrees.
    const double field = c - 1;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(128, 128, 128), 1));
    for (int degrees : ringDegrees) drawCircle(painter, c, degrees * field / 80);
    for (int d = 0; d < diameters; ++d) drawDiameter(painter, c, field, d * 30);

    painter.setPen(QPen(QColor(255, 0, 0), 2));
    // size counts from 1 and must stay within 1 to 11, as the index is unchecked. Size 5 picks 25
    // degrees, so r is 25/80 of field.
    const double r = ringDegrees[size - 1] * field / 80;
    const double angle = position * 30;
    switch (program) {
        case 0: drawDiameter(painter, c, r, angle); break;
        // Outward and inward movement cover the same line, so both programs look alike here.
        case 1:
        case 2: {
            const double x = std::cos(radians(angle)) * r;
            const double y = std::sin(radians(angle)) * r;
            painter.drawLine(QPoint(nearest(c + x), nearest(c - y)), QPoint(c, c));
            break;
        }
        case 3:
        case 4:
        case 5: drawCircle(painter, c, r); break;
        default:
            // Six full diameters cover all twelve directions.
            for (int d = 0; d < diameters; ++d) drawDiameter(painter, c, r, d * 30);
            break;
    }
}

TPathPreview::TPathPreview(QWidget* parent) : QWidget(parent) {}

void TPathPreview::setPath(std::uint8_t program, std::uint8_t size, std::uint8_t position) {
    program_ = program;
    size_ = size;
    position_ = position;
    update();
}

void TPathPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawPathPreview(painter, width(), program_, size_, position_);
}
