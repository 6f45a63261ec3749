#pragma once
// Places a window in the middle of the screen, as the dialogs open; a window not yet resized first
// takes the size its layout asks for.

class QWidget;

namespace platform::ui {

void centreOnScreen(QWidget& window);

}  // namespace platform::ui
