/*
 * Ends a network exchange that takes too long or answers too much. boundReply() starts a deadline
 * and watches the size; the first limit hit stores its reason as a property of the reply and
 * aborts it. limitFailure() reads that property afterwards, so the state lives and dies with the
 * reply.
 */
#include "services/servicelimits.h"

#include <QCoreApplication>
#include <QNetworkReply>
#include <QTimer>

static const char *const failureProperty = "sniporaLimitFailure";
static const char *const capProperty = "sniporaAnswerCap";

static QString tooLargeText(qint64 maxBytes)
{
    return QCoreApplication::translate("ServiceLimits", "服务器的回答超过 %1 MB，已中止")
        .arg(maxBytes / (1024.0 * 1024.0));
}

void askForPlainAnswer(QNetworkRequest *request)
{
    request->setRawHeader("Accept-Encoding", "identity");
}

void boundReply(QNetworkReply *reply, const ServiceLimits &limits)
{
    // The reason is stored before abort(), which may emit finished() before it returns, so a
    // handler can already ask limitFailure(). The first reason stays, and a finished reply is left
    // alone when the timer fires late.
    const auto stop = [reply](const QString &why) {
        if (!reply->isRunning() || reply->property(failureProperty).isValid()) return;
        reply->setProperty(failureProperty, why);
        reply->abort();
    };
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, [stop, limits] {
        stop(QCoreApplication::translate("ServiceLimits", "请求超时（%1 秒内没有完成）")
                 .arg(limits.timeoutMs / 1000.0));
    });
    deadline->start(limits.timeoutMs);
    reply->setProperty(capProperty, limits.maxAnswerBytes);
    const auto tooLarge = [limits] { return tooLargeText(limits.maxAnswerBytes); };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, stop, limits, tooLarge] {
        bool known = false;
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && announced > limits.maxAnswerBytes) stop(tooLarge());
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [stop, limits, tooLarge](qint64 received, qint64 total) {
                         // The total is -1 when the server gave no length; then only the received
                         // count can pass the cap.
                         if (received > limits.maxAnswerBytes || total > limits.maxAnswerBytes)
                             stop(tooLarge());
                     });
}

QString limitFailure(const QNetworkReply *reply)
{
    const QString failure = reply->property(failureProperty).toString();
    if (!failure.isEmpty()) return failure;
    bool capped = false;
    const qint64 cap = reply->property(capProperty).toLongLong(&capped);
    // bytesAvailable() counts unread data only, so call this before reading the answer. A reply
    // that never went through boundReply() has no cap property and is not measured.
    if (capped && reply->bytesAvailable() > cap) return tooLargeText(cap);
    return QString();
}
