/*
 * Runs recognition in a worker thread and keeps the caller's side to one request at a time.
 * recognizeImage starts the thread if needed, sets runningId and queues run on the worker; its
 * signals come back queued, and onWorkerDone frees the slot and starts the idle timer that later
 * ends the thread. The two threads share only the atomic cancel flag, made anew for each request.
 */
#include "services/localocrapi.h"

#include "services/localocrworker.h"
#include "services/ocrimageprep.h"

#include <QThread>
#include <QTimer>

void LocalOcrWorker::run(quint64 id, const QImage &image, const QString &languages,
                         std::shared_ptr<std::atomic<bool>> cancelled)
{
    LocalOcrResult result;
    emit progress(id, 0);
    result.codes = CodeReader::decode(image);
    // The code scan cannot be interrupted, so the flag is read after it. done is emitted even
    // then, because onWorkerDone needs it to end the busy state.
    if (*cancelled) {
        emit done(id, result);
        return;
    }
    const QString loadError = engine.load(languages);
    if (!loadError.isEmpty()) {
        result.error = loadError;
        emit done(id, result);
        return;
    }
    emit progress(id, 5);
    // The engine's 0 to 100 is mapped onto 5 to 100: 50 gives 5 + 4750 / 100 = 52.
    int shown = 5;
    const OcrEngine::Outcome outcome = engine.recognize(OcrImagePrep::prepare(image), [&](int percent) {
        if (*cancelled) return false;
        // The engine asks whether to go on many times a line; the window needs each new figure once.
        const int now = 5 + percent * 95 / 100;
        if (now != shown) emit progress(id, now);
        shown = now;
        return true;
    });
    result.lines = outcome.lines;
    result.text = outcome.layout.text();
    // Codes alone are a result; "no text" is only an error when nothing at all was found.
    if (!outcome.error.isEmpty() &&
        !(outcome.lines.isEmpty() && !result.codes.isEmpty() && outcome.error == OcrEngine::noTextError()))
        result.error = outcome.error;
    emit done(id, result);
}

LocalOcrAPI::LocalOcrAPI(QObject *parent) : QObject(parent), idleTimer(new QTimer(this))
{
    // Queued signals can carry the result between threads only once its type is registered.
    qRegisterMetaType<LocalOcrResult>();
    idleTimer->setSingleShot(true);
    idleTimer->setInterval(defaultIdleReleaseMs);
    connect(idleTimer, &QTimer::timeout, this, &LocalOcrAPI::stopWorker);
}

LocalOcrAPI::~LocalOcrAPI()
{
    // Lets a running recognition give up at its next check, so the wait in stopWorker is shorter.
    if (cancelFlag) *cancelFlag = true;
    stopWorker();
}

void LocalOcrAPI::setLanguages(const QString &languages)
{
    languageList = OcrEngine::parseLanguages(languages).join(QLatin1Char('+'));
}

void LocalOcrAPI::setIdleReleaseMs(int ms)
{
    idleTimer->setInterval(ms);
    if (idleTimer->isActive()) idleTimer->start();
}

quint64 LocalOcrAPI::recognizeImage(const QImage &image)
{
    if (isBusy()) return 0;
    // A timeout during the request would make stopWorker block until the recognition ends.
    idleTimer->stop();
    startWorker();
    runningId = nextId++;
    cancelFlag = std::make_shared<std::atomic<bool>>(false);
    const quint64 id = runningId;
    const QString languages = languageList;
    auto flag = cancelFlag;
    QMetaObject::invokeMethod(
        worker, [w = worker, id, image, languages, flag] { w->run(id, image, languages, flag); },
        Qt::QueuedConnection);
    return id;
}

void LocalOcrAPI::cancel(quint64 id)
{
    // runningId stays set, so isBusy remains true until the worker has reported done.
    if (id == 0 || id != runningId || !cancelFlag) return;
    *cancelFlag = true;
}

void LocalOcrAPI::startWorker()
{
    if (thread) return;
    thread = new QThread(this);
    thread->setObjectName(QStringLiteral("ocr"));
    worker = new LocalOcrWorker;
    worker->moveToThread(thread);
    connect(worker, &LocalOcrWorker::progress, this, [this](quint64 id, int percent) {
        // Progress queued before a cancel can arrive after it, hence the second look at the flag.
        if (id == runningId && cancelFlag && !*cancelFlag) emit progress(id, percent);
    });
    connect(worker, &LocalOcrWorker::done, this, &LocalOcrAPI::onWorkerDone);
    thread->start();
}

void LocalOcrAPI::stopWorker()
{
    idleTimer->stop();
    if (!thread) return;
    // quit takes effect only once a run in progress has returned; wait blocks until then.
    thread->quit();
    thread->wait();
    // The thread has ended, so the worker and its engine can go from here.
    delete worker;
    worker = nullptr;
    delete thread;
    thread = nullptr;
    runningId = 0;
}

void LocalOcrAPI::onWorkerDone(quint64 id, const LocalOcrResult &result)
{
    if (id != runningId) return;
    const bool dropped = cancelFlag && *cancelFlag;
    // Cleared before finished is emitted, so a slot can start the next recognition at once.
    runningId = 0;
    cancelFlag.reset();
    idleTimer->start();
    if (!dropped) emit finished(id, result);
}
