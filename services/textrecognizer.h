#pragma once

#include "services/servicelimits.h"

#include <QJsonArray>
#include <QObject>

class QImage;

// A recognition engine. Every request has an id (never 0) that its answer carries, so a caller
// can tell its own answer from a late one and cancel what it no longer wants.
class TextRecognizer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~TextRecognizer() override = default;

    // Returns at once with the request's id; exactly one of ocrSuccess/ocrError with that id
    // follows unless the request is cancelled first.
    virtual quint64 recognizeImage(const QImage &image) = 0;
    // Ends the request without any signal; an unknown or finished id is ignored.
    virtual void cancel(quint64 id) = 0;
    virtual void setLimits(const ServiceLimits &limits) = 0;

signals:
    void ocrSuccess(const QString &allText, const QJsonArray &rawOut, quint64 id);
    void ocrError(const QString &errorMsg, quint64 id);
    // Share of the work done, 0 to 100; engines that cannot tell do not send it.
    void progress(quint64 id, int percent);
};
