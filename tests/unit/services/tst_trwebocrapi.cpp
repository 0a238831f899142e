/*
 * Checks the OCR client alone against a loopback HTTP peer: how it packs an image into a multipart
 * upload and how it turns answers into a success or an error signal. Tests set the peer's answer,
 * point the client at its URL, attach spies and then call recognizeImage(), whose network results
 * arrive through the event loop. A table of status codes and bodies covers the decoding, while
 * separate tests cover a null image, a refused connection, a TLS failure and two requests running
 * at once.
 */
#include "services/trwebocrapi.h"
#include "tests/support/httppeer.h"

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

namespace
{
// Encodes through Qt's PNG writer with default settings. The tests rely on the client producing
// the very same bytes, both to compare the upload and to recognize an image within a request.
QByteArray pngBytes(const QImage &image)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

// The format is fixed to ARGB32 so that a decoded upload, converted to the same format, can be
// compared with the original directly.
QImage filled(int w, int h, QColor color)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// The line is pasted into the JSON without escaping, so it must not contain quotes or backslashes.
// The text sits at index 1 of the entry, between two values.
QByteArray ocrAnswer(const QString &line)
{
    return QStringLiteral("{\"code\":200,\"data\":{\"raw_out\":[[[0,0],\"%1\",0.9]]}}").arg(line).toUtf8();
}
} // namespace

class TestTrWebOcrAPI : public QObject
{
    Q_OBJECT
private slots:
    void defaultUrl();
    void multipartRequest();
    void answers_data();
    void answers();
    void nullImage();
    void connectionRefused();
    void tlsErrorsLoggedAndNotIgnored();
    void overlappingRequests();
};

void TestTrWebOcrAPI::defaultUrl()
{
    TrWebOcrAPI api;
    QCOMPARE(api.apiUrl(), QStringLiteral("http://127.0.0.1:8089/api/tr-run/"));
}

// Takes the raw request apart by hand, so the framing that a server depends on is checked byte by
// byte instead of being trusted to a parser.
void TestTrWebOcrAPI::multipartRequest()
{
    HttpPeer peer;
    QVERIFY(peer.start());
    peer.setAnswer({200, ocrAnswer("x"), 0});
    TrWebOcrAPI api;
    api.setApiUrl(peer.url("/api/tr-run/"));
    QSignalSpy success(&api, &TrWebOcrAPI::ocrSuccess);

    QImage image = filled(7, 5, Qt::red);
    // A single blue pixel off the centre of a 7 by 5 image makes a mirrored, rotated or blank
    // upload differ from the original.
    image.setPixelColor(3, 2, Qt::blue);
    api.recognizeImage(image);
    QVERIFY(success.wait(5000));
    QCOMPARE(peer.requests.size(), 1);
    const QByteArray request = peer.requests.first();

    QCOMPARE(HttpPeer::requestLine(request), QByteArray("POST /api/tr-run/ HTTP/1.1"));
    const QByteArray contentType = HttpPeer::header(request, "Content-Type");
    QVERIFY2(contentType.startsWith("multipart/form-data; boundary="), contentType.constData());
    QByteArray boundary = contentType.mid(contentType.indexOf("boundary=") + 9);
    // The boundary parameter may be written with or without quotes, but the quotes are not part of
    // the delimiter in the body.
    if (boundary.startsWith('"')) boundary = boundary.mid(1, boundary.size() - 2);
    QVERIFY(!boundary.isEmpty());

    const QByteArray body = HttpPeer::body(request);
    QCOMPARE(HttpPeer::header(request, "Content-Length").toInt(), body.size());
    QVERIFY(body.startsWith("--" + boundary + "\r\n"));
    QVERIFY(body.endsWith("--" + boundary + "--\r\n"));
    // The opening delimiter and the closing one both begin with these bytes, so a body with one
    // part gives a count of 2.
    QCOMPARE(body.count("--" + boundary), 2); // exactly one part

    // Skips the first delimiter line: two hyphens, the boundary and the line break of two bytes,
    // hence the added 4.
    const int partStart = boundary.size() + 4;
    const int headEnd = body.indexOf("\r\n\r\n", partStart);
    const QByteArray partHead = body.mid(partStart, headEnd - partStart);
    const QList<QByteArray> partHeaders = partHead.split('\n');
    QCOMPARE(partHeaders.size(), 2);
    QVERIFY(partHead.contains("Content-Type: image/png"));
    QVERIFY(partHead.contains("Content-Disposition: form-data; name=\"file\"; filename=\"screenshot.png\""));

    const int dataStart = headEnd + 4;
    // The line break before the closing delimiter belongs to the delimiter, not to the image;
    // including it in the search keeps two stray bytes out of the PNG data.
    const QByteArray png = body.mid(dataStart, body.lastIndexOf("\r\n--" + boundary) - dataStart);
    QVERIFY(png.startsWith("\x89PNG\r\n\x1a\n"));
    QCOMPARE(png, pngBytes(image));
    // Decoding as well shows that the bytes are a complete image with unchanged pixels, not just
    // equal to another encoding.
    QCOMPARE(QImage::fromData(png, "PNG").convertToFormat(QImage::Format_ARGB32), image);
}

