#pragma once
// What every program installs right after making its application object: the Qt side of the platform
// hooks and the instrument's port dialogs, so a port that cannot be opened leads to the port choice.

class QApplication;

void installProgramPlatform(QApplication& app);
