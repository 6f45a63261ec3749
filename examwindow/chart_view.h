#pragma once
// ChartView, the paint box of the field chart: shows the chart's image, keeps the chart at its own
// size, and reports mouse presses in chart pixels.

#include "examwindow/field_chart.h"

#include <QWidget>

#include <functional>

class ChartView : public QWidget {
    Q_OBJECT
public:
    using MouseDown = std::function<void(Qt::MouseButton button, int x, int y)>;

    ChartView(FieldChart& chart, MouseDown onMouseDown, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    FieldChart& chart_;
    MouseDown onMouseDown_;
};
