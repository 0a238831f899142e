#include "services/libretranslateapi.h"
#include "services/answerparse.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QtDebug>

LibreTranslateAPI::LibreTranslateAPI(QObject *parent)
    : QObject(parent), manager(new QNetworkAccessManager(this)), base(QString::fromLatin1(defaultBaseUrl))
{
    connect(manager, &QNetworkAccessManager::sslErrors, this, &LibreTranslateAPI::onSslErrors);
}

void LibreTranslateAPI::setBaseUrl(const QString &url)
{
    base = url.endsWith(QLatin1Char('/')) ? url : url + QLatin1Char('/');
}

void LibreTranslateAPI::setApiKey(const QString &key)
{
    apiKey = key;
}

QNetworkReply *LibreTranslateAPI::post(const QString &endpoint, QJsonObject body)
{
    QNetworkRequest request{QUrl(base + endpoint)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setSslConfiguration(QSslConfiguration::defaultConfiguration());
    if (!apiKey.isEmpty()) body.insert(QStringLiteral("api_key"), apiKey);
    return manager->post(request, QJsonDocument(body).toJson(QJsonDocument::Indented));
}

void LibreTranslateAPI::translate(const QString &text, const QString &source, const QString &target)
{
    QJsonObject body;
    body.insert(QStringLiteral("q"), text);
    body.insert(QStringLiteral("source"), source);
    body.insert(QStringLiteral("target"), target);
    body.insert(QStringLiteral("format"), QStringLiteral("text"));
    QNetworkReply *reply = post(QStringLiteral("translate"), body);
    connect(reply, &QNetworkReply::finished, this, &LibreTranslateAPI::onReplyFinished);
}

void LibreTranslateAPI::detectLanguage(const QString &text)
{
    QJsonObject body;
    body.insert(QStringLiteral("q"), text);
    QNetworkReply *reply = post(QStringLiteral("detect"), body);
    connect(reply, &QNetworkReply::finished, this, &LibreTranslateAPI::onDetectReplyFinished);
}

void LibreTranslateAPI::onReplyFinished()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply) return;
    reply->deleteLater();

    if (reply->error() != QNetworkReply::NoError) {
        emit translationError(QStringLiteral("Network Error: %1").arg(reply->errorString()));
        return;
    }

    const TranslationAnswer answer = parseTranslationAnswer(reply->readAll());
    if (answer.ok)
        emit translationSuccess(answer.translatedText, QStringLiteral("en"));
    else
        emit translationError(answer.error);
}

void LibreTranslateAPI::onDetectReplyFinished()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply) return;
    reply->deleteLater();

    if (reply->error() != QNetworkReply::NoError) {
        emit detectError(QStringLiteral("Network Error: ") + reply->errorString());
        return;
    }

    const DetectionAnswer answer = parseDetectionAnswer(reply->readAll());
    if (answer.ok)
        emit detectSuccess(answer.language, answer.confidence);
    else
        emit detectError(answer.error);
}

void LibreTranslateAPI::onSslErrors(QNetworkReply *reply, const QList<QSslError> &errors)
{
    Q_UNUSED(reply)
    // Not ignored: the reply then fails and is reported as a network error.
    QString text;
    for (const QSslError &error : errors)
        text += error.errorString() + QStringLiteral("; ");
    qWarning().noquote() << "SSL Errors occurred:" << text;
}
