// The program pictograms, drawn antialiased on white at the size asked for.
#include "trainer/pictograms.h"

#include "trainer/training_program.h"

#include <QPainter>
#include <QPolygonF>

#include <cmath>
#include <numbers>

namespace {

const QColor fieldColour(128, 128, 128);
const QColor pathColour(255, 0, 0);

// A filled arrowhead with its tip at tip, pointing along the angle (radians, screen y downward).
void arrowhead(QPainter& painter, QPointF tip, double angle, double length) {
    const double spread = std::numbers::pi / 7;
    const QPointF left = tip - length * QPointF(std::cos(angle - spread), std::sin(angle - spread));
    const QPointF right = tip - length * QPointF(std::cos(angle + spread), std::sin(angle + spread));
    painter.setBrush(pathColour);
    painter.drawPolygon(QPolygonF({tip, left, right}));
    painter.setBrush(Qt::NoBrush);
}

// The circle path as an arc open on the right, from 30 to 330 degrees anticlockwise, with an
// arrowhead where the movement ends: at 330 degrees anticlockwise, at 30 degrees clockwise.
void circlePath(QPainter& painter, QPointF centre, double radius, bool anticlockwise, bool clockwise, double head) {
    constexpr double openFrom = 30;
    constexpr double openTo = 330;
    painter.drawArc(QRectF(centre - QPointF(radius, radius), centre + QPointF(radius, radius)), int(openFrom * 16),
                    int((openTo - openFrom) * 16));
    auto at = [&](double degrees) {
        const double a = degrees * std::numbers::pi / 180;
        return centre + radius * QPointF(std::cos(a), -std::sin(a));
    };
    // The screen direction of anticlockwise movement at that angle.
    auto anticlockwiseAt = [](double degrees) {
        const double a = degrees * std::numbers::pi / 180;
        return std::atan2(-std::cos(a), -std::sin(a));
    };
    if (anticlockwise) arrowhead(painter, at(openTo), anticlockwiseAt(openTo), head);
    if (clockwise) arrowhead(painter, at(openFrom), anticlockwiseAt(openFrom) + std::numbers::pi, head);
}

}  // namespace

QPixmap programPictogram(std::uint8_t program, int side) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);

    const QPointF centre(side / 2.0, side / 2.0);
    const double field = side / 2.0 - 1.5;
    const double radius = field * 0.8;
    const double head = side / 4.0;
    painter.setPen(QPen(fieldColour, 1));
    painter.drawEllipse(centre, field, field);

    painter.setPen(QPen(pathColour, 1.5));
    const QPointF right = centre + QPointF(radius, 0);
    const QPointF left = centre - QPointF(radius, 0);
    switch (program) {
        case 0:  // out and back on both sides of the centre
            painter.drawLine(left, right);
            arrowhead(painter, right, 0, head);
            arrowhead(painter, left, std::numbers::pi, head);
            break;
        case 1:  // outward from the centre
            painter.drawLine(centre, right);
            arrowhead(painter, right, 0, head);
            break;
        case 2:  // inward to the centre
            painter.drawLine(right, centre);
            arrowhead(painter, centre, std::numbers::pi, head);
            break;
        case 3: circlePath(painter, centre, radius, true, false, head); break;
        case 4: circlePath(painter, centre, radius, false, true, head); break;
        case 5: circlePath(painter, centre, radius, true, true, head); break;
        default:  // a star of all directions
            for (int d = 0; d < 6; ++d) {
                const double a = d * std::numbers::pi / 6;
                const QPointF end = radius * QPointF(std::cos(a), std::sin(a));
                painter.drawLine(centre - end, centre + end);
            }
            break;
    }
    return pixmap;
}

QPixmap programIcon() { return programPictogram(programCount - 1, 32); }
