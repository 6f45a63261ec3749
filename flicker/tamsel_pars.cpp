// The Tamsel parameter dialog: the shared one without pause and sound, under its own object name.
#include "flicker/tamsel_pars.h"

TTamselParsDlg::TTamselParsDlg(QWidget* parent) : TReactParsDlg(false, parent) {
    setObjectName(QStringLiteral("TamselParsDlg"));
}
