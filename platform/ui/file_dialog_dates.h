#pragma once
// Qt's file dialogs write the files' dates in the system's locale; the programs speak Russian
// whatever the system's locale is (the engine alone follows it), so their file dialogs take the
// default locale for the dates, as for everything else.

class QFileDialog;

namespace platform::ui {

// Makes a non-native file dialog show its modification dates through QLocale(). Sorting by date
// stays the file model's own.
void showDatesInDefaultLocale(QFileDialog& dialog);

}  // namespace platform::ui
