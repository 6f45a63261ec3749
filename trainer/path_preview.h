#pragma once
// The small preview of a training's path: the rings and diameters of the field in grey, the chosen
// program's path in red.

#include <QWidget>

#include <cstdint>

class QPainter;

// Draws the preview into a square of side pixels whose top left corner is at the origin. The
// red path's meridian angle is counted anticlockwise from the right-hand side.
void drawPathPreview(QPainter& painter, int side, std::uint8_t program, std::uint8_t size, std::uint8_t position);

class TPathPreview : public QWidget {
public:
    explicit TPathPreview(QWidget* parent = nullptr);

    void setPath(std::uint8_t program, std::uint8_t size, std::uint8_t position);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::uint8_t program_ = 0;
    std::uint8_t size_ = 1;
    std::uint8_t position_ = 0;
};
