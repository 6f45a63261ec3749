#pragma once
// TJustOne ends a second copy of the program silently: it holds a single-instance guard named after
// the executable's file name, so the same program started from another folder is refused too, while
// different programs run side by side.

#include "platform/single_instance_guard.h"

class TJustOne {
public:
    TJustOne();  // asks the application to terminate, without a message, when the name is taken

    platform::SingleInstanceGuard MutexHandle;
    bool OwnsMutex = false;
};
