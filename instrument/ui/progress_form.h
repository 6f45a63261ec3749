#pragma once
// TProgressForm is the window a long device exchange shows while it repeats: a label, a gauge and
// a stop button that sets Stopped.

#include "platform/ui/gauge.h"

#include <QDialog>

class QLabel;
class QPushButton;

class TProgressForm : public QDialog {
public:
    explicit TProgressForm(QWidget* parent = nullptr);

    QLabel* ProgressLabel;
    platform::ui::Gauge* ProgressGauge;
    QPushButton* BitBtn1;  // stop
    bool Stopped = false;

    void BitBtn1Click();
};
