#pragma once
// The engine's locale values (date format, date separator, decimal separator) taken from a Qt
// locale; the examination programs fill them from the system locale at start-up.

class QLocale;

// Qt's C locale has no numeric short date of its own: it leaves the engine's defaults, which stand
// for it. A separator outside ASCII leaves that value as it was.
void fillEngineSettings(const QLocale& locale);
