// Implements TSelectCommBRDlg (select_comm_br_dlg.h) on the frame the port dialogs share.

#include "instrument/ui/select_comm_br_dlg.h"

#include "instrument/ui/port_dialog_frame.h"

#include <QLabel>

TSelectCommBRDlg::TSelectCommBRDlg(QWidget* parent)
    : QDialog(parent),
      Label1(new QLabel(QString::fromUtf8("Скорость обмена, бод"), this)),
      BSE(new platform::ui::SpinEdit(this)) {
    setObjectName("SelectCommBRDlg");
    Label1->setObjectName("Label1");
    BSE->setObjectName("BSE");
    BSE->setLimits(110, 115200);
    BSE->setSingleStep(10);
    Buttons = buildPortDialogFrame(*this, QString::fromUtf8("Выбор скорости обмена СОМ-порта"), Label1, BSE);
}
