// The field chart's geometry and drawing. A point lies at 0.93 of the chart's radius times the sine of
// its eccentricity; the 30-degree chart enlarges that so that 32.5 degrees reaches the same circle.
#include "examwindow/field_chart.h"

#include "platform/ui/canvas_text.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>
#include <numbers>

namespace {

using platform::ui::drawTextTopLeft;
using platform::ui::fontOfHeight;
using platform::ui::textHeight;
using platform::ui::textWidth;

// Also the colour recorded for the grid's labels: drawLabel stores the pen in use, and
// DrawChartGrid draws them with a pen of this colour.
const QColor silver(192, 192, 192);

double rad(double degrees) { return degrees * std::numbers::pi / 180.0; }

// Halves go to the even neighbour, as everywhere in the chart.
int rounded(double v) { return static_cast<int>(std::nearbyint(v)); }

// The class library's ellipse covers the box from (x1, y1) up to, not including, (x2, y2).
void drawEllipseBox(QPainter& p, int x1, int y1, int x2, int y2) {
    p.drawEllipse(QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1)));
}

// Projects a point onto the square image whose centre is (r, r). The meridian is negated because
// screen y grows downwards, so 90 degrees lies above the centre. For r = 500 and k = 465, meridian
// 90 and eccentricity 30 give an offset of 232 pixels, the point (500, 268).
QPoint polarToScreen(int r, double k, double meridian, double eccentricity) {
    return {r + rounded(k * std::sin(rad(eccentricity)) * std::cos(rad(meridian))),
            r + rounded(k * std::sin(rad(eccentricity)) * std::sin(rad(-meridian)))};
}

// Rows 1, 2, 12, 13, 14 and 24 of the 70-degree column carry their label 3 degrees further on,
// where it does not collide with the axis lines.
bool labelShifted(int row, int col) {
    return col == 10 && (row == 1 || row == 2 || row == 12 || row == 13 || row == 14 || row == 24);
}

}  // namespace

// The source is kept by reference, so it must outlive the chart. The image stays null until the
// first setSize.
FieldChart::FieldChart(const Source& source, QString markerDigits)
    : source_(source), markerDigits_(std::move(markerDigits)) {}

