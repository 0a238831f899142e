#pragma once

#include "record/encoderthread.h"
#include "record/videoencoder.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>

#include "record/recordpanel.h"

// What to record: an area of the desktop in logical pixels, and the same area in the screen's own
// (device) pixels, which the frames have.
struct RecordingArea {
    QRect logical;
    QRect native;
    qreal ratio = 1.0;
};

struct RecordingResult {
    QString path;  // the file written; empty when nothing was kept
    QString error; // why it stopped early or failed; empty after a normal stop
    bool cancelled = false;
    qint64 frames = 0;  // frames in the file
    qint64 dropped = 0; // frames the encoder was too far behind for (repeats took their place)
    qint64 bytes = 0;
};

// One recording: grabs the area on the GUI thread at the frame rate, hands the frames to the
// encoder's thread, shows the panel outside the area, and ends with ended().
class Recorder : public QObject
{
    Q_OBJECT
public:
    Recorder(const RecordingArea &area, const VideoSettings &settings, int durationMs,
             const QString &fileName, QObject *parent = nullptr);
    ~Recorder() override;

    void start();
    // Keeps what was recorded.
    void stop();
    // Ends without a file.
    void cancel();
    // Pauses, or resumes where it paused: the video goes on from its last frame, and the time
    // paused counts neither in it nor in the duration.
    void togglePause();
    bool paused() const { return pausedAt >= 0; }
    bool running() const { return state == State::Running || state == State::Opening; }
    RecordPanel *panelWidget() const { return panel; }

signals:
    // The first frame was taken.
    void started();
    void ended(const RecordingResult &result);

private:
    enum class State { Idle, Opening, Running, Closing, Done };
    void onOpened(bool ok, const QString &error);
    void tick();
    // Time recorded so far: the clock without the pauses.
    qint64 recordedMs() const;
    void end(const QString &error, bool cancelled);
    void onFinished(bool ok, const QString &error, qint64 frames);

    RecordingArea area;
    VideoSettings settings;
    int durationMs = 0;
    QString fileName;
    EncoderThread encoder;
    QPointer<RecordPanel> panel;
    QTimer frameTimer;
    QTimer panelTimer;
    QElapsedTimer clock;
    qint64 lastIndex = -1;
    qint64 pausedFor = 0; // ms of the clock spent paused
    qint64 pausedAt = -1;
    State state = State::Idle;
    RecordingResult result;
};
