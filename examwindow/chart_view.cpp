// The chart's paint box: it shows the image the chart has drawn and passes mouse presses on.
#include "examwindow/chart_view.h"

#include <QMouseEvent>
#include <QPainter>

ChartView::ChartView(FieldChart& chart, MouseDown onMouseDown, QWidget* parent)
    : QWidget(parent), chart_(chart), onMouseDown_(std::move(onMouseDown)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ChartView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, chart_.image());
}

void ChartView::resizeEvent(QResizeEvent*) { chart_.setSize(size()); }

void ChartView::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    onMouseDown_(event->button(), pos.x(), pos.y());
}
