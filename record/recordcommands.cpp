/*
 * Carries out a request to record the screen and answers it when the recording ends. The request
 * is turned into an area in native pixels, video settings and a file name, and any failure on the
 * way is answered at once. Then a Recorder runs, and its ended signal sends the reply and clears
 * the state for the next request. Meanwhile a timer watches whether the requester is still waiting
 * and stops the recording if not.
 */
#include "record/recordcommands.h"

#include "imagefile/imagefile.h"

#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>

namespace
{
CommandReply failure(int status, const QString &message)
{
    CommandReply r;
    r.status = status;
    r.message = message;
    return r;
}

QString regionText(const QRect &r)
{
    return QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}
} // namespace

// A given region takes precedence over a screen number, which takes precedence over the screen
// under the pointer. On failure the error is set and an empty area returned, which is what
// handle() tests for.
RecordingArea recordingArea(const CaptureRequest &request, const QVector<QRect> &screens,
                            const QVector<qreal> &ratios, int screenUnderPointer, QString *error)
{
    QRect desktop;
    for (const QRect &s : screens)
        desktop = desktop.united(s);
    QRect logical;
    int on = -1;
    if (!request.region.isNull()) {
        if (!desktop.contains(request.region)) {
            *error = QStringLiteral("the region %1 is not on the desktop (%2)")
                         .arg(regionText(request.region), regionText(desktop));
            return {};
        }
        logical = request.region;
        // A region across several screens takes the ratio of the one holding its centre. The
        // centre can also lie in a gap between screens, as the desktop is their bounding
        // rectangle; the first screen is used then.
        for (int i = 0; i < screens.size() && on < 0; ++i)
            if (screens[i].contains(logical.center())) on = i;
        if (on < 0) on = 0;
    } else {
        on = request.screen >= 0 ? request.screen : screenUnderPointer;
        if (on < 0 || on >= screens.size()) {
            if (request.screen >= 0) {
                *error = QStringLiteral("there is no screen %1 (screens: 0 to %2)")
                             .arg(request.screen)
                             .arg(screens.size() - 1);
                return {};
            }
            // A pointer on no known screen is no error: the first screen is taken, once the check
            // below has made sure there is one.
            on = 0;
        }
        if (screens.isEmpty()) {
            *error = QStringLiteral("there is no screen");
            return {};
        }
        logical = screens[on];
    }
    const qreal ratio = ratios.value(on, 1.0);
    const QRect screen = screens.value(on);
    // A scaled screen keeps its top-left at its native position; only distances within it scale.
    const QPoint nativeTopLeft(screen.x() + qRound((logical.x() - screen.x()) * ratio),
                               screen.y() + qRound((logical.y() - screen.y()) * ratio));
    RecordingArea area;
    area.logical = logical;
    area.ratio = ratio;
    area.native =
        QRect(nativeTopLeft, QSize(qRound(logical.width() * ratio), qRound(logical.height() * ratio)));
    return area;
}

// An empty path means the movies folder, or the home folder if there is none. A path that is not
// an existing folder is taken as the file name, unchanged and without a check for an existing
// file.
QString recordingFileName(const QString &path, const QString &suffix, const QDateTime &time)
{
    QString folder = path;
    if (folder.isEmpty()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
        if (folder.isEmpty()) folder = QDir::homePath();
        QDir().mkpath(folder);
    } else if (!QFileInfo(path).isDir()) {
        return path;
    }
    // The pictures' time-stamped name, with the video's suffix.
    const QString png = defaultCaptureFileName(folder, time);
    // Removes the four characters of ".png"; the picture's name has to end in a suffix of that
    // length.
    const QString stem = png.left(png.size() - 4);
    QString name = stem + QLatin1Char('.') + suffix;
    // If stem.gif exists, stem_2.gif is tried next, then stem_3.gif.
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = QStringLiteral("%1_%2.%3").arg(stem).arg(n).arg(suffix);
    return name;
}

RecordCommands::RecordCommands(QObject *parent) : QObject(parent)
{
    commandWatch.setInterval(200);
    connect(&commandWatch, &QTimer::timeout, this, [this] {
        if (recorder && waiting && !waiting->waiting()) {
            // Stopping the timer first means that recorder->stop() is requested only once from
            // here; the ended handler still does the cleanup.
            commandWatch.stop();
            recorder->stop();
        }
    });
}

void RecordCommands::handle(const CaptureRequest &request, const CommandReplierPtr &replier)
{
    // One recorder at a time: the pointer stays set until its ended signal has been handled.
    if (recorder) {
        replier->send(failure(CommandFailed, QStringLiteral("a recording is already running")));
        return;
    }
    QVector<QRect> screens;
    QVector<qreal> ratios;
    int under = -1;
    const QList<QScreen *> all = QGuiApplication::screens();
    for (int i = 0; i < all.size(); ++i) {
        screens << all[i]->geometry();
        ratios << all[i]->devicePixelRatio();
        if (all[i] == QGuiApplication::screenAt(QCursor::pos())) under = i;
    }
    QString error;
    const RecordingArea area = recordingArea(request, screens, ratios, under, &error);
    if (area.native.isEmpty()) {
        replier->send(failure(CommandUsage, error));
        return;
    }
    VideoSettings settings;
    if (!parseVideoFormat(request.format, &settings.format)) {
        replier->send(
            failure(CommandUsage, QStringLiteral("'%1' is not a video format").arg(request.format)));
        return;
    }
    settings.fps = request.fps;
    const QString file =
        recordingFileName(request.path, videoFormatSuffix(settings.format), QDateTime::currentDateTime());
    recorder = new Recorder(area, settings, request.durationMs, file, this);
    waiting = replier;
    connect(recorder, &Recorder::ended, this, [this](const RecordingResult &r) {
        CommandReply reply;
        reply.path = r.path;
        if (r.cancelled) {
            reply.status = CommandFailed;
            reply.message = QStringLiteral("the recording was cancelled");
        } else if (!r.error.isEmpty()) {
            reply.status = CommandFailed;
            // A path alongside an error means that part of the recording was kept, so the message
            // says where.
            reply.message =
                r.path.isEmpty()
                    ? QStringLiteral("recording failed: %1").arg(r.error)
                    : QStringLiteral("the recording stopped early (%1); what was recorded is in %2")
                          .arg(r.error, r.path);
        }
        if (waiting) waiting->send(reply);
        waiting.reset();
        commandWatch.stop();
        // This runs inside the recorder's own signal, so deleting it directly would destroy the
        // object while it is still emitting.
        recorder->deleteLater();
        recorder = nullptr;
    });
    // The handler, the replier and the timer are in place before the start, so an early end would
    // still be answered and would stop the timer.
    commandWatch.start();
    recorder->start();
}
