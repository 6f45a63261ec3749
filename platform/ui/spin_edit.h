#pragma once
// The spin edit of the dialogs: a number with arrows and a step, holding a floating value shown
// as a whole number unless decimals are set. Limits of 0 and 0 mean no limits.

#include <QDoubleSpinBox>

namespace platform::ui {

class SpinEdit : public QDoubleSpinBox {
public:
    explicit SpinEdit(QWidget* parent = nullptr);

    void setLimits(double minValue, double maxValue);
};

}  // namespace platform::ui
