#pragma once
// TPasswDlg asks for a password: a prompt and an entry of up to ten letters or digits, each shown
// as "$".

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TPasswDlg : public QDialog {
public:
    explicit TPasswDlg(QWidget* parent = nullptr);

    QLabel* Label1;  // the prompt
    QLineEdit* MaskEdit1;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
};
