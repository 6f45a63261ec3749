// Implements the font and window-placement settings of font_and_form_state.h on Qt's fonts and widgets.

#include "instrument/ui/font_and_form_state.h"

#include "platform/ui/screen_centre.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace {

int pixelHeight(const QFont& face) {
    // Qt reports -1 here for a font that was set in points; its size is then converted with 72
    // points to the inch. At 96 dpi, 12 points give 16 pixels.
    if (face.pixelSize() > 0) return face.pixelSize();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    return static_cast<int>(std::lround(face.pointSizeF() * dpi / 72.0));
}

QColor fromColorValue(std::int32_t value) { return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF); }

// The shifts bind tighter than the bitwise or: red 255, green 128, blue 0 give 255 + 32768 =
// 33023.
std::int32_t toColorValue(const QColor& color) { return color.red() | color.green() << 8 | color.blue() << 16; }

bool sizeable(const QWidget& form) {
    // A window counts as fixed either by equal size limits or by the window flag.
    return form.minimumSize() != form.maximumSize() && !(form.windowFlags() & Qt::MSWindowsFixedSizeDialogHint);
}

int stateCode(const QWidget& form) {
    // A window can carry both flags at once; minimized then wins.
    if (form.windowState() & Qt::WindowMinimized) return 1;
    if (form.windowState() & Qt::WindowMaximized) return 2;
    return 0;
}

}  // namespace

void ReadFont(const platform::IniFile& ini, const std::string& section, platform::ui::Font& font) {
    // A positive height counts the whole character cell; it is taken as the pixel size all the same.
    const int height = ini.readInteger(section, "Height", -17);
    // Zero leaves the size the font already has, since Qt accepts only a positive pixel size.
    if (height != 0) font.face.setPixelSize(std::abs(height));
    font.charSet = ini.readInteger(section, "CharSet", 1);
    font.color = fromColorValue(ini.readInteger(section, "Color", 0));
    font.face.setFamily(QString::fromStdString(ini.readString(section, "Name", "MS Sans Serif")));
    font.face.setBold(ini.readBool(section, "Bold", true));
    font.face.setItalic(ini.readBool(section, "Italic", false));
    font.face.setUnderline(ini.readBool(section, "UnderLine", false));
    font.face.setStrikeOut(ini.readBool(section, "StrikeOut", false));
}

void WriteFont(platform::IniFile& ini, const std::string& section, const platform::ui::Font& font) {
    // Stored negative, as the default is: a 17-pixel font is written as -17 and read back as 17.
    ini.writeInteger(section, "Height", -pixelHeight(font.face));
    ini.writeInteger(section, "CharSet", font.charSet);
    ini.writeInteger(section, "Color", toColorValue(font.color));
    ini.writeString(section, "Name", font.face.family().toStdString());
    ini.writeBool(section, "Bold", font.face.bold());
    ini.writeBool(section, "Italic", font.face.italic());
    ini.writeBool(section, "UnderLine", font.face.underline());
    ini.writeBool(section, "StrikeOut", font.face.strikeOut());
}

void ReadFormState(const platform::IniFile& ini, const std::string& section, QWidget& form) {
    const int state = ini.readInteger(section, "State", stateCode(form));
    const Qt::WindowStates others = form.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    form.setWindowState(others | (state == 1   ? Qt::WindowMinimized
                                  : state == 2 ? Qt::WindowMaximized
                                               : Qt::WindowNoState));
    if (state == 2) return;

    const int left = ini.readInteger(section, "Left", form.x());
    const int top = ini.readInteger(section, "Top", form.y());
    form.move(std::max(left, 0), std::max(top, 0));
    if (sizeable(form)) {
        const int width = ini.readInteger(section, "Width", form.width());
        const int height = ini.readInteger(section, "Height", form.height());
        form.resize(width < 0 ? 100 : width, height < 0 ? 100 : height);
    }
    // A placement saved on a larger screen, or by a window that had left it, still opens on this one.
    platform::ui::keepOnScreen(form);
}

void WriteFormState(platform::IniFile& ini, const std::string& section, const QWidget& form) {
    ini.writeInteger(section, "State", stateCode(form));
    // x() and move() both count the window frame, while width() and resize() both leave it out, so
    // saving and restoring does not make the window drift or grow.
    ini.writeInteger(section, "Left", form.x());
    ini.writeInteger(section, "Top", form.y());
    ini.writeInteger(section, "Width", form.width());
    ini.writeInteger(section, "Height", form.height());
}
