/*
 * Sends an image as a PNG form upload and turns the HTTP reply into one success or error signal.
 * recognizeImage() files the reply in running under its id; either onReplyFinished() or cancel()
 * takes it out again and schedules its deletion, so a request ends by just one of the two.
 */
#include "services/trwebocrapi.h"
#include "services/answerparse.h"

#include <QBuffer>
#include <QHttpMultiPart>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QtDebug>

TrWebOcrAPI::TrWebOcrAPI(QObject *parent)
    : TextRecognizer(parent), manager(new QNetworkAccessManager(this)),
      requestUrl(QString::fromLatin1(defaultApiUrl))
{
    connect(manager, &QNetworkAccessManager::sslErrors, this, &TrWebOcrAPI::onSslErrors);
}

void TrWebOcrAPI::setApiUrl(const QString &url)
{
    requestUrl = url;
}

quint64 TrWebOcrAPI::recognizeImage(const QImage &image)
{
    // Incremented before use, so the first id is 1 and 0 stays free to mean "no request".
    const quint64 id = ++lastId;
    if (image.isNull()) {
        // Emitted before the caller has the id; a queued connection delivers it after this call
        // has returned.
        emit ocrError(tr("传入的图片为空"), id);
        return id;
    }

    QNetworkRequest request{QUrl(requestUrl)};
    request.setSslConfiguration(QSslConfiguration::defaultConfiguration());
    askForPlainAnswer(&request);

    auto *multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    // The buffer belongs to the multipart and the multipart, further down, to the reply. The data
    // thus lives as long as the upload, and deleting the reply frees all three.
    auto *buffer = new QBuffer(multiPart);
    buffer->open(QIODevice::ReadWrite);
    image.save(buffer, "PNG");
    // Saving leaves the position at the end of the data; without the rewind the upload would start
    // there and find nothing to read.
    buffer->seek(0);

    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("image/png"));
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"file\"; filename=\"screenshot.png\""));
    part.setBodyDevice(buffer);
    multiPart->append(part);

    QNetworkReply *reply = manager->post(request, multiPart);
    multiPart->setParent(reply);
    running.insert(id, reply);
    boundReply(reply, limits);
    connect(reply, &QNetworkReply::finished, this, [this, reply, id] { onReplyFinished(reply, id); });
    return id;
}

void TrWebOcrAPI::cancel(quint64 id)
{
    QNetworkReply *reply = running.take(id);
    if (!reply) return;
    // Must precede abort(), which emits finished: still connected, it would run onReplyFinished()
    // and report an error for a cancelled request.
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void TrWebOcrAPI::onReplyFinished(QNetworkReply *reply, quint64 id)
{
    running.remove(id);
    reply->deleteLater();

    // Asked before the general error check, so a limit that was hit is reported with its own
    // message.
    const QString limit = limitFailure(reply);
    if (!limit.isEmpty()) {
        emit ocrError(limit, id);
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        emit ocrError(tr("网络错误: %1").arg(reply->errorString()), id);
        return;
    }

    const OcrAnswer answer = parseOcrAnswer(reply->readAll());
    if (answer.ok)
        emit ocrSuccess(answer.allText, answer.rawOut, id);
    else
        emit ocrError(answer.error, id);
}

void TrWebOcrAPI::onSslErrors(QNetworkReply *reply, const QList<QSslError> &errors)
{
    Q_UNUSED(reply)
    // Not ignored: the reply then fails and is reported as a network error.
    QString text;
    for (const QSslError &error : errors)
        text += error.errorString() + QStringLiteral("; ");
    qWarning().noquote() << "SSL Errors:" << text;
}
