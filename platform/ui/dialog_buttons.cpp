// Implements dialog_buttons.h.
#include "platform/ui/dialog_buttons.h"

#include "platform/ui/help.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

namespace platform::ui {

void connectDialogButtons(QDialog& dialog, QDialogButtonBox& buttons, int helpContext) {
    if (helpContext != 0) {
        setHelpContext(dialog, helpContext);
        // The box may have been built without a Help button; button() then returns null and only
        // the dialog carries the context.
        if (QPushButton* help = buttons.button(QDialogButtonBox::Help)) setHelpContext(*help, helpContext);
    }
    QObject::connect(&buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(&buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(&buttons, &QDialogButtonBox::helpRequested, &dialog, showHelp);
}

}  // namespace platform::ui
