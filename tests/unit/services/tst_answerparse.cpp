/*
 * Checks how the bodies of OCR, translation and language detection answers become result structs,
 * without any network. Each table row holds a raw body and the expected fields, and the matching
 * test parses it once and compares them all. A failed row therefore also proves that no text is
 * left behind, and a good one that no error is set.
 */
#include "services/answerparse.h"

#include <QtTest>

// QtTest calls the slot with the _data suffix first to build the rows, then runs the slot of the
// same name once per row.
class TestAnswerParse : public QObject
{
    Q_OBJECT
private slots:
    void ocr_data();
    void ocr();
    void translation_data();
    void translation();
    void detection_data();
    void detection();
};

void TestAnswerParse::ocr_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    // The text is the second element of each raw_out entry, and entries are joined with a newline.
    QTest::newRow("two lines")
        << QByteArray(R"({"code":200,"data":{"raw_out":[[[0,0],"第一行",0.9],[[1,1],"second",0.8]]}})")
        << true << "第一行\nsecond"
        << "";
    // ["x"] has no second element and 7 is no array, so both are dropped. [[0],"kept"] lacks only
    // the score and still counts.
    QTest::newRow("short entries skipped")
        << QByteArray(R"({"code":200,"data":{"raw_out":[["x"],7,[[0],"kept"]]}})") << true << "kept"
        << "";
    QTest::newRow("no lines") << QByteArray(R"({"code":200})") << true << ""
                              << "";
    QTest::newRow("server error") << QByteArray(R"({"code":500,"msg":"bad"})") << false << ""
                                  << "API返回错误: bad";
    // A missing code is not 200. The msg is present but no string, so nothing follows the colon;
    // the fallback text of the next row appears when there is no msg at all.
    QTest::newRow("no code") << QByteArray(R"({"msg":5})") << false << ""
                             << "API返回错误: ";
    QTest::newRow("array") << QByteArray("[]") << false << ""
                           << "API返回错误: 未知错误";
    // The part after the colon is Qt's own parse error text.
    QTest::newRow("not JSON") << QByteArray("<html>") << false << ""
                              << "JSON 解析失败: illegal value";
    QTest::newRow("empty") << QByteArray() << false << ""
                           << "JSON 解析失败: illegal value";
}

void TestAnswerParse::ocr()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    QFETCH(QString, error);
    const OcrAnswer answer = parseOcrAnswer(body);
    QCOMPARE(answer.ok, ok);
    QCOMPARE(answer.allText, text);
    QCOMPARE(answer.error, error);
}

void TestAnswerParse::translation_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    QTest::newRow("translated") << QByteArray(R"({"translatedText":"你好"})") << true << "你好"
                                << "";
    // The member's presence decides success; a value that is no string becomes empty text.
    QTest::newRow("not text") << QByteArray(R"({"translatedText":[1]})") << true << ""
                              << "";
    QTest::newRow("error wins") << QByteArray(R"({"error":"no key","translatedText":"x"})") << false << ""
                                << "API Error: no key";
    QTest::newRow("other object") << QByteArray(R"({"a":1})") << false << ""
                                  << "Unknown API Response format.";
    QTest::newRow("not JSON") << QByteArray("{") << false << ""
                              << "JSON Parse Error: unterminated object";
}

void TestAnswerParse::translation()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    QFETCH(QString, error);
    const TranslationAnswer answer = parseTranslationAnswer(body);
    QCOMPARE(answer.ok, ok);
    QCOMPARE(answer.translatedText, text);
    QCOMPARE(answer.error, error);
}

void TestAnswerParse::detection_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("language");
    QTest::addColumn<double>("confidence");
    QTest::addColumn<QString>("error");
    // Only the first candidate is taken, here zh with 97.5.
    QTest::newRow("first of several")
        << QByteArray(R"([{"language":"zh","confidence":97.5},{"language":"en"}])") << true << "zh" << 97.5
        << "";
    // An entry without a language name is an error, not a silent success.
    QTest::newRow("odd first entry") << QByteArray(R"([5])") << false << "" << 0.0
                                     << "Unknown API Response format.";
    QTest::newRow("number for a language") << QByteArray(R"([{"language":42}])") << false << "" << 0.0
                                           << "Unknown API Response format.";
    QTest::newRow("empty array") << QByteArray("[]") << false << "" << 0.0 << "Unknown API Response format.";
    QTest::newRow("error") << QByteArray(R"({"error":"slow down"})") << false << "" << 0.0
                           << "API Error: slow down";
    // Unlike the other two parsers, this one reports broken JSON as an unknown format, not as a
    // parse error.
    QTest::newRow("not JSON") << QByteArray("nonsense") << false << "" << 0.0
                              << "Unknown API Response format.";
}

void TestAnswerParse::detection()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    QFETCH(QString, language);
    QFETCH(double, confidence);
    QFETCH(QString, error);
    const DetectionAnswer answer = parseDetectionAnswer(body);
    QCOMPARE(answer.ok, ok);
    QCOMPARE(answer.language, language);
    // QCOMPARE allows doubles a relative tolerance, so an expected 0.0 is met only by zero itself.
    QCOMPARE(answer.confidence, confidence);
    QCOMPARE(answer.error, error);
}

QTEST_GUILESS_MAIN(TestAnswerParse)
#include "tst_answerparse.moc"
