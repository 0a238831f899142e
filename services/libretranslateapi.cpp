/*
 * Sends JSON requests to a translation server and hands each outcome back as a signal carrying the
 * request's id. translate and detectLanguage only build a body; post checks who listens on the
 * default port, adds the key, sends, and keeps the reply in running until its finished handler
 * passes it on for parsing. A request held back because of the port's owner waits in refused
 * instead, so cancel looks in both places. Base address and key are read at sending, so changing
 * them affects later requests only.
 */
#include "services/libretranslateapi.h"
#include "services/answerparse.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>
#include <QtDebug>

LibreTranslateAPI::LibreTranslateAPI(QObject *parent)
    : QObject(parent), manager(new QNetworkAccessManager(this)), base(QString::fromLatin1(defaultBaseUrl)),
      portOwner([](quint16 port) { return LoopbackPort::listenerOwner(port); })
{
    connect(manager, &QNetworkAccessManager::sslErrors, this, &LibreTranslateAPI::onSslErrors);
}

void LibreTranslateAPI::setBaseUrl(const QString &url)
{
    // Without the final slash, post would glue the endpoint name onto the last part of the
    // address.
    base = url.endsWith(QLatin1Char('/')) ? url : url + QLatin1Char('/');
}

bool LibreTranslateAPI::isDefaultAddress(const QString &url)
{
    const QString trimmed = url.trimmed();
    // Blank input counts as the default address. The slash added below lets the address match when
    // typed without one, since defaultBaseUrl ends in a slash.
    if (trimmed.isEmpty()) return true;
    const QUrl given(trimmed.endsWith(QLatin1Char('/')) ? trimmed : trimmed + QLatin1Char('/'));
    return given.adjusted(QUrl::NormalizePathSegments) == QUrl(QString::fromLatin1(defaultBaseUrl));
}

void LibreTranslateAPI::setApiKey(const QString &key)
{
    apiKey = key;
}

quint64 LibreTranslateAPI::post(const QString &endpoint, QJsonObject body,
                                void (LibreTranslateAPI::*onFinished)(QNetworkReply *, quint64))
{
    // Stays true for a configured server. At the default address only a listener of the current
    // user keeps it true; any other answer except OtherUser still lets the text go out, but
    // without the key.
    bool keySafe = true;
    if (isDefaultAddress(base)) {
        const LoopbackPort::Owner owner = portOwner(quint16(QUrl(base).port(80)));
        if (owner == LoopbackPort::Owner::OtherUser) {
            // Drawn from the same counter as sent requests, so a caller can cancel a refused
            // request by its id in the same way.
            const quint64 id = ++lastId;
            refused.insert(id);
            const bool detect = onFinished == &LibreTranslateAPI::onDetectReplyFinished;
            // Reported from the event loop, like every answer.
            QTimer::singleShot(0, this, [this, id, detect] {
                // remove returns false when cancel has already taken the id, and then no signal
                // may follow.
                if (!refused.remove(id)) return;
                const QString why = tr(
                    "翻译服务器的默认地址（本机 8199 端口）被本机另一个用户的程序占用，为保护您的文字和密钥，"
                    "没有发送。请在设置中填写您自己的翻译服务器。");
                if (detect)
                    emit detectError(why, id);
                else
                    emit translationError(why, id);
            });
            return id;
        }
        keySafe = owner == LoopbackPort::Owner::CurrentUser;
    }
    QNetworkRequest request{QUrl(base + endpoint)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setSslConfiguration(QSslConfiguration::defaultConfiguration());
    askForPlainAnswer(&request);
    if (!apiKey.isEmpty() && keySafe) body.insert(QStringLiteral("api_key"), apiKey);
    QNetworkReply *reply = manager->post(request, QJsonDocument(body).toJson(QJsonDocument::Indented));
    // Incremented before use, so the first id is 1 and 0 is never handed out.
    const quint64 id = ++lastId;
    running.insert(id, reply);
    boundReply(reply, limits);
    connect(reply, &QNetworkReply::finished, this, [this, reply, id, onFinished] {
        // The id goes before the handler emits, so a slot that calls cancel with it finds nothing
        // to abort. deleteLater waits for the event loop, which leaves the reply readable for the
        // handler below.
        running.remove(id);
        reply->deleteLater();
        (this->*onFinished)(reply, id);
    });
    return id;
}

quint64 LibreTranslateAPI::translate(const QString &text, const QString &source, const QString &target)
{
    QJsonObject body;
    body.insert(QStringLiteral("q"), text);
    body.insert(QStringLiteral("source"), source);
    body.insert(QStringLiteral("target"), target);
    body.insert(QStringLiteral("format"), QStringLiteral("text"));
    return post(QStringLiteral("translate"), body, &LibreTranslateAPI::onReplyFinished);
}

quint64 LibreTranslateAPI::detectLanguage(const QString &text)
{
    QJsonObject body;
    body.insert(QStringLiteral("q"), text);
    return post(QStringLiteral("detect"), body, &LibreTranslateAPI::onDetectReplyFinished);
}

void LibreTranslateAPI::cancel(quint64 id)
{
    refused.remove(id);
    QNetworkReply *reply = running.take(id);
    if (!reply) return;
    // Must come before abort, which emits finished at once: the lambda from post would otherwise
    // run and report an error for a cancelled request.
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

QString LibreTranslateAPI::replyFailure(QNetworkReply *reply)
{
    // Asked first, so a limit's own message wins over the network error the reply may also carry.
    const QString limit = limitFailure(reply);
    if (!limit.isEmpty()) return limit;
    if (reply->error() != QNetworkReply::NoError)
        return QStringLiteral("Network Error: %1").arg(reply->errorString());
    return QString();
}

void LibreTranslateAPI::onReplyFinished(QNetworkReply *reply, quint64 id)
{
    const QString failure = replyFailure(reply);
    if (!failure.isEmpty()) {
        emit translationError(failure, id);
        return;
    }

    const TranslationAnswer answer = parseTranslationAnswer(reply->readAll());
    if (answer.ok)
        emit translationSuccess(answer.translatedText, QStringLiteral("en"), id);
    else
        emit translationError(answer.error, id);
}

void LibreTranslateAPI::onDetectReplyFinished(QNetworkReply *reply, quint64 id)
{
    const QString failure = replyFailure(reply);
    if (!failure.isEmpty()) {
        emit detectError(failure, id);
        return;
    }

    const DetectionAnswer answer = parseDetectionAnswer(reply->readAll());
    if (answer.ok)
        emit detectSuccess(answer.language, answer.confidence, id);
    else
        emit detectError(answer.error, id);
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
