#pragma once
// TMainParsDlg lets the operator edit the device's name and serial number. The serial number must
// lie in 1..65535; that is checked when the field is left and again on OK.

#include <QDialog>

class QDialogButtonBox;
class QLabel;
class QLineEdit;

class TMainParsDlg : public QDialog {
public:
    explicit TMainParsDlg(QWidget* parent = nullptr);

    QLabel* LabelDN;
    QLineEdit* EditDN;
    QLabel* LabelSN;
    QLineEdit* MaskEditSN;      // up to five digits
    QDialogButtonBox* Buttons;  // OK, Cancel, Help

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Says so and puts the focus back on the field when the number is out of range.
    bool serialNumberValid();
    bool checking_ = false;
};
