#pragma once
// The windows' pixel sizes were laid out for the 8-point "MS Sans Serif" of the original forms. A wider
// font makes every text wider than the room laid out for it, so the designed sizes grow with the font
// in use, all in one ratio, which keeps their proportions.

#include <QSize>

namespace platform::ui {

// The application font's average letter width over the designed font's.
double designScale();

int scaledDesign(int pixels);
QSize scaledDesign(QSize size);

}  // namespace platform::ui
