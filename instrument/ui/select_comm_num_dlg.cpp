// Implements TSelectCommNumDlg (select_comm_num_dlg.h) on the frame the port dialogs share.

#include "instrument/ui/select_comm_num_dlg.h"

#include "instrument/ui/port_dialog_frame.h"

#include <QComboBox>
#include <QLabel>

TSelectCommNumDlg::TSelectCommNumDlg(QWidget* parent)
    : QDialog(parent),
      Label1(new QLabel(QString::fromUtf8("Выберите последовательный порт"), this)),
      RSPortComboBox(new QComboBox(this)) {
    setObjectName("SelectCommNumDlg");
    Label1->setObjectName("Label1");
    RSPortComboBox->setObjectName("RSPortComboBox");
    RSPortComboBox->setEditable(false);
    Buttons = buildPortDialogFrame(*this, QString::fromUtf8("Выбор номера порта"), Label1, RSPortComboBox);
}
