#pragma once

#include "platform/userruntime.h"

#include <QString>

// One instance per user: a lock in the user's runtime folder, so the key depends on the user
// alone. The kernel releases the lock of a killed instance, so nothing stale remains.
class SingleInstance
{
public:
    SingleInstance();
    // True when another live instance of this user holds the lock.
    bool anotherRunning();
    // Takes the lock for this process; false with errorString() on failure.
    bool claim();
    QString errorString() const { return error; }
    // The user's runtime folder (empty when it could not be found).
    QString runtimeDirectory() const { return folder; }

private:
    QString folder;
    QString error;
    ProcessLock lock;
    bool busy = false;
    bool tried = false;
};
