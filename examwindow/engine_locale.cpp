// Implements engine_locale.h. Qt's date formats are written as the engine's are: d, M and y runs and
// quoted literals.
#include "examwindow/engine_locale.h"

#include "dbf/base/engine_settings.h"
#include "platform/codepage.h"

#include <QLocale>
#include <QString>

namespace {

// The first mark between the date's numbers, outside quoted literals; 0 when there is none in ASCII.
char dateSeparatorOf(const QString& format) {
    bool quoted = false;
    for (QChar c : format) {
        if (c == u'\'') quoted = !quoted;
        if (quoted || c == u'\'' || c.isLetterOrNumber() || c.isSpace()) continue;
        return c.unicode() < 0x80 ? static_cast<char>(c.unicode()) : 0;
    }
    return 0;
}

// A one-character ASCII text as that character, else 0.
char asciiCharacter(const QString& text) {
    return text.size() == 1 && text[0].unicode() < 0x80 ? static_cast<char>(text[0].unicode()) : 0;
}

}  // namespace

void fillEngineSettings(const QLocale& locale) {
    if (locale.language() == QLocale::C) return;
    EngineSettings& settings = engineSettings();
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    settings.shortDateFormat = platform::utf8ToCp1251(format.toStdString());
    if (const char separator = dateSeparatorOf(format)) settings.dateSeparator = separator;
    if (const char separator = asciiCharacter(locale.decimalPoint())) settings.decimalSeparator = separator;
}
