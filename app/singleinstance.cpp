#include "app/singleinstance.h"

SingleInstance::SingleInstance() : folder(UserRuntime::directory(&error)) {}

bool SingleInstance::anotherRunning()
{
    if (!tried && !folder.isEmpty()) {
        tried = true;
        lock.tryLock(folder + QStringLiteral("/snipora.lock"), &busy, &error);
    }
    return busy;
}

bool SingleInstance::claim()
{
    if (folder.isEmpty()) return false;
    anotherRunning();
    return !busy && error.isEmpty();
}
