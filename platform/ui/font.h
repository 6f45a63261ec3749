#pragma once
// A font as the windows store it: Qt's font plus the colour and the character-set code, which a
// QFont does not carry.

#include <QColor>
#include <QFont>

namespace platform::ui {

struct Font {
    QFont face;
    QColor color = Qt::black;
    int charSet = 1;  // 1: the default character set
};

}  // namespace platform::ui
