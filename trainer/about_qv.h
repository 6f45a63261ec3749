#pragma once
// The muscle trainer's about box, which also asks whether to end the program: OK ends it.

#include <QDialog>

class TAboutQVBox : public QDialog {
public:
    explicit TAboutQVBox(QWidget* owner);
};
