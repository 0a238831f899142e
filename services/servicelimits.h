#pragma once

#include <QString>
#include <QtGlobal>

class QNetworkReply;

// What one recognition or translation exchange may take.
struct ServiceLimits {
    int timeoutMs = 30000;
    qint64 maxAnswerBytes = 4 * 1024 * 1024;
};

// Aborts the reply at the deadline or as soon as its answer passes the size cap; the reply then
// finishes with OperationCanceledError and limitFailure() tells why.
void boundReply(QNetworkReply *reply, const ServiceLimits &limits);
// Why boundReply ended the reply, in Chinese; empty when it did not.
QString limitFailure(const QNetworkReply *reply);
