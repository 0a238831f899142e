/*
 * Runs LibreTranslateAPI against HttpPeer, a local server that records requests and sends prepared
 * answers, and checks both directions: the bytes sent and the signals that come back. The pattern
 * is to start the peer, set its answer, point the client at its address, attach signal spies, make
 * the call and wait for a signal. Further tests cover failures below HTTP, answers that overtake
 * each other, and the rules for the built-in address, where the owner of the listening port
 * decides whether a request and its key are sent.
 */
#include "services/libretranslateapi.h"
#include "tests/support/httppeer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

class TestLibreTranslateAPI : public QObject
{
    Q_OBJECT
private slots:
    void baseUrl();
    void requests_data();
    void requests();
    void translateAnswers_data();
    void translateAnswers();
    void detectAnswers_data();
    void detectAnswers();
    void connectionRefused();
    void tlsErrorsLoggedAndNotIgnored();
    void overlappingRequests();
    void defaultAddress_data();
    void defaultAddress();
    void defaultPortByOwner_data();
    void defaultPortByOwner();
    void refusedRequestCanBeCancelled();
    void gzipAnswerStaysPacked();
};

void TestLibreTranslateAPI::baseUrl()
{
    LibreTranslateAPI api;
    QCOMPARE(api.baseUrl(), QStringLiteral("http://127.0.0.1:8199/"));
    // The missing final slash is added, so that translate and detect can be appended to the path.
    api.setBaseUrl(QStringLiteral("http://127.0.0.1:9000/lt"));
    QCOMPARE(api.baseUrl(), QStringLiteral("http://127.0.0.1:9000/lt/"));
}

void TestLibreTranslateAPI::requests_data()
{
    QTest::addColumn<bool>("detect");
    QTest::addColumn<QString>("apiKey");
    QTest::addColumn<QByteArray>("expectedPath");
    QTest::addColumn<QJsonObject>("expectedBody");

    QTest::newRow("translate with key") << false << QStringLiteral("k-123") << QByteArray("/base/translate")
                                        << QJsonObject{{"q", "你好 world"},
                                                       {"source", "auto"},
                                                       {"target", "en"},
                                                       {"format", "text"},
                                                       {"api_key", "k-123"}};
    // Without a key the api_key member must be absent altogether, not present with an empty value.
    QTest::newRow("translate without key")
        << false << QString() << QByteArray("/base/translate")
        << QJsonObject{{"q", "你好 world"}, {"source", "auto"}, {"target", "en"}, {"format", "text"}};
    QTest::newRow("detect with key") << true << QStringLiteral("k-123") << QByteArray("/base/detect")
                                     << QJsonObject{{"q", "你好 world"}, {"api_key", "k-123"}};
    QTest::newRow("detect without key")
        << true << QString() << QByteArray("/base/detect") << QJsonObject{{"q", "你好 world"}};
}

void TestLibreTranslateAPI::requests()
{
    QFETCH(bool, detect);
    QFETCH(QString, apiKey);
    QFETCH(QByteArray, expectedPath);
    QFETCH(QJsonObject, expectedBody);

    HttpPeer peer;
    QVERIFY(peer.start());
    // This body suits translate only. Detection expects an array, so the detect rows end in
    // detectError, which is why that signal is watched below.
    peer.setAnswer({200, "{\"translatedText\":\"x\"}", 0});
    LibreTranslateAPI api;
    api.setBaseUrl(peer.url("/base/"));
    // Set first so that the next call has to replace it; in the rows without a key, the empty
    // string must clear it.
    api.setApiKey(QStringLiteral("stale"));
    api.setApiKey(apiKey);
    QSignalSpy translated(&api, &LibreTranslateAPI::translationSuccess);
    QSignalSpy detected(&api, &LibreTranslateAPI::detectError);

    if (detect)
        api.detectLanguage(QStringLiteral("你好 world"));
    else
        api.translate(QStringLiteral("你好 world"), QStringLiteral("auto"), QStringLiteral("en"));
    QTRY_COMPARE_WITH_TIMEOUT(translated.size() + detected.size(), 1, 5000);

    QCOMPARE(peer.requests.size(), 1);
    const QByteArray request = peer.requests.first();
    QCOMPARE(HttpPeer::requestLine(request), "POST " + expectedPath + " HTTP/1.1");
    QCOMPARE(HttpPeer::header(request, "Content-Type"), QByteArray("application/json"));
    const QByteArray body = HttpPeer::body(request);
    // Looks for a line break, four spaces and a quote, which is how an indented QJsonDocument
    // starts a member.
    QVERIFY2(body.contains("\n    \""), body.constData()); // indented document
    // Compared as objects, so the order of members does not matter, while an extra or missing
    // member fails.
    QCOMPARE(QJsonDocument::fromJson(body).object(), expectedBody);
    if (apiKey.isEmpty()) QVERIFY(!body.contains("api_key"));
}

