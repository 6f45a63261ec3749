#pragma once
// TTamselParsDlg, the parameter dialog of the Tamsel program: the examination programs' shared
// dialog without the pause and the sound switch, since the flicker examination has neither.

#include "examwindow/react_pars_dlg.h"

class TTamselParsDlg : public TReactParsDlg {
    Q_OBJECT
public:
    explicit TTamselParsDlg(QWidget* parent = nullptr);
};
