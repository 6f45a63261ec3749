// Implements TMainParsDlg (main_pars_dlg.h).

#include "instrument/ui/main_pars_dlg.h"

#include "instrument/message_texts.h"
#include "instrument/messages.h"
#include "platform/ui/dialog_buttons.h"
#include "platform/ui/screen_centre.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {
constexpr int helpContext = 10250;
}  // namespace

TMainParsDlg::TMainParsDlg(QWidget* parent)
    : QDialog(parent),
      LabelDN(new QLabel(QString::fromUtf8("Название  устройства (до 40 символов)"), this)),
      EditDN(new QLineEdit(this)),
      LabelSN(new QLabel(QString::fromUtf8("Серийный номер"), this)),
      MaskEditSN(new QLineEdit(this)),
      Buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this)) {
    setObjectName("MainParsDlg");
    setWindowTitle(QString::fromUtf8("Основные параметры устройства"));
    LabelDN->setObjectName("LabelDN");
    EditDN->setObjectName("EditDN");
    EditDN->setMaxLength(40);
    LabelDN->setBuddy(EditDN);
    LabelSN->setObjectName("LabelSN");
    MaskEditSN->setObjectName("MaskEditSN");
    MaskEditSN->setValidator(new QRegularExpressionValidator(QRegularExpression("\\d{0,5}"), MaskEditSN));
    LabelSN->setBuddy(MaskEditSN);
    MaskEditSN->installEventFilter(this);
    Buttons->setObjectName("Buttons");
    Buttons->button(QDialogButtonBox::Ok)->setDefault(true);

    platform::ui::connectDialogButtons(*this, *Buttons, helpContext);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LabelDN);
    layout->addWidget(EditDN);
    layout->addWidget(LabelSN);
    layout->addWidget(MaskEditSN);
    layout->addWidget(Buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    platform::ui::centreOnScreen(*this);
}

bool TMainParsDlg::serialNumberValid() {
    const int number = MaskEditSN->text().toInt();
    if (number >= 1 && number <= 65535) return true;
    checking_ = true;
    ShowInfo(std::string(instrument_text::serialNumberOutOfRange));
    checking_ = false;
    MaskEditSN->setFocus();
    return false;
}

// Without this check on OK a number that was never left (typed, then Enter) would be stored
// truncated to 16 bits: 99999 as 34463.
void TMainParsDlg::accept() {
    // With a bad number the base method is not called, so the dialog stays open.
    if (serialNumberValid()) QDialog::accept();
}

bool TMainParsDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == MaskEditSN && event->type() == QEvent::FocusOut && !checking_) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Leaving the field within the dialog; not the dialog losing the screen's focus, and not for
        // Cancel, which drops the entry anyway.
        const bool withinDialog = reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
        // At this point focusWidget() is already the widget that gains the focus, which is how a
        // move to Cancel is recognized.
        if (withinDialog && QApplication::focusWidget() != Buttons->button(QDialogButtonBox::Cancel))
            serialNumberValid();
    }
    // The event is passed on, so the line edit still handles its own loss of focus.
    return QDialog::eventFilter(watched, event);
}
