#include "instrument/ui/prot_title.h"

#include "instrument/title_layout.h"
#include "instrument/ui/font_and_form_state.h"
#include "instrument/ui/title_dlg.h"
#include "platform/ui/modal.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

std::unique_ptr<TProtocolTitle> ProtocolTitle;

namespace {

std::string lineKey(int index) { return "TitleLine(" + std::to_string(index) + ")"; }

// No stored value holds a line break, so this default tells a missing key from an empty line.
constexpr const char* kAbsent = "\n";

}  // namespace

void TProtocolTitle::LoadSettings(const platform::IniFile& ini, const std::string& section,
                                  const std::string& fontSection) {
    const int count = ini.readInteger(section, "TitleLinesCount", 0);
    for (int i = 0; i < count; ++i) {
        const std::string line = ini.readString(section, lineKey(i), kAbsent);
        if (line == kAbsent) break;
        TitleLines << QString::fromStdString(line);
    }
    ReadFont(ini, fontSection, TitleFont);
}

void TProtocolTitle::SaveSettings(platform::IniFile& ini, const std::string& section, const std::string& fontSection) {
    ini.writeInteger(section, "TitleLinesCount", static_cast<std::int32_t>(TitleLines.size()));
    for (int i = 0; i < TitleLines.size(); ++i) ini.writeString(section, lineKey(i), TitleLines[i].toStdString());
    WriteFont(ini, fontSection, TitleFont);
}

void TProtocolTitle::Edit() {
    TTitleDlg dialog;
    dialog.setLines(TitleLines);
    dialog.setMemoFont(TitleFont);
    if (platform::ui::execModal(dialog) != QDialog::Accepted) return;
    TitleLines = dialog.lines();
    TitleFont = dialog.memoFont();
}

void TProtocolTitle::DrawOnBitmap(QImage& bitmap, int& y) const {
    QPainter canvas(&bitmap);
    DrawOnCanvas(canvas, bitmap.width(), y);
}

void TProtocolTitle::DrawOnCanvas(QPainter& canvas, int width, int& y) const {
    canvas.save();
    canvas.setFont(TitleFont.face);
    canvas.setPen(TitleFont.color);
    const QFontMetrics metrics(TitleFont.face, canvas.device());
    std::vector<int> widths;
    for (const QString& line : TitleLines) widths.push_back(metrics.horizontalAdvance(line));
    const TitleLayout layout = LayoutTitle(widths, width, QFontInfo(TitleFont.face).pixelSize(), y);
    for (int i = 0; i < TitleLines.size(); ++i)
        canvas.drawText(layout.lines[i].x, layout.lines[i].y + metrics.ascent(), TitleLines[i]);
    canvas.restore();
    y = layout.nextY;
}
