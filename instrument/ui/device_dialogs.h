#pragma once
// Installs TMainParsDlg, TPasswDlg and TProgressForm as the dialogs of the device layer.

void installDeviceDialogs();
