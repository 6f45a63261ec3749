#pragma once
// FieldChart, the chart of the visual field in an examination window: where every stimulus point
// lies on the 80- and 30-degree charts, the drawing into an image that the window shows and the
// protocol page copies, and the pick of the point nearest to a click.

#include "instrument/perimtr.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class QPainter;

class FieldChart {
public:
    // One cell of the stimulus point grid, rows 1..30 and columns 1..11.
    struct Cell {
        std::uint8_t row = 1;
        std::uint8_t col = 1;
        bool operator==(const Cell&) const = default;
    };

    // What the chart shows of its window's state.
    class Source {
    public:
        virtual ~Source() = default;
        virtual bool scaleFlag() const = 0;  // true: 80-degree chart
        virtual bool leftEye() const = 0;
        // The label of a measured cell, nothing for a cell without a result.
        virtual std::optional<int> cellResult(int row, int col) const = 0;
    };

    // Indexed [row][column] from 1, as the grid is; index 0 stays unused.
    using PointGrid = std::array<std::array<QPoint, 12>, 31>;

    // markerDigits sizes the point marker: "000" for reaction times, "00" for frequencies.
    FieldChart(const Source& source, QString markerDigits);

    // The stimulus point geometry of the perimeter; until it is set the chart stays empty.
    void setPoints(const PointTable* points) { points_ = points; }

    // The chart's size in pixels (the paint box); the picture is redrawn at the new size.
    void setSize(QSize size);
    QSize size() const { return image_.size(); }
    const QImage& image() const { return image_; }

    // Redraws the whole chart: frame, grid and every result; the current-point marker is not part.
    void PBPaint();
    void CalcPointPositions();
    void DrawChartFrame();
    void DrawChartGrid();
    void DrawCurrentPointMarker(bool on);
    void DrawPointResult(int row, int col);
    void DrawAllResults();
    // True when the point nearest to (x, y) has a light; FClickedPoint then holds it.
    bool FindNearestPoint(int x, int y);

    // A text of the frame or the grid with the box and the colour it was drawn in.
    struct Label {
        QString text;
        QRect box;
        QColor colour;
    };
    // The frame's and the grid's texts as last drawn.
    const std::vector<Label>& labels() const { return labels_; }

    PointGrid FPointXY80{};
    PointGrid FPointXY30{};
    PointGrid FLabelXY80{};
    std::array<QPoint, 49> FBoundaryXY{};  // 1..24 the left eye, 25..48 the right eye
    int FMarkerRX = 0;
    int FMarkerRY = 0;
    Cell FCurPoint;
    Cell FPrevPoint;
    Cell FClickedPoint;

private:
    void drawLabel(QPainter& p, int x, int y, const QString& text);
    // Where a cell is drawn on the current scale; nothing when that scale has no place for it.
    std::optional<QPoint> drawPosition(const Cell& cell) const;

    const Source& source_;
    const PointTable* points_ = nullptr;
    QString markerDigits_;
    QImage image_;
    std::vector<Label> labels_;
};
