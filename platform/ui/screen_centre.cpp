// Implements screen_centre.h on the screens' available areas.
#include "platform/ui/screen_centre.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace platform::ui {

void centreOnScreen(QWidget& window) {
    // A window given its size keeps it; others take the size their layout asks for.
    if (!window.testAttribute(Qt::WA_Resized)) window.adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - window.rect().center());
}

QRect insideArea(const QRect& window, const QRect& area) {
    const QSize size = window.size().boundedTo(area.size());
    const int x = std::clamp(window.x(), area.left(), area.left() + area.width() - size.width());
    const int y = std::clamp(window.y(), area.top(), area.top() + area.height() - size.height());
    return QRect(QPoint(x, y), size);
}

void keepOnScreen(QWidget& window) {
    const QRect placed = window.geometry();
    const QScreen* screen = QGuiApplication::screenAt(placed.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect inside = insideArea(placed, screen->availableGeometry());
    if (inside != placed) window.setGeometry(inside);
}

}  // namespace platform::ui
