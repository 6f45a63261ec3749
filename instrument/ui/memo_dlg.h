#pragma once
// TMemoDlg shows an instruction text file to the operator, who can read it but not change it, and
// answers OK to go on or Cancel. A missing file leaves the text as it was (empty at first).

#include <QDialog>
#include <QString>

class QPlainTextEdit;
class QPushButton;

class TMemoDlg : public QDialog {
public:
    explicit TMemoDlg(QWidget* parent = nullptr);

    QPlainTextEdit* Memo1;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QString FileName;  // set before the dialog is shown

    void FormShow();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fitWidestLine();
};
