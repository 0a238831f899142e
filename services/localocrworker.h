/*
 * Does the work of one recognition, codes first and then text, and reports through signals; done
 * ends each run, including a cancelled or failed one.
 */
#pragma once

#include "services/localocrapi.h"
#include "services/ocrengine.h"

#include <QObject>

// Lives in LocalOcrAPI's thread and owns the engine there.
class LocalOcrWorker : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    void run(quint64 id, const QImage &image, const QString &languages,
             std::shared_ptr<std::atomic<bool>> cancelled);

signals:
    void progress(quint64 id, int percent);
    void done(quint64 id, const LocalOcrResult &result);

private:
    OcrEngine engine;
};
