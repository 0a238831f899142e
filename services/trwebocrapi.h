#pragma once

#include "services/textrecognizer.h"

#include <QHash>

#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QSslError>
#include <QString>

class QImage;
class QNetworkAccessManager;
class QNetworkReply;

// Uploads one PNG per request to the OCR server and reports the recognised lines.
class TrWebOcrAPI : public TextRecognizer
{
    Q_OBJECT
public:
    static constexpr const char *defaultApiUrl = "http://127.0.0.1:8089/api/tr-run/";

    explicit TrWebOcrAPI(QObject *parent = nullptr);

    void setApiUrl(const QString &url);
    QString apiUrl() const { return requestUrl; }

    // A null image fails at once, before the call returns.
    quint64 recognizeImage(const QImage &image) override;
    void cancel(quint64 id) override;
    void setLimits(const ServiceLimits &newLimits) override { limits = newLimits; }

private slots:
    void onSslErrors(QNetworkReply *reply, const QList<QSslError> &errors);

private:
    void onReplyFinished(QNetworkReply *reply, quint64 id);

    QNetworkAccessManager *manager;
    QString requestUrl;
    ServiceLimits limits;
    quint64 lastId = 0;
    QHash<quint64, QNetworkReply *> running;
};
