// Implements screen_centre.h on the primary screen's available area.
#include "platform/ui/screen_centre.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace platform::ui {

void centreOnScreen(QWidget& window) {
    // A window given its size keeps it; others take the size their layout asks for.
    if (!window.testAttribute(Qt::WA_Resized)) window.adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - window.rect().center());
}

}  // namespace platform::ui
