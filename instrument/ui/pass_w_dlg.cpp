// Implements TPasswDlg (pass_w_dlg.h).

#include "instrument/ui/pass_w_dlg.h"

#include "platform/ui/dialog_buttons.h"
#include "platform/ui/screen_centre.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

TPasswDlg::TPasswDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      Label1(new QLabel(this)),
      MaskEdit1(new QLineEdit(this)) {
    setObjectName("PasswDlg");
    setWindowTitle(QString::fromUtf8("Контроль доступа"));
    Label1->setObjectName("Label1");
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    MaskEdit1->setObjectName("MaskEdit1");
    MaskEdit1->setMaxLength(10);
    // \p{L} takes letters of every alphabet, so Cyrillic can be typed as well as Latin; spaces and
    // punctuation are refused.
    MaskEdit1->setValidator(new QRegularExpressionValidator(QRegularExpression("[\\p{L}\\d]{0,10}"), MaskEdit1));
    MaskEdit1->setEchoMode(QLineEdit::Password);
    // Takes effect only together with the Password echo mode set above.
    MaskEdit1->setStyleSheet("lineedit-password-character: 36;");  // "$"

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // The button box creates and owns both buttons; the members merely point at them.
    OKBtn = buttons->button(QDialogButtonBox::Ok);
    OKBtn->setObjectName("OKBtn");
    CancelBtn = buttons->button(QDialogButtonBox::Cancel);
    CancelBtn->setObjectName("CancelBtn");
    platform::ui::connectDialogButtons(*this, *buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(MaskEdit1);
    layout->addWidget(buttons);
    // The dialog follows the prompt, which the caller sets after construction.
    Label1->setMinimumWidth(280);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    platform::ui::centreOnScreen(*this);
    // Lets the operator type at once without first clicking the field.
    MaskEdit1->setFocus();
}
