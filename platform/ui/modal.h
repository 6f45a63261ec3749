#pragma once
// Every modal dialog and message box runs through execModal, so that tests can answer it: a test
// installs a hook that looks at the dialog, sets its widgets and returns the result exec() would.

#include <functional>

class QDialog;

namespace platform::ui {

using ModalHook = std::function<int(QDialog& dialog)>;

void setModalHook(ModalHook hook);
int execModal(QDialog& dialog);

}  // namespace platform::ui
