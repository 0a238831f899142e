#pragma once

#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QSslError>
#include <QString>

class QImage;
class QNetworkAccessManager;
class QNetworkReply;

// Uploads one PNG per request to the OCR server and reports the recognised lines.
class TrWebOcrAPI : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *defaultApiUrl = "http://127.0.0.1:8089/api/tr-run/";

    explicit TrWebOcrAPI(QObject *parent = nullptr);

    void setApiUrl(const QString &url);
    QString apiUrl() const { return requestUrl; }

    // Returns at once; exactly one of ocrSuccess/ocrError follows for this image.
    void recognizeImage(const QImage &image);

signals:
    void ocrSuccess(const QString &allText, const QJsonArray &rawOut);
    void ocrError(const QString &errorMsg);

private slots:
    void onReplyFinished();
    void onSslErrors(QNetworkReply *reply, const QList<QSslError> &errors);

private:
    QNetworkAccessManager *manager;
    QString requestUrl;
};
