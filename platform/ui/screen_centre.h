#pragma once
// Places a window in the middle of the screen, as the dialogs open.

class QWidget;

namespace platform::ui {

void centreOnScreen(QWidget& window);

}  // namespace platform::ui