void FieldChart::setSize(QSize size) {
    // A null image has size 0 x 0, so without the second test a first call with an empty size
    // would return here and leave no image. With it, that call goes on and makes a 1 x 1 image.
    if (size == image_.size() && !image_.isNull()) return;
    image_ = QImage(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    PBPaint();
}

// The marker radii and the point positions depend on the image size, so both are worked out before
// anything is drawn. The grid comes after the frame, whose filled disk would cover it, and the
// results come last, on top of the lines.
void FieldChart::PBPaint() {
    if (image_.isNull()) return;  // not laid out yet
    image_.fill(Qt::white);
    // The frame and the grid append their texts, so an old list would otherwise grow with every
    // repaint.
    labels_.clear();
    if (!points_) return;
    QPainter p(&image_);
    p.setFont(fontOfHeight(image_.height() / 100));
    QFontMetrics fm(p.font());
    // Radii, not diameters: the ellipse is 1.3 times as wide and as high as the widest label,
    // which leaves a rim around the digits.
    FMarkerRX = rounded(fm.horizontalAdvance(markerDigits_) * 0.65);
    FMarkerRY = rounded(fm.height() * 0.65);
    // Each drawing method opens its own painter on image_, and Qt allows only one active painter
    // per image, so this one must end first.
    p.end();
    CalcPointPositions();
    DrawChartFrame();
    DrawChartGrid();
    DrawAllResults();
}

// Needs the points to be set; PBPaint checks that before it calls. At r = 500, k is 465 and k30
// about 865, so a point at 30 degrees lies about 232 pixels from the centre on the large scale and
// 433 on the small one.
void FieldChart::CalcPointPositions() {
    const int r = image_.width() / 2;
    const double k = 0.93 * r;
    const double k30 = k / std::sin(rad(32.5));
    for (int row = 1; row <= 30; ++row) {
        for (int col = 1; col <= 11; ++col) {
            const StimulusPoint& pt = (*points_)[row - 1][col - 1];
            FPointXY80[row][col] = polarToScreen(r, k, pt.meridian, pt.eccentricity);
            FLabelXY80[row][col] =
                labelShifted(row, col) ? polarToScreen(r, k, pt.meridian + 3, pt.eccentricity) : FPointXY80[row][col];
            // Columns 7 to 11 have no place on the 30-degree chart. Their entries stay at (0, 0),
            // so readers of this grid must stop at column 6, as drawPosition and FindNearestPoint
            // do.
            if (col <= 6) FPointXY30[row][col] = polarToScreen(r, k30, pt.meridian, pt.eccentricity);
        }
    }
    // One boundary point every 15 degrees, the left eye in 1..24 and the right eye in 25..48. The
    // sine is added to y here, so entry 7, at 90 degrees, lies below the centre, while
    // polarToScreen puts meridian 90 above it.
    for (int i = 1; i <= 24; ++i) {
        const double a = rad((i - 1) * 15.0);
        const double left = rad(NormalBoundary.left[i - 1]);
        const double right = rad(NormalBoundary.right[i - 1]);
        FBoundaryXY[i] = {r + rounded(k * std::sin(left) * std::cos(a)), r + rounded(k * std::sin(left) * std::sin(a))};
        FBoundaryXY[24 + i] = {r + rounded(k * std::sin(right) * std::cos(a)),
                               r + rounded(k * std::sin(right) * std::sin(a))};
    }
}

void FieldChart::DrawChartFrame() {
    const int w = image_.width();
    const int h = image_.height();
    const int r = w / 2;
    QPainter p(&image_);
    p.setBrush(Qt::NoBrush);
    p.setPen(Qt::black);

    QFont font = fontOfHeight(h / 70);
    font.setItalic(true);
    p.setFont(font);
    const QString maker = QStringLiteral("Varnex-300");
    drawLabel(p, w - textWidth(p, maker) - 2, h - textHeight(p) - 2, maker);

    p.setFont(fontOfHeight(h / 40));
    const QString scaleWord = QStringLiteral("Масштаб");
    const QString scaleText = source_.scaleFlag() ? QStringLiteral("80°") : QStringLiteral("30°");
    const int y2 = textHeight(p) + 10;
    const QFont scaleFont = p.font();
    // The eye's sign and the scale text swap sides with the eye. The scale's font is saved because
    // the sign is drawn in a larger one, and y2 was measured with the smaller.
    if (source_.leftEye()) {
        drawLabel(p, w - textWidth(p, scaleWord) - 10, 10, scaleWord);
        p.setFont(fontOfHeight(h / 20));
        drawLabel(p, 10, 10, QStringLiteral("OS"));
        p.setFont(scaleFont);
        drawLabel(p, w - textWidth(p, scaleText) - 10, y2, scaleText);
    } else {
        drawLabel(p, 10, 10, scaleWord);
        p.setFont(fontOfHeight(h / 20));
        drawLabel(p, w - textWidth(p, QStringLiteral("OD")) - 10, 10, QStringLiteral("OD"));
        p.setFont(scaleFont);
        drawLabel(p, 10, y2, scaleText);
    }

    p.setPen(QPen(Qt::black, 2));
    p.setBrush(Qt::white);
    const int disk = static_cast<int>(0.93 * r) + 2;
    drawEllipseBox(p, r - disk, r - disk, r + disk, r + disk);

    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    p.setFont(fontOfHeight(h / 60));
    // The labels sit at 0.97 of the radius, outside the disk. The negative angle makes them run
    // anticlockwise: i = 6 puts "90" at the top.
    for (int i = 0; i < 24; ++i) {
        const QString label = QString::number(i * 15);
        const int x = r + rounded(0.97 * r * std::cos(rad(-i * 15.0)));
        const int y = r + rounded(0.97 * r * std::sin(rad(-i * 15.0)));
        drawLabel(p, x - textWidth(p, label) / 2, y - textHeight(p) / 2, label);
    }
}

void FieldChart::DrawChartGrid() {
    const int r = image_.width() / 2;
    const double k = 0.93 * r;
    const bool scale80 = source_.scaleFlag();
    QPainter p(&image_);
    p.setBrush(Qt::NoBrush);
    p.setFont(fontOfHeight(image_.height() / 60));

    // Twelve full diameters make the 24 meridians; i = 0 and i = 6 are the horizontal and vertical
    // axes, drawn thicker.
    for (int i = 0; i < 12; ++i) {
        const int dx = rounded(k * std::cos(rad(-i * 15.0)));
        const int dy = rounded(k * std::sin(rad(-i * 15.0)));
        p.setPen(QPen(silver, (i == 0 || i == 6) ? 2 : 1));
        p.drawLine(r + dx, r + dy, r - dx, r - dy);
    }

    // Must match the factors in CalcPointPositions, or the circles would no longer pass where
    // points of their eccentricity lie.
    const double circleK = scale80 ? k : k / std::sin(rad(32.5));
    const int circles = scale80 ? 8 : 3;
    for (int i = 1; i <= circles; ++i) {
        const int cr = static_cast<int>(circleK * std::sin(rad(i * 10.0)));
        p.setPen(QPen(silver, i == 3 ? 2 : 1));
        drawEllipseBox(p, r - cr, r - cr, r + cr, r + cr);
        const QString label = QString::number(i * 10);
        const int x = r - textWidth(p, label) / 2;
        if (scale80 && i == circles)
            // Between the outermost circle and the disk's edge a label has no room: it stands just
            // inside the circle, beside the label of the circle within.
            drawLabel(p, x + textWidth(p, label) + textWidth(p, QStringLiteral("0")) / 2, r - cr + 1, label);
        else
            drawLabel(p, x, r - cr - textHeight(p), label);
    }

    const bool left = source_.leftEye();
    const PointGrid& grid = scale80 ? FPointXY80 : FPointXY30;
    p.setPen(QPen(silver, 3));
    if (scale80) {
        const int first = left ? 1 : 25;
        QPolygon boundary;
        // Starting from the eye's last point closes the outline: the polyline runs 24, 1, 2 and on
        // to 24 for the left eye.
        boundary << FBoundaryXY[first + 23];
        for (int i = 0; i < 24; ++i) boundary << FBoundaryXY[first + i];
        p.drawPolyline(boundary);
    }
    // The ellipse's box takes its left, top, right and bottom from four grid points, so it follows
    // the scale and the image size. They lie in columns 1 to 3, which both grids fill.
    if (left) {
        drawEllipseBox(p, grid[28][3].x(), grid[12][3].y(), grid[30][1].x(), grid[14][3].y());
    } else {
        drawEllipseBox(p, grid[27][1].x(), grid[2][3].y(), grid[25][3].x(), grid[24][3].y());
    }
}

// Records the current pen colour and measures with the current font, so both must be set before
// the call. Results are drawn without it and do not appear in labels().
void FieldChart::drawLabel(QPainter& p, int x, int y, const QString& text) {
    drawTextTopLeft(p, x, y, text);
    labels_.push_back({text, QRect(x, y, textWidth(p, text), textHeight(p)), p.pen().color()});
}

std::optional<QPoint> FieldChart::drawPosition(const Cell& cell) const {
    if (source_.scaleFlag()) return FLabelXY80[cell.row][cell.col];
    if (cell.col > 6) return std::nullopt;
    return FPointXY30[cell.row][cell.col];
}

// Switching on remembers the cell in FPrevPoint, and switching off works on that cell, so
// FCurPoint may move on in between. Off paints a white ellipse; it does not bring back the grid
// lines or result beneath.
void FieldChart::DrawCurrentPointMarker(bool on) {
    const QColor colour = on ? Qt::red : Qt::white;
    const Cell place = on ? FCurPoint : FPrevPoint;
    if (on) FPrevPoint = FCurPoint;
    const auto pos = drawPosition(place);
    if (!pos) return;
    QPainter p(&image_);
    p.setPen(QPen(colour, 1));
    p.setBrush(colour);
    drawEllipseBox(p, pos->x() - FMarkerRX, pos->y() - FMarkerRY, pos->x() + FMarkerRX, pos->y() + FMarkerRY);
}

void FieldChart::DrawPointResult(int row, int col) {
    const auto value = source_.cellResult(row, col);
    if (!value) return;
    const auto pos = drawPosition(Cell{static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(col)});
    if (!pos) return;
    QPainter p(&image_);
    p.setPen(QPen(Qt::red, 1));
    p.setBrush(Qt::white);
    drawEllipseBox(p, pos->x() - FMarkerRX, pos->y() - FMarkerRY, pos->x() + FMarkerRX, pos->y() + FMarkerRY);
    p.setBrush(Qt::NoBrush);
    p.setPen(Qt::black);
    // The same font height as in PBPaint, where the marker was sized to hold these digits.
    p.setFont(fontOfHeight(image_.height() / 100));
    const QString label = QString::number(*value);
    drawTextTopLeft(p, pos->x() - textWidth(p, label) / 2, pos->y() - textHeight(p) / 2, label);
}

void FieldChart::DrawAllResults() {
    for (int row = 1; row <= 30; ++row)
        for (int col = 1; col <= 11; ++col) DrawPointResult(row, col);
}

// Compares squared distances over the cells of the current scale, without a distance limit, so a
// click anywhere picks some cell; on a tie the lower row, then the lower column wins. It measures
// to the true points, not to the shifted label places.
bool FieldChart::FindNearestPoint(int x, int y) {
    const bool scale80 = source_.scaleFlag();
    const int rows = scale80 ? 24 : 30;
    const int cols = scale80 ? 11 : 6;
    const PointGrid& grid = scale80 ? FPointXY80 : FPointXY30;
    long double best = 1e20L;
    Cell found;
    for (int row = 1; row <= rows; ++row) {
        for (int col = 1; col <= cols; ++col) {
            const long double dx = static_cast<long double>(grid[row][col].x()) - x;
            const long double dy = static_cast<long double>(grid[row][col].y()) - y;
            const long double d = dx * dx + dy * dy;
            if (d < best) {
                best = d;
                found = {static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(col)};
            }
        }
    }
    // The light is checked only for the winner: a nearest point without one gives false, not the
    // next nearest, and FClickedPoint keeps its old value.
    if (LedMap[found.row - 1][found.col - 1] == noLight) return false;
    FClickedPoint = found;
    return true;
}
