/*
 * Turns the JSON bodies of text recognition, translation and language detection services into
 * plain answer structs. Each parser returns early with either ok set or an error text, so callers
 * need only look at those. Qt's JSON accessors give empty values for missing or mistyped fields,
 * which lets the parsers read nested data without checking each level.
 */
#include "services/answerparse.h"
#include "command/strictjson.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

OcrAnswer parseOcrAnswer(const QByteArray &body)
{
    OcrAnswer answer;
    QString parseError;
    const QJsonDocument doc = parseJsonStrictly(body, &parseError);
    if (doc.isNull()) {
        answer.error = QCoreApplication::translate("AnswerParse", "JSON 解析失败: ") + parseError;
        return answer;
    }

    const QJsonObject root = doc.object();
    // A missing or non-numeric code reads as 0 and counts as an error, as does a body whose root
    // is an array.
    if (root.value(QStringLiteral("code")).toInt(0) != 200) {
        const QString msg = root.contains(QStringLiteral("msg"))
                                ? root.value(QStringLiteral("msg")).toString()
                                : QCoreApplication::translate("AnswerParse", "未知错误");
        answer.error = QCoreApplication::translate("AnswerParse", "API返回错误: %1").arg(msg);
        return answer;
    }

    // Any missing level yields an empty array, so an answer without lines is a success with empty
    // text.
    answer.rawOut = root.value(QStringLiteral("data")).toObject().value(QStringLiteral("raw_out")).toArray();
    QString allText;
    for (const QJsonValue &element : answer.rawOut) {
        const QJsonArray line = element.toArray();
        // The text is the second element of a line; shorter entries are skipped. Lines with "ab"
        // and "cd" give "ab\ncd" once trimmed() has removed the last newline.
        if (line.size() > 1) allText += line.at(1).toString() + QLatin1Char('\n');
    }
    answer.allText = allText.trimmed();
    answer.ok = true;
    return answer;
}

TranslationAnswer parseTranslationAnswer(const QByteArray &body)
{
    TranslationAnswer answer;
    QString parseError;
    const QJsonDocument doc = parseJsonStrictly(body, &parseError);
    if (doc.isNull()) {
        answer.error = QStringLiteral("JSON Parse Error: ") + parseError;
        return answer;
    }

    const QJsonObject root = doc.object();
    // Looked at first, so a body with both an error and a translation counts as failed.
    if (root.contains(QStringLiteral("error"))) {
        answer.error = QStringLiteral("API Error: %1").arg(root.value(QStringLiteral("error")).toString());
        return answer;
    }
    if (root.contains(QStringLiteral("translatedText"))) {
        answer.translatedText = root.value(QStringLiteral("translatedText")).toString();
        answer.ok = true;
        return answer;
    }
    answer.error = QStringLiteral("Unknown API Response format.");
    return answer;
}

DetectionAnswer parseDetectionAnswer(const QByteArray &body)
{
    DetectionAnswer answer;
    // A body that is no JSON falls through to the unknown-format report; so does a first entry
    // without a language name, which would otherwise end the chain silently.
    const QJsonDocument doc = parseJsonStrictly(body, nullptr);
    // Only the first entry is used; an empty array goes on to the report at the end.
    if (doc.isArray() && !doc.array().isEmpty()) {
        const QJsonObject first = doc.array().first().toObject();
        const QJsonValue language = first.value(QStringLiteral("language"));
        if (language.isString() && !language.toString().isEmpty()) {
            answer.language = language.toString();
            // A missing confidence becomes 0 and does not make the detection fail.
            answer.confidence = first.value(QStringLiteral("confidence")).toDouble(0);
            answer.ok = true;
            return answer;
        }
    }
    // Errors come as an object, where a detection comes as an array.
    if (doc.isObject() && doc.object().contains(QStringLiteral("error"))) {
        answer.error = QStringLiteral("API Error: ") + doc.object().value(QStringLiteral("error")).toString();
        return answer;
    }
    answer.error = QStringLiteral("Unknown API Response format.");
    return answer;
}
