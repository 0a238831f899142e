#pragma once

#include "services/codereader.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <atomic>
#include <memory>

class QThread;
class QTimer;
class LocalOcrWorker;

// What one local recognition found. error is a sentence for the user (empty on success); a result
// with codes but no text is a success.
struct LocalOcrResult {
    QStringList lines;
    QString text; // the lines as laid out, for reading and copying
    QVector<DecodedCode> codes;
    QString error;
};
Q_DECLARE_METATYPE(LocalOcrResult)

// Recognition without a server: QR codes and barcodes, then text through the in-process engine, in
// a worker thread. One request at a time. The engine is loaded on the first request and released
// (with its thread) after idleReleaseMs without one.
class LocalOcrAPI : public QObject
{
    Q_OBJECT
public:
    static constexpr int defaultIdleReleaseMs = 3 * 60 * 1000;

    explicit LocalOcrAPI(QObject *parent = nullptr);
    ~LocalOcrAPI() override;

    void setLanguages(const QString &languages);
    QString languages() const { return languageList; }
    void setIdleReleaseMs(int ms);

    // Starts a recognition and returns its id, or 0 when one is running already (nothing starts).
    quint64 recognizeImage(const QImage &image);
    // Drops the request: its finished signal never comes. Other ids are ignored.
    void cancel(quint64 id);
    bool isBusy() const { return runningId != 0; }
    // Whether the worker thread with its engine exists now.
    bool isLoaded() const { return thread != nullptr; }

signals:
    void progress(quint64 id, int percent);
    void finished(quint64 id, const LocalOcrResult &result);

private:
    void startWorker();
    void stopWorker();
    void onWorkerDone(quint64 id, const LocalOcrResult &result);

    QString languageList = QStringLiteral("chi_sim+eng");
    QThread *thread = nullptr;
    LocalOcrWorker *worker = nullptr;
    QTimer *idleTimer;
    quint64 nextId = 1;
    quint64 runningId = 0;
    std::shared_ptr<std::atomic<bool>> cancelFlag;
};
