#pragma once
// Help: the program names its help file; a help request opens it with the desktop's viewer when the
// file exists (such viewers know no context numbers), and otherwise tells the operator that there is
// no file or no viewer.
// Windows and buttons carry their help context number in the property "helpContext".

#include <QString>

class QWidget;

namespace platform::ui {

void setHelpFile(const QString& path);
void setHelpContext(QWidget& widget, int context);
void showHelp();

}  // namespace platform::ui
