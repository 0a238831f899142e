/*
 * Keeps slow encoding off the calling thread by posting lambdas to a worker object that lives on
 * the encoder's thread. They run there one at a time in posting order, so frames follow the open
 * and the closing follows the frames. Results are posted back and emitted as signals on this
 * object's own thread.
 */
#include "record/encoderthread.h"

EncoderThread::EncoderThread(QObject *parent) : QObject(parent), encoder(std::make_shared<VideoEncoder>())
{
    thread.setObjectName(QStringLiteral("encoder"));
    worker = new QObject;
    worker->moveToThread(&thread);
    // The worker belongs to the other thread, so it is deleted there as that thread finishes.
    connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
    thread.start();
}

// The worker only posts back to this object while the destructor waits for the thread, so it is
// alive for every post.
EncoderThread::~EncoderThread()
{
    closing = true;
    // Whatever is queued is written and the file closed before the thread ends.
    auto e = encoder;
    QMetaObject::invokeMethod(worker, [e] {
        if (e->isOpen()) e->finish(nullptr);
    });
    thread.quit();
    thread.wait();
}

void EncoderThread::start(const QString &fileName, const VideoSettings &settings)
{
    auto e = encoder;
    QMetaObject::invokeMethod(worker, [this, e, fileName, settings] {
        QString error;
        const bool ok = e->open(fileName, settings, &error);
        QMetaObject::invokeMethod(this, [this, ok, error] { emit opened(ok, error); });
    });
}

bool EncoderThread::addFrame(const QImage &image, qint64 index)
{
    // The frame being encoded still counts, since the count drops only after encoding: with eight
    // pending, a ninth is refused.
    if (closing || queued.load() >= kMaxQueuedFrames) {
        ++dropped;
        return false;
    }
    ++queued;
    auto e = encoder;
    QMetaObject::invokeMethod(worker, [this, e, image, index] {
        const bool wasFailed = e->failed();
        e->addFrame(image, index);
        bytes = e->bytesWritten();
        --queued;
        // Only the change to failed is reported, so later frames do not repeat the signal.
        if (!wasFailed && e->failed()) {
            const QString error = e->errorString();
            QMetaObject::invokeMethod(this, [this, error] { emit failed(error); });
        }
    });
    return true;
}

void EncoderThread::finish(bool discard)
{
    // The exchange makes a second call return without posting another close.
    if (closing.exchange(true)) return;
    auto e = encoder;
    QMetaObject::invokeMethod(worker, [this, e, discard] {
        QString error;
        bool ok = true;
        if (discard)
            e->discard();
        else
            ok = e->finish(&error);
        const qint64 written = e->framesWritten();
        QMetaObject::invokeMethod(this, [this, ok, error, written] { emit finished(ok, error, written); });
    });
}
