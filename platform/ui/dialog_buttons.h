#pragma once
// Connects a dialog's button box: OK accepts, Cancel rejects, Help opens the help file. With a help
// context, the dialog and its Help button carry it.

class QDialog;
class QDialogButtonBox;

namespace platform::ui {

void connectDialogButtons(QDialog& dialog, QDialogButtonBox& buttons, int helpContext = 0);

}  // namespace platform::ui
