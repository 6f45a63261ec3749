#include "instrument/ui/port_dialog_frame.h"

#include "platform/ui/help.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
constexpr int kHelpContext = 10305;
}  // namespace

QDialogButtonBox* buildPortDialogFrame(QDialog& dialog, const QString& caption, QLabel* label, QWidget* field) {
    dialog.setWindowTitle(caption);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, &dialog);
    buttons->setObjectName("Buttons");
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(label);
    layout->addWidget(field);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    label->setBuddy(field);

    platform::ui::setHelpContext(dialog, kHelpContext);
    platform::ui::setHelpContext(*buttons->button(QDialogButtonBox::Help), kHelpContext);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(buttons, &QDialogButtonBox::helpRequested, platform::ui::showHelp);

    dialog.adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        dialog.move(screen->availableGeometry().center() - dialog.rect().center());
    field->setFocus();
    return buttons;
}
