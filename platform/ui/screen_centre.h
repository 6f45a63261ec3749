#pragma once
// Places windows on the screen: in its middle, as the dialogs open, or inside it, as a saved placement
// must come back; a window not yet resized first takes the size its layout asks for.

#include <QRect>

class QWidget;

namespace platform::ui {

void centreOnScreen(QWidget& window);

// The window's rectangle moved, and cut to the area's size where it is larger, so that it lies wholly
// inside the area.
QRect insideArea(const QRect& window, const QRect& area);

// Moves and shrinks the window into the available area of the screen it is (mostly) on, or else of the
// primary screen.
void keepOnScreen(QWidget& window);

}  // namespace platform::ui
