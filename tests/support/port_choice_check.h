#pragma once
// The port choice of an examination program, checked the same way in each program: the port the
// settings name (COM3) is missing while COM1 holds the emulator.

#include "emulator/emulator.h"
#include "tests/support/message_box_recorder.h"

#include <functional>

namespace testing_support {

// start() makes the main window in the program folder, menuItem() triggers "Выбрать СОМ-порт". Start-up
// must show the opening error once, then the port dialog with the free ports, and go on on the port
// chosen there; the menu item must show the dialog with the open port selected and leave the link at
// 4800 baud. Installs its own modal hook; failures are reported through Qt Test.
void checkPortChoice(const emulator::Emulator& device, MessageBoxRecorder& boxes, const std::function<void()>& start,
                     const std::function<void()>& menuItem);

}  // namespace testing_support
