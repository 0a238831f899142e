#pragma once

#include <QString>
#include <QtGlobal>

class QNetworkReply;
class QNetworkRequest;

// What one recognition or translation exchange may take.
struct ServiceLimits {
    int timeoutMs = 30000;
    qint64 maxAnswerBytes = 4 * 1024 * 1024;
};

// Asks for the answer as sent, without compression: Qt would otherwise unpack a gzip answer
// whole, before any cap could look at it (a few MB that expand to GB).
void askForPlainAnswer(QNetworkRequest *request);
// Aborts the reply at the deadline or as soon as its answer passes the size cap; the reply then
// finishes with OperationCanceledError and limitFailure() tells why.
void boundReply(QNetworkReply *reply, const ServiceLimits &limits);
// Why boundReply ended the reply, in Chinese; empty when it did not. Also looks at the finished
// answer itself: a fast answer without a length can end before any progress report passes the cap.
QString limitFailure(const QNetworkReply *reply);
