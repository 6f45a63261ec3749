// Implements spin_edit.h; no limits means the range of an int either way.
#include "platform/ui/spin_edit.h"

#include <limits>

namespace platform::ui {

SpinEdit::SpinEdit(QWidget* parent) : QDoubleSpinBox(parent) {
    setDecimals(0);
    // Replaces Qt's default range, which ends at 99.99, with the unlimited one of ±2147483647.
    setLimits(0, 0);
}

void SpinEdit::setLimits(double minValue, double maxValue) {
    if (minValue == 0 && maxValue == 0) {
        const double big = std::numeric_limits<int>::max();
        setRange(-big, big);
    } else {
        setRange(minValue, maxValue);
    }
}

}  // namespace platform::ui
