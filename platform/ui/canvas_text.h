#pragma once
// Text on the charts and the protocol page, placed and measured as the drawing code of the windows
// was written for: from its top-left corner, in pixels.

#include <QPainter>
#include <QString>

namespace platform::ui {

// Draws text with its top-left corner at (x, y), as the original canvas did; Qt draws from the
// baseline.
void drawTextTopLeft(QPainter& painter, int x, int y, const QString& text);

// Width of the text in the painter's font, in pixels.
int textWidth(const QPainter& painter, const QString& text);

// Height of a line in the painter's font (ascent and descent), in pixels.
int textHeight(const QPainter& painter);

// A font of the given character height in pixels (the original's negative font height).
QFont fontOfHeight(int pixels);

}  // namespace platform::ui
