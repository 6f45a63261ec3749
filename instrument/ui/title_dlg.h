#pragma once
// TTitleDlg lets the operator edit the protocol title's lines and choose its font.

#include "platform/ui/font.h"

#include <QDialog>

class QFontDialog;
class QPushButton;
class QTextEdit;

class TTitleDlg : public QDialog {
public:
    explicit TTitleDlg(QWidget* parent = nullptr);

    QTextEdit* TitleMemo;  // plain lines, centred
    QPushButton* FontBtn;
    QPushButton* BitBtn1;  // OK
    QPushButton* BitBtn2;  // Cancel
    QPushButton* BitBtn3;  // Help
    QFontDialog* FontDialog1;

    void setLines(const QStringList& lines);
    QStringList lines() const;
    // The memo's font, with the colour and character set a Qt font does not carry.
    void setMemoFont(const platform::ui::Font& font);
    const platform::ui::Font& memoFont() const { return memoFont_; }

    void FontBtnClick();

private:
    platform::ui::Font memoFont_;
};