void TestLibreTranslateAPI::translateAnswers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<QString>("expected");

    // The expected message is taken from the Qt in use, so the row below does not depend on the
    // wording of its parse errors.
    QJsonParseError parseError;
    QJsonDocument::fromJson("not json", &parseError);

    QTest::newRow("translated") << 200 << QByteArray("{\"translatedText\":\"你好\"}") << true
                                << QStringLiteral("你好");
    QTest::newRow("error wins") << 200 << QByteArray("{\"error\":\"quota\",\"translatedText\":\"x\"}")
                                << false << exactPattern(QStringLiteral("API Error: quota"));
    // The error member alone makes the answer a failure. Its value is no string, so the text after
    // the prefix is empty.
    QTest::newRow("error not a string")
        << 200 << QByteArray("{\"error\":42}") << false << exactPattern(QStringLiteral("API Error: "));
    QTest::newRow("neither member") << 200 << QByteArray("{\"text\":\"x\"}") << false
                                    << exactPattern(QStringLiteral("Unknown API Response format."));
    QTest::newRow("array") << 200 << QByteArray("[{\"translatedText\":\"x\"}]") << false
                           << exactPattern(QStringLiteral("Unknown API Response format."));
    QTest::newRow("invalid json") << 200 << QByteArray("not json") << false
                                  << exactPattern(QStringLiteral("JSON Parse Error: ") +
                                                  parseError.errorString());
    // The HTTP status wins over the body: the message comes from the network layer and ends with
    // the reason phrase, not with "bad". The middle is left open because Qt puts the request's
    // address there.
    QTest::newRow("http 400 with error body")
        << 400 << QByteArray("{\"error\":\"bad\"}") << false
        << QStringLiteral("^Network Error: .*server replied: Bad Request$");
}

void TestLibreTranslateAPI::translateAnswers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, succeeds);
    QFETCH(QString, expected);

    HttpPeer peer;
    QVERIFY(peer.start());
    peer.setAnswer({status, body, 0});
    LibreTranslateAPI api;
    api.setBaseUrl(peer.url("/"));
    QSignalSpy success(&api, &LibreTranslateAPI::translationSuccess);
    QSignalSpy error(&api, &LibreTranslateAPI::translationError);

    api.translate(QStringLiteral("hello"), QStringLiteral("auto"), QStringLiteral("zh"));
    QTRY_COMPARE_WITH_TIMEOUT(success.size() + error.size(), 1, 5000);
    // Gives a wrong second signal time to arrive; the count must still be one afterwards.
    QTest::qWait(50);
    QCOMPARE(success.size() + error.size(), 1);
    if (succeeds) {
        QCOMPARE(success.first().at(0).toString(), expected);
        // The call asked for auto to zh and the answer names no language, yet the signal carries
        // en as its second argument.
        QCOMPARE(success.first().at(1).toString(), QStringLiteral("en"));
    } else {
        QCOMPARE(error.size(), 1);
        const QString message = error.first().at(0).toString();
        // On failure the expected column is a regular expression, so fixed messages go through
        // exactPattern in the table.
        QVERIFY2(QRegularExpression(expected).match(message).hasMatch(), qPrintable(message));
    }
}

