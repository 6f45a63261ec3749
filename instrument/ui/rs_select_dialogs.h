#pragma once
// Installs TSelectCommNumDlg and TSelectCommBRDlg as the port choices of TRS_Base.

void installRsSelectDialogs();
