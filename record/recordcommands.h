#pragma once

#include "command/commandserver.h"
#include "record/recorder.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>

// Carries out `snipora record`: one recording at a time, answered when it ends with the file.
class RecordCommands : public QObject
{
    Q_OBJECT
public:
    explicit RecordCommands(QObject *parent = nullptr);
    void handle(const CaptureRequest &request, const CommandReplierPtr &replier);
    bool recording() const { return recorder != nullptr; }

private:
    QPointer<Recorder> recorder;
    CommandReplierPtr waiting;
    // A recording whose command has gone (Ctrl+C) stops and keeps its file: nothing else would
    // stop one that runs without a panel or a duration.
    QTimer commandWatch;
};

// The area a record request asks for, from the screens' logical geometries and their pixel
// ratios; empty with a reason when it is not on the desktop.
RecordingArea recordingArea(const CaptureRequest &request, const QVector<QRect> &screens,
                            const QVector<qreal> &ratios, int screenUnderPointer, QString *error);
// Where a recording goes: the file itself, or a time-stamped name in the folder (default: the
// Videos folder) that does not overwrite an earlier one.
QString recordingFileName(const QString &path, const QString &suffix, const QDateTime &time);
