#pragma once

#include <QString>

class QObject;

namespace platform::ui {

// The program's help: an HTML file beside the program, opened with the desktop's viewer at a help
// context (an anchor "context-<n>"); context 0 opens the contents. Without the file the operator is
// told that there is none.
void setHelpFile(const QString& name);  // without extension, as "Reaction"
void showHelp(int context);

// The help context of a window, control or menu item; 0 when it has none.
void setHelpContext(QObject* object, int context);
int helpContext(const QObject* object);

}  // namespace platform::ui
