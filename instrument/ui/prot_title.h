#pragma once
// TProtocolTitle keeps the title lines at the top of the printed protocol and their font, stores
// them in the settings file, lets the operator edit them and draws them onto the protocol page.
//
// Settings: "TitleLinesCount" and one key "TitleLine(<i>)" per line, i from 0, in the program's
// section; the font in its own section with the font keys.

#include "platform/ini_file.h"
#include "platform/ui/font.h"

#include <QStringList>

#include <memory>
#include <string>

class QImage;
class QPainter;

class TProtocolTitle {
public:
    TProtocolTitle() = default;
    virtual ~TProtocolTitle() = default;

    QStringList TitleLines;
    platform::ui::Font TitleFont;

    // The most lines the tallest protocol page (1600 pixels) can show, a line being a pixel high at
    // least; lines stored beyond it are ignored.
    static constexpr int maxLines = 1600;

    // Appends the stored lines, up to the last one stored below the stored count and maxLines.
    virtual void LoadSettings(const platform::IniFile& ini, const std::string& section, const std::string& fontSection);
    virtual void SaveSettings(platform::IniFile& ini, const std::string& section, const std::string& fontSection);
    // The title dialog; OK replaces lines and font, Cancel keeps both.
    virtual void Edit();
    // Draws the lines centred from y down and moves y below them and one empty line.
    void DrawOnBitmap(QImage& bitmap, int& y) const;
    // The same on any canvas whose page is width pixels wide (a printer's page).
    void DrawOnCanvas(QPainter& canvas, int width, int& y) const;
};

extern std::unique_ptr<TProtocolTitle> ProtocolTitle;
