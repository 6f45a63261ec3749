#pragma once
// TSelectCommBRDlg lets the operator enter the baud rate of the serial port.

#include "platform/ui/spin_edit.h"

#include <QDialog>

class QDialogButtonBox;
class QLabel;

class TSelectCommBRDlg : public QDialog {
public:
    explicit TSelectCommBRDlg(QWidget* parent = nullptr);

    QLabel* Label1;
    platform::ui::SpinEdit* BSE;
    QDialogButtonBox* Buttons;  // OK, Cancel, Help
};
