#pragma once
// TSelectCommNumDlg lets the operator choose the serial port from the list of free ones.

#include <QDialog>

class QComboBox;
class QDialogButtonBox;
class QLabel;

class TSelectCommNumDlg : public QDialog {
public:
    explicit TSelectCommNumDlg(QWidget* parent = nullptr);

    QLabel* Label1;
    QComboBox* RSPortComboBox;  // only listed entries can be chosen
    QDialogButtonBox* Buttons;  // OK, Cancel, Help
};