void TestLibreTranslateAPI::detectAnswers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<QString>("expected"); // language on success, message pattern on error
    QTest::addColumn<double>("confidence");

    QTest::newRow("first candidate") << 200
                                     << QByteArray("[{\"language\":\"en\",\"confidence\":87.5},"
                                                   "{\"language\":\"de\",\"confidence\":10}]")
                                     << true << QStringLiteral("en") << 87.5;
    // A candidate without a confidence is still a success and reports 0.0.
    QTest::newRow("no confidence") << 200 << QByteArray("[{\"language\":\"zh-Hant\"}]") << true
                                   << QStringLiteral("zh-Hant") << 0.0;
    QTest::newRow("error") << 200 << QByteArray("{\"error\":\"quota\"}") << false
                           << exactPattern(QStringLiteral("API Error: quota")) << 0.0;
    QTest::newRow("empty array") << 200 << QByteArray("[]") << false
                                 << exactPattern(QStringLiteral("Unknown API Response format.")) << 0.0;
    // Detection gives broken JSON the same message as a wrong structure, whereas translation
    // reports a parse error.
    QTest::newRow("not json") << 200 << QByteArray("garbage") << false
                              << exactPattern(QStringLiteral("Unknown API Response format.")) << 0.0;
    QTest::newRow("object without error")
        << 200 << QByteArray("{\"language\":\"en\"}") << false
        << exactPattern(QStringLiteral("Unknown API Response format.")) << 0.0;
    QTest::newRow("http 500 with error body")
        << 500 << QByteArray("{\"error\":\"down\"}") << false
        << QStringLiteral("^Network Error: .*server replied: Internal Server Error$") << 0.0;
    // In each of these the first entry gives no usable language: a number, an entry that is no
    // object, an empty name, a missing name, an array and null. The body doubles as the row name,
    // so a failure shows which one it was.
    for (const char *malformed : {"[{\"language\":42}]", "[1,2,3]", "[{\"language\":\"\"}]",
                                  "[{\"confidence\":0.9}]", "[{\"language\":[\"en\"]}]", "[null]"})
        QTest::newRow(malformed) << 200 << QByteArray(malformed) << false
                                 << exactPattern(QStringLiteral("Unknown API Response format.")) << 0.0;
}

void TestLibreTranslateAPI::detectAnswers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, succeeds);
    QFETCH(QString, expected);
    QFETCH(double, confidence);

    HttpPeer peer;
    QVERIFY(peer.start());
    peer.setAnswer({status, body, 0});
    LibreTranslateAPI api;
    api.setBaseUrl(peer.url("/"));
    QSignalSpy success(&api, &LibreTranslateAPI::detectSuccess);
    QSignalSpy error(&api, &LibreTranslateAPI::detectError);

    api.detectLanguage(QStringLiteral("hello"));
    QTRY_COMPARE_WITH_TIMEOUT(success.size() + error.size(), 1, 5000);
    // As in translateAnswers, the extra wait would reveal a second signal for the same request.
    QTest::qWait(50);
    QCOMPARE(success.size() + error.size(), 1);
    if (succeeds) {
        QCOMPARE(success.first().at(0).toString(), expected);
        QCOMPARE(success.first().at(1).toDouble(), confidence);
    } else {
        QCOMPARE(error.size(), 1);
        const QString message = error.first().at(0).toString();
        QVERIFY2(QRegularExpression(expected).match(message).hasMatch(), qPrintable(message));
    }
}

void TestLibreTranslateAPI::connectionRefused()
{
    const quint16 port = HttpPeer::closedPort();
    QVERIFY(port != 0);
    LibreTranslateAPI api;
    api.setBaseUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port));
    QSignalSpy translateError(&api, &LibreTranslateAPI::translationError);
    QSignalSpy detectError(&api, &LibreTranslateAPI::detectError);
    // Both calls are under way together, and each must report through its own error signal.
    api.translate(QStringLiteral("a"), QStringLiteral("auto"), QStringLiteral("zh"));
    api.detectLanguage(QStringLiteral("a"));
    QTRY_COMPARE_WITH_TIMEOUT(translateError.size() + detectError.size(), 2, 5000);
    QCOMPARE(translateError.first().at(0).toString(), QStringLiteral("Network Error: Connection refused"));
    QCOMPARE(detectError.first().at(0).toString(), QStringLiteral("Network Error: Connection refused"));
}

void TestLibreTranslateAPI::tlsErrorsLoggedAndNotIgnored()
{
    HttpPeer peer;
    QVERIFY(peer.startTls());
    peer.setAnswer({200, "{\"translatedText\":\"x\"}", 0});
    LibreTranslateAPI api;
    api.setBaseUrl(peer.url("/"));
    // Set only so that the test can prove the key does not turn up in the error message.
    api.setApiKey(QStringLiteral("secret-key"));
    QSignalSpy error(&api, &LibreTranslateAPI::translationError);

    // Must be registered before the call. QtTest also fails the test if the announced warning
    // never comes, so this checks that the TLS errors are logged.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^SSL Errors occurred: .+; $"));
    api.translate(QStringLiteral("a"), QStringLiteral("auto"), QStringLiteral("zh"));
    QVERIFY(error.wait(5000));
    QVERIFY(error.first().at(0).toString().startsWith(QStringLiteral("Network Error: ")));
    QVERIFY(!error.first().at(0).toString().contains(QStringLiteral("secret-key")));
    // The connection ends at the TLS errors, before the peer has received a request with the text
    // or the key.
    QVERIFY(peer.requests.isEmpty());
}

