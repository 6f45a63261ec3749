#pragma once
// TReactParsDlg, the parameter dialog of both examination programs: the patient and the stimulus
// parameters. A program without pauses between stimuli (Tamsel) has neither the pause nor the sound
// control.

#include <QDialog>

class QCheckBox;
class QLineEdit;

namespace platform::ui {
class RadioGroup;
class SpinEdit;
}  // namespace platform::ui

class TReactParsDlg : public QDialog {
    Q_OBJECT
public:
    explicit TReactParsDlg(bool withPauseAndSound, QWidget* parent = nullptr);

    QLineEdit* NE;
    QLineEdit* OE;
    QLineEdit* DE;
    platform::ui::RadioGroup* SRG;
    platform::ui::RadioGroup* ERG;
    platform::ui::RadioGroup* PRG;
    platform::ui::SpinEdit* ASE;
    platform::ui::SpinEdit* FSE;
    platform::ui::SpinEdit* NSE;
    platform::ui::SpinEdit* PSE;
    QCheckBox* SCB;
};
