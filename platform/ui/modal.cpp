// Implements modal.h.
#include "platform/ui/modal.h"

#include <QDialog>

#include <utility>

namespace platform::ui {

namespace {
ModalHook modalHook;
}  // namespace

void setModalHook(ModalHook hook) { modalHook = std::move(hook); }

int execModal(QDialog& dialog) { return modalHook ? modalHook(dialog) : dialog.exec(); }

}  // namespace platform::ui
