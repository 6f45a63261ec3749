// The muscle trainer's about box; its icon is the pictogram of the star program.
#include "trainer/about_qv.h"

#include "platform/ui/dialog_buttons.h"
#include "trainer/pictograms.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>

// The labels and the button box are made without a parent; the grid layout, installed on this
// dialog, gives them to it, and they are deleted with it.
TAboutQVBox::TAboutQVBox(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("О программе"));
    auto* question = new QLabel(QStringLiteral("Завершить работу с программой?"));
    question->setObjectName(QStringLiteral("Question"));
    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("ProgramIcon"));
    icon->setPixmap(programIcon());
    auto* product = new QLabel(QStringLiteral("Периметр Varnex-300. Режим Quorvel"));
    product->setObjectName(QStringLiteral("ProductName"));
    auto* version = new QLabel(QStringLiteral("Версия 04.03."));
    version->setObjectName(QStringLiteral("Version"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // Makes OK and Cancel end the dialog with the result that TMainForm::FormCloseQuery compares
    // with Accepted.
    platform::ui::connectDialogButtons(*this, *buttons);

    auto* layout = new QGridLayout(this);
    layout->addWidget(question, 0, 0, 1, 2);
    layout->addWidget(icon, 1, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(product, 1, 1);
    layout->addWidget(version, 2, 1);
    layout->addWidget(buttons, 3, 0, 1, 2);
    // Comes after the layout is filled, because the size hint is computed from the widgets in it.
    setFixedSize(sizeHint());
}
