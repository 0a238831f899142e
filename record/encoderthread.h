#pragma once

#include "record/videoencoder.h"

#include <QImage>
#include <QObject>
#include <QThread>

#include <atomic>
#include <memory>

// Runs a VideoEncoder on a thread of its own. The GUI thread hands frames over and never waits:
// when the encoder falls behind by more than a few frames, new ones are dropped (the encoder then
// repeats the last one it has, so the timing stays true) and counted.
class EncoderThread : public QObject
{
    Q_OBJECT
public:
    explicit EncoderThread(QObject *parent = nullptr);
    ~EncoderThread() override;

    // Opens the file on the encoder's thread; opened() tells how it went.
    void start(const QString &fileName, const VideoSettings &settings);
    // False when the frame was dropped because the encoder is behind or has stopped.
    bool addFrame(const QImage &image, qint64 index);
    // Closes the file (removes it when discarding); finished() follows. Further frames are refused.
    void finish(bool discard = false);

    qint64 droppedFrames() const { return dropped; }
    qint64 bytesWritten() const { return bytes; }
    static constexpr int kMaxQueuedFrames = 8;

signals:
    void opened(bool ok, const QString &error);
    // Writing failed (e.g. the disk is full): the recording should stop; the file is still closed
    // by finish().
    void failed(const QString &error);
    void finished(bool ok, const QString &error, qint64 framesWritten);

private:
    QThread thread;
    QObject *worker = nullptr; // lives on `thread`
    std::shared_ptr<VideoEncoder> encoder;
    std::atomic<int> queued{0};
    std::atomic<qint64> dropped{0};
    std::atomic<qint64> bytes{0};
    std::atomic<bool> closing{false};
};