void TestLibreTranslateAPI::overlappingRequests()
{
    HttpPeer peer;
    QVERIFY(peer.start());
    // The last value of each answer delays it in milliseconds: "second" is answered at once, the
    // detection after 200 and "first" after 400. Upper-casing the text ties each answer to its own
    // request.
    peer.setResponder([](const QByteArray &request) {
        const QJsonObject body = QJsonDocument::fromJson(HttpPeer::body(request)).object();
        const QString q = body.value("q").toString();
        if (HttpPeer::path(request) == "/detect") return HttpAnswer{200, "[{\"language\":\"en\"}]", 200};
        return HttpAnswer{200, QJsonDocument(QJsonObject{{"translatedText", q.toUpper()}}).toJson(),
                          q == QLatin1String("first") ? 400 : 0};
    });
    LibreTranslateAPI api;
    api.setBaseUrl(peer.url("/"));
    QSignalSpy translated(&api, &LibreTranslateAPI::translationSuccess);
    QSignalSpy detected(&api, &LibreTranslateAPI::detectSuccess);

    api.translate(QStringLiteral("first"), QStringLiteral("auto"), QStringLiteral("zh"));
    api.detectLanguage(QStringLiteral("third"));
    api.translate(QStringLiteral("second"), QStringLiteral("auto"), QStringLiteral("zh"));
    QTRY_COMPARE_WITH_TIMEOUT(translated.size(), 2, 5000);
    // Results arrive in the order of the answers, not of the calls, so a later request neither
    // cancels nor holds up an earlier one.
    QCOMPARE(translated.at(0).at(0).toString(), QStringLiteral("SECOND"));
    QCOMPARE(translated.at(1).at(0).toString(), QStringLiteral("FIRST"));
    // Needs no wait of its own: the detection answer is due 200 ms before the slower translation,
    // which has already arrived.
    QCOMPARE(detected.size(), 1);
    QCOMPARE(peer.requests.size(), 3);
}

void TestLibreTranslateAPI::defaultAddress_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("isDefault");
    // Scheme, host, port and path must all match the built-in address. A missing final slash,
    // blanks around it or an empty setting still count as the default.
    QTest::newRow("built in") << "http://127.0.0.1:8199/" << true;
    QTest::newRow("without the slash") << "http://127.0.0.1:8199" << true;
    QTest::newRow("with blanks") << " http://127.0.0.1:8199/ " << true;
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("another port") << "http://127.0.0.1:8200/" << false;
    QTest::newRow("another host") << "http://10.0.0.6:8199/" << false;
    QTest::newRow("https") << "https://127.0.0.1:8199/" << false;
    QTest::newRow("a path") << "http://127.0.0.1:8199/lt/" << false;
}

void TestLibreTranslateAPI::defaultAddress()
{
    QFETCH(QString, url);
    QFETCH(bool, isDefault);
    QCOMPARE(LibreTranslateAPI::isDefaultAddress(url), isDefault);
}

void TestLibreTranslateAPI::defaultPortByOwner_data()
{
    // The owner travels as an int, which QVariant can hold without a metatype declaration for the
    // enum, and is cast back in the check.
    QTest::addColumn<int>("owner");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<bool>("withKey");
    QTest::newRow("another user's listener gets nothing")
        << int(LoopbackPort::Owner::OtherUser) << false << false;
    QTest::newRow("the user's own listener gets the key")
        << int(LoopbackPort::Owner::CurrentUser) << true << true;
    // The middle case: the request goes out, but without the key, since the owner of the port
    // could not be determined.
    QTest::newRow("an unknown listener gets no key") << int(LoopbackPort::Owner::Unknown) << true << false;
}

