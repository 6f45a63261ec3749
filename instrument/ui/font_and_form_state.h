#pragma once
// The shared readers and writers of the settings file for a font and for a window's placement.
//
// Font keys: "Height" (negative: character height in pixels; default -17), "CharSet" (1), "Color"
// (0x00BBGGRR, 0 black), "Name" ("MS Sans Serif"), "Bold" (true), "Italic", "UnderLine", "StrikeOut"
// (false). Window keys: "State" (0 normal, 1 minimized, 2 maximized), "Left", "Top", "Width",
// "Height" in screen pixels.

#include "platform/ini_file.h"
#include "platform/ui/font.h"

#include <string>

class QWidget;

void ReadFont(const platform::IniFile& ini, const std::string& section, platform::ui::Font& font);
void WriteFont(platform::IniFile& ini, const std::string& section, const platform::ui::Font& font);

// The window's current values are the defaults. A maximized window keeps its place and size; a
// negative position becomes 0, a negative size 100; a window that cannot be resized keeps its size.
void ReadFormState(const platform::IniFile& ini, const std::string& section, QWidget& form);
void WriteFormState(platform::IniFile& ini, const std::string& section, const QWidget& form);