void TestTrWebOcrAPI::answers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<QString>("expected"); // text on success, message pattern on error

    QJsonParseError parseError;
    // Parses the same broken text as the "invalid json" row, so the expected message takes its
    // wording from the Qt in use.
    QJsonDocument::fromJson("{\"code\":", &parseError);

    QTest::newRow("three lines")
        << 200
        << QByteArray("{\"code\":200,\"data\":{\"raw_out\":[[[1],\"A\",0.9],[[2],\"B\",0.8],"
                      "[[3],\"C\",0.7]]}}")
        << true << QStringLiteral("A\nB\nC");
    // Four entries give three lines: of the two odd ones in the middle, one leaves an empty line
    // and the other leaves nothing.
    QTest::newRow("short and non-string entries")
        << 200 << QByteArray("{\"code\":200,\"data\":{\"raw_out\":[[0,\"A\"],[1],[2,5],[3,\"B\"]]}}") << true
        << QStringLiteral("A\n\nB");
    // A missing raw_out is no error; the signal then carries an empty text.
    QTest::newRow("success without lines")
        << 200 << QByteArray("{\"code\":200,\"data\":{}}") << true << QString();
    QTest::newRow("invalid json") << 200 << QByteArray("{\"code\":") << false
                                  << exactPattern(QStringLiteral("JSON 解析失败: ") +
                                                  parseError.errorString());
    QTest::newRow("code with msg") << 200 << QByteArray("{\"code\":500,\"msg\":\"busy\"}") << false
                                   << exactPattern(QStringLiteral("API返回错误: busy"));
    QTest::newRow("code without msg") << 200 << QByteArray("{\"code\":500}") << false
                                      << exactPattern(QStringLiteral("API返回错误: 未知错误"));
    // The code has to be the number 200. As a string it counts as a failure, and since there is no
    // msg the fallback text is used.
    QTest::newRow("code as text") << 200 << QByteArray("{\"code\":\"200\",\"data\":{\"raw_out\":[]}}")
                                  << false << exactPattern(QStringLiteral("API返回错误: 未知错误"));
    QTest::newRow("missing code with msg") << 200 << QByteArray("{\"msg\":\"no code\"}") << false
                                           << exactPattern(QStringLiteral("API返回错误: no code"));
    // Valid JSON that is not an object ends up on the same path as an object with neither code nor
    // msg.
    QTest::newRow("array body") << 200 << QByteArray("[1,2]") << false
                                << exactPattern(QStringLiteral("API返回错误: 未知错误"));
    // The HTTP status outranks the body, which would count as a success on its own. The middle of
    // Qt's message is left open because it can vary with the peer's URL.
    QTest::newRow("http 404 with json") << 404 << QByteArray("{\"code\":200,\"data\":{}}") << false
                                        << QStringLiteral("^网络错误: .*server replied: Not Found$");
    QTest::newRow("http 500 not json")
        << 500 << QByteArray("oops") << false
        << QStringLiteral("^网络错误: .*server replied: Internal Server Error$");
}

// Exactly one of the two signals must come for one request, whatever the answer is.
void TestTrWebOcrAPI::answers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, succeeds);
    QFETCH(QString, expected);

    HttpPeer peer;
    QVERIFY(peer.start());
    peer.setAnswer({status, body, 0});
    TrWebOcrAPI api;
    api.setApiUrl(peer.url("/api/tr-run/"));
    QSignalSpy success(&api, &TrWebOcrAPI::ocrSuccess);
    QSignalSpy error(&api, &TrWebOcrAPI::ocrError);

    api.recognizeImage(filled(4, 4, Qt::green));
    // Counting both signals together ends the wait as soon as either arrives, so an unexpected
    // outcome fails quickly; the pause after it gives a second signal time to show up.
    QTRY_COMPARE_WITH_TIMEOUT(success.size() + error.size(), 1, 5000);
    QTest::qWait(50);
    QCOMPARE(success.size() + error.size(), 1);
    if (succeeds) {
        QCOMPARE(success.size(), 1);
        QCOMPARE(success.first().at(0).toString(), expected);
        QVERIFY(success.first().at(1).canConvert<QJsonArray>());
    } else {
        QCOMPARE(error.size(), 1);
        const QString message = error.first().at(0).toString();
        // A match may begin anywhere in the message, so the patterns need their own anchors to
        // cover the whole text.
        QVERIFY2(QRegularExpression(expected).match(message).hasMatch(), qPrintable(message));
    }
}

