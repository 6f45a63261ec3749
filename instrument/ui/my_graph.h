#pragma once
// Copies a whole bitmap, stretched, into a rectangle of a painter (the printer's page or another
// bitmap).

class QImage;
class QPainter;
class QRect;

// rect is given by its corners (QPoint(left, top), QPoint(right, bottom)) and both corners are
// covered: the copy is right - left + 1 pixels wide and bottom - top + 1 high.
void StretchBitmapToDC(QPainter& dc, const QImage& bitmap, const QRect& rect);
