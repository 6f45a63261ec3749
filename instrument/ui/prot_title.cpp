// Implements TProtocolTitle (prot_title.h): line keys are matched case-blind, and the lines are drawn
// where LayoutTitle puts them.

#include "instrument/ui/prot_title.h"

#include "instrument/title_layout.h"
#include "instrument/ui/font_and_form_state.h"
#include "instrument/ui/title_dlg.h"
#include "platform/ui/modal.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string>
#include <string_view>

// Starts out null, so an object must be put here before use.
std::unique_ptr<TProtocolTitle> ProtocolTitle;

namespace {

std::string lineKey(int index) { return "TitleLine(" + std::to_string(index) + ")"; }

// The index of a line key, matched case-blind as the settings file matches keys; -1 for other keys.
int lineIndex(const std::string& key) {
    constexpr std::string_view keyPrefix = "titleline(";
    if (key.size() <= keyPrefix.size() + 1 || key.back() != ')') return -1;
    for (std::size_t i = 0; i < keyPrefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(key[i])) != keyPrefix[i]) return -1;
    const std::string digits = key.substr(keyPrefix.size(), key.size() - keyPrefix.size() - 1);
    int index = -1;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    return error == std::errc() && end == digits.data() + digits.size() && digits == std::to_string(index) ? index : -1;
}

}  // namespace

// A missing line key reads as an empty line; lines past the last stored key are not made up, and
// none past what a page shows, so a hand-edited count or line number of millions costs nothing.
void TProtocolTitle::LoadSettings(const platform::IniFile& ini, const std::string& section,
                                  const std::string& fontSection) {
    const int count = std::min(ini.readInteger(section, "TitleLinesCount", 0), maxLines);
    int lastStored = -1;
    for (const auto& entry : ini.readSection(section)) {
        const int index = lineIndex(entry.first);
        if (index < count) lastStored = std::max(lastStored, index);
    }
    for (int i = 0; i <= lastStored; ++i) TitleLines << QString::fromStdString(ini.readString(section, lineKey(i), ""));
    ReadFont(ini, fontSection, TitleFont);
}

void TProtocolTitle::SaveSettings(platform::IniFile& ini, const std::string& section, const std::string& fontSection) {
    // The count also cuts off keys that may remain from a longer title, since LoadSettings skips
    // every index from the count upwards.
    ini.writeInteger(section, "TitleLinesCount", static_cast<std::int32_t>(TitleLines.size()));
    for (int i = 0; i < TitleLines.size(); ++i) ini.writeString(section, lineKey(i), TitleLines[i].toStdString());
    WriteFont(ini, fontSection, TitleFont);
}

void TProtocolTitle::Edit() {
    TTitleDlg dialog;
    dialog.setLines(TitleLines);
    dialog.setMemoFont(TitleFont);
    // The dialog works on copies, so on Cancel the lines and the font stay as they were.
    if (platform::ui::execModal(dialog) != QDialog::Accepted) return;
    TitleLines = dialog.lines();
    TitleFont = dialog.memoFont();
}

void TProtocolTitle::DrawOnBitmap(QImage& bitmap, int& y) const {
    QPainter canvas(&bitmap);
    DrawOnCanvas(canvas, bitmap.width(), y);
}

void TProtocolTitle::DrawOnCanvas(QPainter& canvas, int width, int& y) const {
    // Paired with restore() below, so the caller's font and pen come back unchanged.
    canvas.save();
    canvas.setFont(TitleFont.face);
    canvas.setPen(TitleFont.color);
    // Measured for the device drawn on, because a printer's resolution differs from the screen's.
    const QFontMetrics metrics(TitleFont.face, canvas.device());
    std::vector<int> widths;
    for (const QString& line : TitleLines) widths.push_back(metrics.horizontalAdvance(line));
    // With y 100, a 17-pixel font and two lines, the tops are 100 and 117 and nextY is 151, one
    // empty line included.
    const TitleLayout layout = LayoutTitle(widths, width, QFontInfo(TitleFont.face).pixelSize(), y);
    // drawText wants the baseline while the layout gives the top of the line, hence the added
    // ascent.
    for (int i = 0; i < TitleLines.size(); ++i)
        canvas.drawText(layout.lines[i].x, layout.lines[i].y + metrics.ascent(), TitleLines[i]);
    canvas.restore();
    y = layout.nextY;
}
