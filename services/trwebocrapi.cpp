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
    : QObject(parent), manager(new QNetworkAccessManager(this)),
      requestUrl(QString::fromLatin1(defaultApiUrl))
{
    connect(manager, &QNetworkAccessManager::sslErrors, this, &TrWebOcrAPI::onSslErrors);
}

void TrWebOcrAPI::setApiUrl(const QString &url)
{
    requestUrl = url;
}

void TrWebOcrAPI::recognizeImage(const QImage &image)
{
    if (image.isNull()) {
        emit ocrError(QStringLiteral("传入的图片为空"));
        return;
    }

    QNetworkRequest request{QUrl(requestUrl)};
    request.setSslConfiguration(QSslConfiguration::defaultConfiguration());

    auto *multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    auto *buffer = new QBuffer(multiPart);
    buffer->open(QIODevice::ReadWrite);
    image.save(buffer, "PNG");
    buffer->seek(0);

    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("image/png"));
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"file\"; filename=\"screenshot.png\""));
    part.setBodyDevice(buffer);
    multiPart->append(part);

    QNetworkReply *reply = manager->post(request, multiPart);
    multiPart->setParent(reply);
    connect(reply, &QNetworkReply::finished, this, &TrWebOcrAPI::onReplyFinished);
}

void TrWebOcrAPI::onReplyFinished()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply) return;
    reply->deleteLater();

    if (reply->error() != QNetworkReply::NoError) {
        emit ocrError(QStringLiteral("网络错误: %1").arg(reply->errorString()));
        return;
    }

    const OcrAnswer answer = parseOcrAnswer(reply->readAll());
    if (answer.ok)
        emit ocrSuccess(answer.allText, answer.rawOut);
    else
        emit ocrError(answer.error);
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
