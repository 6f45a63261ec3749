#pragma once
// Looks at a window as the operator sees it at its own size: every control of a dialog shown whole,
// inside the box that holds it and clear of its neighbours; every text of a window readable whole.

#include <QStringList>

class QWidget;

namespace testing_support {

// The faults found, one line each; empty when every control is visible and unclipped. The dialog
// must have been shown (its layout done).
QStringList dialogLayoutFaults(const QWidget& dialog);

// The texts of the window's labels, string grids, grid titles and unwrapped text boxes that do not
// show whole in the part of them that is visible (not cut by a parent, elided by a grid cell or its
// title, nor run past a text box's right edge), one line each.
QStringList cutTexts(const QWidget& window);

}  // namespace testing_support
