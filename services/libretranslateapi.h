#pragma once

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

    // Each returns at once; exactly one of its two signals follows.
    void translate(const QString &text, const QString &source, const QString &target);
    void detectLanguage(const QString &text);

signals:
    void translationSuccess(const QString &translatedText, const QString &lang = QStringLiteral("en"));
    void translationError(const QString &errorMsg);
    void detectSuccess(const QString &language, double confidence);
    void detectError(const QString &errorMsg);

private slots:
    void onReplyFinished();
    void onDetectReplyFinished();
    void onSslErrors(QNetworkReply *reply, const QList<QSslError> &errors);

private:
    QNetworkReply *post(const QString &endpoint, QJsonObject body);

    QNetworkAccessManager *manager;
    QString base;
    QString apiKey;
};
