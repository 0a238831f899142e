#include "app/singleinstance.h"

// In the body: error is declared after folder, so it is not constructed yet in the initializer list.
SingleInstance::SingleInstance()
{
    folder = UserRuntime::directory(&error);
}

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
