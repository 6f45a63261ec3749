// Implements TMemoDlg (memo_dlg.h): the file is read each time the dialog is shown.

#include "instrument/ui/memo_dlg.h"

#include "platform/codepage.h"
#include "platform/ui/dialog_buttons.h"
#include "platform/ui/screen_centre.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

TMemoDlg::TMemoDlg(QWidget* parent) : QDialog(parent), Memo1(new QPlainTextEdit(this)) {
    setObjectName("MemoDlg");
    setWindowTitle(QString::fromUtf8("Инструкция"));
    Memo1->setObjectName("Memo1");
    // Read-only rather than disabled, so that a long instruction can still be scrolled.
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Lines keep the breaks of the file, and long ones are reached with the horizontal scroll bar.
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setMinimumSize(480, 320);

    auto* buttons = new QDialogButtonBox(this);
    OKBtn = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = buttons->addButton(QDialogButtonBox::Cancel);
    CancelBtn->setObjectName("CancelBtn");
    platform::ui::connectDialogButtons(*this, *buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Memo1);
    layout->addWidget(buttons);
    platform::ui::centreOnScreen(*this);
}

void TMemoDlg::showEvent(QShowEvent* event) {
    // Runs at every show event, so a dialog used again picks up a changed FileName or file.
    FormShow();
    QDialog::showEvent(event);
}

// Instruction files of old installations are in code page 1251.
void TMemoDlg::FormShow() {
    if (FileName.isEmpty()) return;
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = file.readAll();
    const std::string_view raw(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    const std::string text = platform::isValidUtf8(raw) ? std::string(raw) : platform::cp1251ToUtf8(raw);
    Memo1->setPlainText(QString::fromStdString(text));
    fitWidestLine();
}

// The memo grows to show its widest line whole, as far as the screen allows; longer lines scroll.
void TMemoDlg::fitWidestLine() {
    const QFontMetrics metrics(Memo1->font());
    int widest = 0;
    for (const QString& line : Memo1->toPlainText().split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    const int margins = 2 * int(std::ceil(Memo1->document()->documentMargin())) + 2 * Memo1->frameWidth() +
                        Memo1->verticalScrollBar()->sizeHint().width() + metrics.averageCharWidth();
    int width = widest + margins;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        width = std::min(width, screen->availableGeometry().width() * 9 / 10);
    if (width <= Memo1->minimumWidth()) return;
    Memo1->setMinimumWidth(width);
    adjustSize();
    platform::ui::centreOnScreen(*this);
}
