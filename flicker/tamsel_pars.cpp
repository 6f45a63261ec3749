#include "flicker/tamsel_pars.h"

TTamselParsDlg::TTamselParsDlg(QWidget* parent) : TReactParsDlg(false, parent) {
    setObjectName(QStringLiteral("TamselParsDlg"));
}
