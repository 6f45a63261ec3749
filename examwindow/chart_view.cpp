// The chart's paint box: it shows the image the chart has drawn and passes mouse presses on.
#include "examwindow/chart_view.h"

#include <QMouseEvent>
#include <QPainter>

ChartView::ChartView(FieldChart& chart, MouseDown onMouseDown, QWidget* parent)
    : QWidget(parent), FChart(chart), FOnMouseDown(std::move(onMouseDown)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ChartView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, FChart.image());
}

void ChartView::resizeEvent(QResizeEvent*) {
    FChart.setSize(size());
}

void ChartView::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    FOnMouseDown(event->button(), pos.x(), pos.y());
}
