#pragma once
// The frame both port dialogs share: caption, one labelled field, OK, Cancel and Help with help
// context 10305, a fixed border, centred on the screen.

#include <QString>

class QDialog;
class QDialogButtonBox;
class QLabel;
class QWidget;

QDialogButtonBox* buildPortDialogFrame(QDialog& dialog, const QString& caption, QLabel* label, QWidget* field);