void TestTrWebOcrAPI::nullImage()
{
    HttpPeer peer;
    QVERIFY(peer.start());
    TrWebOcrAPI api;
    api.setApiUrl(peer.url("/api/tr-run/"));
    QSignalSpy error(&api, &TrWebOcrAPI::ocrError);
    api.recognizeImage(QImage());
    // No event loop has run, so the error must be emitted within the call. Callers therefore have
    // to connect before they call recognizeImage().
    QCOMPARE(error.size(), 1);
    QCOMPARE(error.first().at(0).toString(), QStringLiteral("传入的图片为空"));
    QTest::qWait(50);
    QVERIFY(peer.requests.isEmpty());
}

void TestTrWebOcrAPI::connectionRefused()
{
    // A port on which the connection is refused; 0 means that none could be obtained.
    const quint16 port = HttpPeer::closedPort();
    QVERIFY(port != 0);
    TrWebOcrAPI api;
    api.setApiUrl(QStringLiteral("http://127.0.0.1:%1/api/tr-run/").arg(port));
    QSignalSpy error(&api, &TrWebOcrAPI::ocrError);
    api.recognizeImage(filled(2, 2, Qt::black));
    QVERIFY(error.wait(5000));
    QCOMPARE(error.first().at(0).toString(), QStringLiteral("网络错误: Connection refused"));
}

void TestTrWebOcrAPI::tlsErrorsLoggedAndNotIgnored()
{
    HttpPeer peer;
    QVERIFY(peer.startTls());
    peer.setAnswer({200, ocrAnswer("x"), 0});
    TrWebOcrAPI api;
    api.setApiUrl(peer.url("/api/tr-run/"));
    QSignalSpy success(&api, &TrWebOcrAPI::ocrSuccess);
    QSignalSpy error(&api, &TrWebOcrAPI::ocrError);

    // Expects the warning as well as silencing it: QtTest fails the test if no matching message
    // appears. The trailing "; " is what the client puts after an error in its list.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^SSL Errors: .+; $"));
    api.recognizeImage(filled(2, 2, Qt::black));
    QVERIFY(error.wait(5000));
    QVERIFY2(error.first().at(0).toString().startsWith(QStringLiteral("网络错误: ")),
             qPrintable(error.first().at(0).toString()));
    QCOMPARE(success.size(), 0);
    // The handshake is given up before any HTTP data is sent, so the image does not reach the
    // peer.
    QVERIFY(peer.requests.isEmpty());
}

// A second call must neither cancel nor replace the first. The first image's answer is held back
// for 400 ms, so the results arrive in reverse order, each still with its own text.
void TestTrWebOcrAPI::overlappingRequests()
{
    const QImage first = filled(3, 3, Qt::red);
    const QImage second = filled(5, 5, Qt::blue);
    const QByteArray firstPng = pngBytes(first);
    HttpPeer peer;
    QVERIFY(peer.start());
    // The upload holds the PNG unchanged, so searching the request for the first image's bytes
    // tells the two apart whatever order they arrive in.
    peer.setResponder([firstPng](const QByteArray &request) {
        return request.contains(firstPng) ? HttpAnswer{200, ocrAnswer("first"), 400}
                                          : HttpAnswer{200, ocrAnswer("second"), 0};
    });
    TrWebOcrAPI api;
    api.setApiUrl(peer.url("/api/tr-run/"));
    QSignalSpy success(&api, &TrWebOcrAPI::ocrSuccess);

    api.recognizeImage(first);
    api.recognizeImage(second);
    QTRY_COMPARE_WITH_TIMEOUT(success.size(), 2, 5000);
    QCOMPARE(success.at(0).at(0).toString(), QStringLiteral("second"));
    QCOMPARE(success.at(1).at(0).toString(), QStringLiteral("first"));
    QCOMPARE(peer.requests.size(), 2);
}

QTEST_MAIN(TestTrWebOcrAPI)
#include "tst_trwebocrapi.moc"
