// Implements TJustOne (just_one.h): the guard is taken when the object is made and held while it lives.

#include "instrument/just_one.h"

#include "platform/folders.h"
#include "platform/terminate.h"

#include <filesystem>

TJustOne::TJustOne() : MutexHandle(std::filesystem::path(platform::programFilePath()).filename().string()) {
    OwnsMutex = MutexHandle.owned();
    if (!OwnsMutex) platform::requestTerminate();
}
