#include "services/trwebocrapi.h"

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
    const quint64 id = ++lastId;
    if (image.isNull()) {
        emit ocrError(QStringLiteral("传入的图片为空"), id);
        return id;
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
    running.insert(id, reply);
    boundReply(reply, limits);
    connect(reply, &QNetworkReply::finished, this, [this, reply, id] { onReplyFinished(reply, id); });
    return id;
}

void TrWebOcrAPI::cancel(quint64 id)
{
    QNetworkReply *reply = running.take(id);
    if (!reply) return;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void TrWebOcrAPI::onReplyFinished(QNetworkReply *reply, quint64 id)
{
    running.remove(id);
    reply->deleteLater();

    const QString limit = limitFailure(reply);
    if (!limit.isEmpty()) {
        emit ocrError(limit, id);
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        emit ocrError(QStringLiteral("网络错误: %1").arg(reply->errorString()), id);
        return;
    }

    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(reply->readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        emit ocrError(QStringLiteral("JSON 解析失败: ") + parseError.errorString(), id);
        return;
    }

    const QJsonObject root = doc.object();
    if (root.value(QStringLiteral("code")).toInt(0) != 200) {
        const QString msg = root.contains(QStringLiteral("msg"))
                                ? root.value(QStringLiteral("msg")).toString()
                                : QStringLiteral("未知错误");
        emit ocrError(QStringLiteral("API返回错误: %1").arg(msg), id);
        return;
    }

    const QJsonArray rawOut =
        root.value(QStringLiteral("data")).toObject().value(QStringLiteral("raw_out")).toArray();
    QString allText;
    for (const QJsonValue &element : rawOut) {
        const QJsonArray line = element.toArray();
        if (line.size() > 1) allText += line.at(1).toString() + QLatin1Char('\n');
    }
    emit ocrSuccess(allText.trimmed(), rawOut, id);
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
