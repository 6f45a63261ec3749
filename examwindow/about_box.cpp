// The about box of the examination programs: OK ends the program, Cancel goes back to it.
#include "examwindow/about_box.h"

#include "platform/ui/dialog_buttons.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

// Builds the box from two parts: a raised panel with the icon, the description, the version and
// the credits, and below it the question with its OK and Cancel buttons. The mode replaces %1 in
// the description, whose label wraps because the length of that name varies while the box has a
// fixed size. The box itself ends nothing: the main window runs it from closeEvent and goes on
// closing if the result is Accepted.
TAboutBox::TAboutBox(const QString& mode, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("О программе"));
    setFixedSize(306, 272);

    auto* panel = new QFrame(this);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    auto* icon = new QLabel(panel);
    icon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
    auto* product =
        new QLabel(QStringLiteral("Программа управления устройством \"Varnex-300\" (Режим \"%1\").").arg(mode), panel);
    product->setObjectName(QStringLiteral("ProductName"));
    product->setWordWrap(true);
    auto* version = new QLabel(QStringLiteral("Версия 04.03."), panel);
    auto* credit1 = new QLabel(QStringLiteral("Разработка: лаборатория периметрии"), panel);
    auto* credit2 = new QLabel(QStringLiteral("Перенос на Linux и Qt 6"), panel);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->addWidget(icon);
    panelLayout->addWidget(product);
    panelLayout->addWidget(version);
    panelLayout->addWidget(credit1);
    panelLayout->addWidget(credit2);

    auto* question = new QLabel(QStringLiteral("Завершить работу с программой?"), this);
    question->setAlignment(Qt::AlignCenter);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // The box has no Help button, so no help context is passed, unlike in the browse dialog.
    platform::ui::connectDialogButtons(*this, *buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addWidget(question);
    layout->addWidget(buttons);
}
