#pragma once

#include <QSharedMemory>
#include <QString>

// One instance per user. The segment of an instance that was killed outlives it (System V
// memory), so a stale segment is recovered before deciding that another instance runs.
class SingleInstance
{
public:
    explicit SingleInstance(const QString &name);
    // True when another live instance of this user holds the segment.
    bool anotherRunning();
    // Creates the segment for this process; false with errorString() on failure.
    bool claim();
    QString errorString() const { return memory.errorString(); }

private:
    QSharedMemory memory;
};
