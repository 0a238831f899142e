#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QString>

// The servers' JSON answers, read without a network so they can be checked on their own.
// Exactly one of the text fields or error is meaningful, as ok says.

struct OcrAnswer {
    bool ok = false;
    QString allText; // recognised lines joined by "\n", trimmed
    QJsonArray rawOut;
    QString error;
};
OcrAnswer parseOcrAnswer(const QByteArray &body);

struct TranslationAnswer {
    bool ok = false;
    QString translatedText;
    QString error;
};
TranslationAnswer parseTranslationAnswer(const QByteArray &body);

struct DetectionAnswer {
    bool ok = false;
    QString language;
    double confidence = 0;
    QString error;
};
DetectionAnswer parseDetectionAnswer(const QByteArray &body);
