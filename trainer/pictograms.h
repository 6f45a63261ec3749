#pragma once
// The pictograms of the seven movement programs, shown beside their radio buttons, and the
// program's icon.

#include <QPixmap>

#include <cstdint>

QPixmap programPictogram(std::uint8_t program, int side);
QPixmap programIcon();
