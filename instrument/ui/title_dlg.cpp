// Implements TTitleDlg (title_dlg.h): the lines go in and come back one text block each.

#include "instrument/ui/title_dlg.h"

#include "platform/ui/dialog_buttons.h"
#include "platform/ui/modal.h"
#include "platform/ui/screen_centre.h"

#include <QDialogButtonBox>
#include <QFontDialog>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {
constexpr int helpContext = 2300;
}  // namespace

TTitleDlg::TTitleDlg(QWidget* parent)
    : QDialog(parent), TitleMemo(new QTextEdit(this)), FontDialog1(new QFontDialog(this)) {
    setObjectName("TitleDlg");
    setWindowTitle(QString::fromUtf8("Ввод заголовка протокола"));
    TitleMemo->setObjectName("TitleMemo");
    TitleMemo->setAcceptRichText(false);
    TitleMemo->setMinimumSize(480, 160);
    FontDialog1->setObjectName("FontDialog1");

    auto* buttons = new QDialogButtonBox(this);
    FontBtn = buttons->addButton(QString::fromUtf8("Шрифт"), QDialogButtonBox::ActionRole);
    FontBtn->setObjectName("FontBtn");
    BitBtn1 = buttons->addButton(QDialogButtonBox::Ok);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn2 = buttons->addButton(QDialogButtonBox::Cancel);
    BitBtn2->setObjectName("BitBtn2");
    BitBtn3 = buttons->addButton(QDialogButtonBox::Help);
    BitBtn3->setText("Help");
    BitBtn3->setObjectName("BitBtn3");

    platform::ui::connectDialogButtons(*this, *buttons, helpContext);
    connect(FontBtn, &QPushButton::clicked, this, [this] { FontBtnClick(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TitleMemo);
    layout->addWidget(buttons);
    platform::ui::centreOnScreen(*this);
}

void TTitleDlg::setLines(const QStringList& lines) {
    TitleMemo->setPlainText(lines.join('\n'));
    // Alignment belongs to a paragraph, and setAlignment alone reaches only the one at the cursor,
    // so the whole document is selected and centred.
    QTextCursor all(TitleMemo->document());
    all.select(QTextCursor::Document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    all.mergeBlockFormat(centred);
    TitleMemo->setAlignment(Qt::AlignHCenter);
}

QStringList TTitleDlg::lines() const {
    QStringList result;
    // One block is one paragraph, so a long line wrapped on the screen still comes back as one
    // line.
    for (QTextBlock block = TitleMemo->document()->begin(); block.isValid(); block = block.next())
        result << block.text();
    // An empty memo is no lines, not one empty line.
    if (result.size() == 1 && result.front().isEmpty()) result.clear();
    return result;
}

void TTitleDlg::setMemoFont(const platform::ui::Font& font) {
    memoFont_ = font;
    TitleMemo->setFont(font.face);
    TitleMemo->setTextColor(font.color);
    // setTextColor acts on the current character format; the palette colours text that has no
    // colour of its own.
    QPalette palette = TitleMemo->palette();
    palette.setColor(QPalette::Text, font.color);
    TitleMemo->setPalette(palette);
}

void TTitleDlg::FontBtnClick() {
    FontDialog1->setCurrentFont(memoFont_.face);
    if (platform::ui::execModal(*FontDialog1) != QDialog::Accepted) return;
    // Starting from a copy of memoFont_ keeps the colour and character set, as the font dialog
    // replaces just the face.
    platform::ui::Font chosen = memoFont_;
    chosen.face = FontDialog1->currentFont();
    setMemoFont(chosen);
}
