// Implements the frame both port dialogs share (port_dialog_frame.h).

#include "instrument/ui/port_dialog_frame.h"

#include "platform/ui/dialog_buttons.h"
#include "platform/ui/screen_centre.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {
constexpr int helpContext = 10305;
}  // namespace

QDialogButtonBox* buildPortDialogFrame(QDialog& dialog, const QString& caption, QLabel* label, QWidget* field) {
    dialog.setWindowTitle(caption);
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, &dialog);
    buttons->setObjectName("Buttons");
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(label);
    layout->addWidget(field);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    label->setBuddy(field);

    platform::ui::connectDialogButtons(dialog, *buttons, helpContext);
    platform::ui::centreOnScreen(dialog);
    field->setFocus();
    return buttons;
}
