// Implements StretchBitmapToDC (my_graph.h).

#include "instrument/ui/my_graph.h"

#include <QImage>
#include <QPainter>
#include <QRect>

void StretchBitmapToDC(QPainter& dc, const QImage& bitmap, const QRect& rect) {
    dc.drawImage(rect, bitmap);  // a QRect's width is already right - left + 1
}
