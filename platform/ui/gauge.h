#pragma once
// The gauge: a horizontal bar filled to its progress, with the percentage written across it.

#include <QColor>
#include <QWidget>

namespace platform::ui {

class Gauge : public QWidget {
public:
    explicit Gauge(QWidget* parent = nullptr);

    int progress() const { return progress_; }
    void setProgress(int value);  // kept within 0..100
    void setForeColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int progress_ = 0;
    QColor foreColor_ = Qt::black;
};

}  // namespace platform::ui
