#pragma once

#include "platform/loopbackport.h"
#include "services/servicelimits.h"

#include <QHash>
#include <QSet>
#include <functional>

#include <QList>
#include <QObject>
#include <QSslError>
#include <QString>

class QJsonObject;
class QNetworkAccessManager;
class QNetworkReply;

// Translation and language detection against the translation server's JSON interface.
class LibreTranslateAPI : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *defaultBaseUrl = "http://127.0.0.1:8199/";

    explicit LibreTranslateAPI(QObject *parent = nullptr);

    // The endpoint names are appended to this URL; a missing final "/" is added.
    void setBaseUrl(const QString &url);
    QString baseUrl() const { return base; }
    void setApiKey(const QString &key);
    // True for the built-in address: a loopback port that any local user may take before the
    // server starts. Nothing is sent there while another user's program listens on it, and the
    // key only when the listener is the user's own.
    static bool isDefaultAddress(const QString &url);
    // Who listens on the built-in port (tests put their own answer here).
    void setPortOwnerCheck(std::function<LoopbackPort::Owner(quint16)> check)
    {
        portOwner = std::move(check);
    }

    void setLimits(const ServiceLimits &newLimits) { limits = newLimits; }

    // Each returns at once with the request's id (never 0); exactly one of its two signals
    // follows with that id, unless the request is cancelled first.
    quint64 translate(const QString &text, const QString &source, const QString &target);
    quint64 detectLanguage(const QString &text);
    // Ends the request without any signal; an unknown or finished id is ignored.
    void cancel(quint64 id);

signals:
    void translationSuccess(const QString &translatedText, const QString &lang, quint64 id);
    void translationError(const QString &errorMsg, quint64 id);
    void detectSuccess(const QString &language, double confidence, quint64 id);
    void detectError(const QString &errorMsg, quint64 id);

private slots:
    void onSslErrors(QNetworkReply *reply, const QList<QSslError> &errors);

private:
    quint64 post(const QString &endpoint, QJsonObject body,
                 void (LibreTranslateAPI::*onFinished)(QNetworkReply *, quint64));
    void onReplyFinished(QNetworkReply *reply, quint64 id);
    void onDetectReplyFinished(QNetworkReply *reply, quint64 id);
    // The limit or network failure of a finished reply, or empty.
    static QString replyFailure(QNetworkReply *reply);

    QNetworkAccessManager *manager;
    QString base;
    QString apiKey;
    ServiceLimits limits;
    quint64 lastId = 0;
    QHash<quint64, QNetworkReply *> running;
    QSet<quint64> refused; // requests not sent, whose error is still to be reported
    std::function<LoopbackPort::Owner(quint16)> portOwner;
};
