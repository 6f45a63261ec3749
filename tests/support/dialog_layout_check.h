#pragma once
// Looks at a dialog as the operator sees it at its own size: every control shown whole, inside the
// box that holds it and clear of its neighbours.

#include <QStringList>

class QWidget;

namespace testing_support {

// The faults found, one line each; empty when every control is visible and unclipped. The dialog
// must have been shown (its layout done).
QStringList dialogLayoutFaults(const QWidget& dialog);

}  // namespace testing_support
