#pragma once
// TAboutBox, the about box of both examination programs, named after the program's examination; it
// also asks whether to end the program.

#include <QDialog>

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    // mode: the examination's name, as in "Сенсомоторная реакция".
    TAboutBox(const QString& mode, QWidget* parent = nullptr);
};