void TestLibreTranslateAPI::defaultPortByOwner()
{
    QFETCH(int, owner);
    QFETCH(bool, sent);
    QFETCH(bool, withKey);
    HttpPeer listener;
    // The client keeps its built-in address here, so the peer has to take exactly port 8199, and
    // the test is skipped when that port is taken.
    if (!listener.listen(QHostAddress::LocalHost, 8199)) QSKIP("the built-in port is in use on this machine");
    listener.setAnswer({200, "{\"translatedText\":\"x\"}", 0});
    LibreTranslateAPI api;
    api.setApiKey(QStringLiteral("secret-key"));
    QList<quint16> asked;
    // Replaces the real lookup, so each kind of owner can be played through, and notes the port of
    // each question.
    api.setPortOwnerCheck([owner, &asked](quint16 port) {
        asked << port;
        return LoopbackPort::Owner(owner);
    });
    QSignalSpy translated(&api, &LibreTranslateAPI::translationSuccess);
    QSignalSpy translateFailed(&api, &LibreTranslateAPI::translationError);
    QSignalSpy detectFailed(&api, &LibreTranslateAPI::detectError);
    const quint64 t = api.translate(QStringLiteral("My PIN"), QStringLiteral("auto"), QStringLiteral("zh"));
    const quint64 d = api.detectLanguage(QStringLiteral("My PIN"));
    // The ids must be non-zero and distinct even for requests that will be refused, because the
    // error signals are matched to them below.
    QVERIFY(t != 0 && d != 0 && t != d);
    // Two outcomes are due in each row. When the requests are sent, the translation succeeds and
    // the detection fails, as the prepared answer is an object and not an array.
    QTRY_COMPARE_WITH_TIMEOUT(translated.size() + translateFailed.size() + detectFailed.size(), 2, 5000);
    // The owner is asked once per request and not remembered, since another program may take over
    // the port between two calls.
    QCOMPARE(asked, QList<quint16>({8199, 8199}));
    if (!sent) {
        QCOMPARE(listener.requests.size(), 0);
        QCOMPARE(translateFailed.size(), 1);
        QCOMPARE(translateFailed.first().at(1).toULongLong(), t);
        // The Chinese text means "another user", so the message must name the cause of the
        // refusal.
        QVERIFY(translateFailed.first().at(0).toString().contains(QStringLiteral("另一个用户")));
        QCOMPARE(detectFailed.first().at(1).toULongLong(), d);
        return;
    }
    QCOMPARE(listener.requests.size(), 2);
    for (const QByteArray &request : listener.requests)
        QCOMPARE(request.contains("secret-key"), withKey);
}

void TestLibreTranslateAPI::refusedRequestCanBeCancelled()
{
    LibreTranslateAPI api;
    // With the default address and a foreign owner the request is refused before sending, so the
    // test needs no peer.
    api.setPortOwnerCheck([](quint16) { return LoopbackPort::Owner::OtherUser; });
    QSignalSpy failed(&api, &LibreTranslateAPI::translationError);
    const quint64 id = api.translate(QStringLiteral("a"), QStringLiteral("auto"), QStringLiteral("zh"));
    // The refusal waits for the event loop, so the caller has the id in hand before any error can
    // arrive.
    QCOMPARE(failed.size(), 0); // never inside the call
    api.cancel(id);
    QCoreApplication::processEvents(); // where the refusal would be reported
    // A second round catches a report that was only queued during the first.
    QCoreApplication::processEvents();
    QCOMPARE(failed.size(), 0);
}

void TestLibreTranslateAPI::gzipAnswerStaysPacked()
{
    // 200 MB of zeros in 200 KB: unpacked whole before any cap, as Qt does for the encodings it
    // offers itself, it would hold the answer in memory many times over.
    QProcess gzip;
    // Needs sh, head and gzip on the machine. The zeros are piped straight into gzip, so the
    // unpacked data is never held here.
    gzip.start(QStringLiteral("sh"),
               {QStringLiteral("-c"), QStringLiteral("head -c 200000000 /dev/zero | gzip -c")});
    QVERIFY(gzip.waitForFinished(60000));
    const QByteArray bomb = gzip.readAllStandardOutput();
    // The lower bound shows that the command produced something, the upper one that it is packed
    // to about a fiftieth of its size or less.
    QVERIFY(bomb.size() > 1000 && bomb.size() < 4 * 1024 * 1024);
    HttpPeer peer;
    QVERIFY(peer.start());
    HttpAnswer answer{200, bomb, 0};
    // The peer declares gzip although the client did not ask for it, which a server is free to do.
    answer.extraHeaders = "Content-Encoding: gzip\r\n";
    peer.setAnswer(answer);
    LibreTranslateAPI api;
    api.setBaseUrl(peer.url("/"));
    QSignalSpy error(&api, &LibreTranslateAPI::translationError);
    api.translate(QStringLiteral("a"), QStringLiteral("auto"), QStringLiteral("zh"));
    QTRY_COMPARE_WITH_TIMEOUT(error.size(), 1, 20000);
    // Qt unpacks answers by itself only when it chose the Accept-Encoding header. Setting the
    // header explicitly turns that off, so removing it would bring the unpacking back.
    QCOMPARE(HttpPeer::header(peer.requests.first(), "Accept-Encoding"), QByteArray("identity"));
    // The packed bytes are no JSON; nothing was unpacked.
    QVERIFY2(error.first().at(0).toString().startsWith(QStringLiteral("JSON Parse Error")),
             qPrintable(error.first().at(0).toString()));
}

QTEST_MAIN(TestLibreTranslateAPI)
#include "tst_libretranslateapi.moc"
