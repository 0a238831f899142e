#pragma once

#include "capture/capturewidget.h"
#include "command/commandserver.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

class QTimer;

// Carries out the commands handed to the running instance: captures without the overlay, the
// overlay on request (answered when the user copies, saves, pins or cancels), and pins of files.
class CaptureCommands : public QObject
{
    Q_OBJECT
public:
    explicit CaptureCommands(CaptureWidget *controller);
    void handle(const CaptureRequest &request, const CommandReplierPtr &replier);

private:
    void startGui(const CaptureRequest &request, const CommandReplierPtr &replier);
    void takeDirect(const CaptureRequest &request, const CommandReplierPtr &replier);
    void grabDirect(const CaptureRequest &request, const CommandReplierPtr &replier);
    void runQueuedDirect();
    void pinFile(const CaptureRequest &request, const CommandReplierPtr &replier);
    void onPictureDelivered(const QPixmap &picture, const QRect &globalRect,
                            CaptureWidget::OutputAction action);
    void onCaptureEnded();
    void onCaptureFailed(const QString &why);
    // The area a direct capture takes, in global logical pixels; empty with a reason when not on
    // the desktop.
    QRect targetArea(const CaptureRequest &request, QString *error) const;
    // Writes, copies and pins the picture as the request asks; the reply says how it went.
    CommandReply deliver(const CaptureRequest &request, const QImage &picture, const QRect &globalRect,
                         bool copied, bool pinned);

    QPointer<CaptureWidget> controller;
    // The gui command waiting for its overlay to end.
    struct Pending {
        CaptureRequest request;
        CommandReplierPtr replier;
        bool opened = false;
    };
    std::unique_ptr<Pending> pending;
    // Direct captures whose time came while an overlay was on screen: the picture would show it.
    struct Direct {
        CaptureRequest request;
        CommandReplierPtr replier;
    };
    QList<Direct> afterOverlay;
};

// Where a picture of a command goes: the file itself, or a time-stamped name in the folder that
// does not overwrite an earlier picture.
QString commandPictureFileName(const QString &path, const QDateTime &time);
