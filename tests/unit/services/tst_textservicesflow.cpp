/*
 * Drives the recognize, detect and translate chain against a loopback HTTP peer and checks the
 * requests it sends and the windows it opens. An image goes to the OCR path, the recognized text
 * to /detect, and then the same text to a translation request whose target follows from the
 * detected and interface languages. Failures, size and time limits, cancelling and repeated calls
 * are checked through the busy state, the finished signal with its capture number, and the title
 * and text of the result window. The peer must be started and its URLs handed to both engines
 * before recognition begins.
 */
#include "services/libretranslateapi.h"
#include "services/resultwindow.h"
#include "services/textservicesflow.h"
#include "services/trwebocrapi.h"
#include "tests/support/httppeer.h"

#include <QApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTextEdit>
#include <QtTest>

class TestTextServicesFlow : public QObject
{
    Q_OBJECT
private slots:
    void translationTarget_data();
    void translationTarget();
    void sourcePart_data();
    void sourcePart();
    void languageMenuEntries();
    void detectionChain_data();
    void detectionChain();
    void nullImageRequestsNothing();
    void limits_data();
    void limits();
    void cancelledAnswerIsDropped();
    void otherCaptureKeepsItsRequest();
    void repeatedClicksSendOneRequest();
    void malformedDetectionShowsError_data();
    void malformedDetectionShowsError();
    void cleanup();
};

// QtTest runs this after each test function and each data row. Result windows are free top-level
// widgets that outlive the test's own objects, so without closing them here a window of one row
// would be counted by openResultWindows() in the next.
void TestTextServicesFlow::cleanup()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<ResultWindow *>(w)) w->close();
    // A deletion posted during close() would otherwise wait for an event loop, so it is carried
    // out here, before the next test starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// English goes to Chinese and Chinese to English whatever the interface language is; other
// languages go to the interface language. So en with an English interface gives zh, while fr with
// the same interface gives en.
void TestTextServicesFlow::translationTarget_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("interfaceLanguage");
    QTest::addColumn<QString>("target");
    QTest::newRow("en, Chinese interface") << "en"
                                           << "zh"
                                           << "zh";
    QTest::newRow("zh, Chinese interface") << "zh"
                                           << "zh"
                                           << "en";
    QTest::newRow("zh-Hant, Chinese interface") << "zh-Hant"
                                                << "zh"
                                                << "en";
    QTest::newRow("ja, Chinese interface") << "ja"
                                           << "zh"
                                           << "zh";
    QTest::newRow("fr, English interface") << "fr"
                                           << "en"
                                           << "en";
    QTest::newRow("en, English interface") << "en"
                                           << "en"
                                           << "zh";
    QTest::newRow("zh, English interface") << "zh"
                                           << "en"
                                           << "en";
    // The next three rows show that case and a region suffix after a hyphen or an underscore do
    // not matter: EN, en-GB and en_US are all handled as en and yield zh.
    QTest::newRow("EN is en") << "EN"
                              << "en"
                              << "zh";
    QTest::newRow("en-GB is en") << "en-GB"
                                 << "zh"
                                 << "zh";
    QTest::newRow("en_US is en") << "en_US"
                                 << "en"
                                 << "zh";
    // Without a detected language there is no target. A single space counts as no language too, so
    // the code is trimmed or otherwise recognized as blank before a target is chosen.
    QTest::newRow("empty") << QString() << "zh" << QString();
    QTest::newRow("blank") << " "
                           << "en" << QString();
}

void TestTextServicesFlow::translationTarget()
{
    QFETCH(QString, language);
    QFETCH(QString, interfaceLanguage);
    QFETCH(QString, target);
    QCOMPARE(TextServicesFlow::translationTarget(language, interfaceLanguage), target);
}

// The editor holds the source text, optionally followed by separators and translations. The source
// is what stands before the first separator, with surrounding white space removed.
void TestTextServicesFlow::sourcePart_data()
{
    QTest::addColumn<QString>("editorText");
    QTest::addColumn<QString>("source");
    QTest::newRow("whole text") << "  hello world \n"
                                << "hello world";
    QTest::newRow("source and translation")
        << QStringLiteral("hello\n---------------------\n你好") << "hello";
    // The cut is made at the first separator, not the last: " a " remains and is trimmed to "a",
    // while b and c are dropped.
    QTest::newRow("first of several")
        << QStringLiteral(" a \n---------------------\nb\n---------------------\nc") << "a";
    // One hyphen short of the separator's 21, so the line counts as ordinary text and the whole
    // input comes back unchanged.
    QTest::newRow("twenty hyphens do not split")
        << QStringLiteral("a\n--------------------\nb") << QStringLiteral("a\n--------------------\nb");
}

void TestTextServicesFlow::sourcePart()
{
    QFETCH(QString, editorText);
    QFETCH(QString, source);
    QCOMPARE(ResultWindow::sourcePart(editorText), source);
    // Pins the separator to 21 hyphens between two line breaks. The rows spell it out literally,
    // so a changed separator shows up here as well as in the split results.
    QCOMPARE(ResultWindow::separator(), QStringLiteral("\n") + QString(21, '-') + QStringLiteral("\n"));
}

// Labels and codes are collected from the same entries and compared in order, so a swapped pair,
// such as the label of ko next to ja, fails even though both lists still hold the same members.
void TestTextServicesFlow::languageMenuEntries()
{
    QStringList labels, codes;
    for (const auto &entry : ResultWindow::languages()) {
        labels << entry.first;
        codes << entry.second;
    }
    QCOMPARE(labels,
             QStringList({QStringLiteral("中文"), QStringLiteral("英文"), QStringLiteral("德语"),
                          QStringLiteral("俄语"), QStringLiteral("法语"), QStringLiteral("韩语"),
                          QStringLiteral("日语"), QStringLiteral("泰语"), QStringLiteral("土耳其语"),
                          QStringLiteral("西班牙语"), QStringLiteral("意大利语"), QStringLiteral("越南语")}));
    QCOMPARE(codes, QStringList({"zh", "en", "de", "ru", "fr", "ko", "ja", "th", "tr", "es", "it", "vi"}));
}

void TestTextServicesFlow::detectionChain_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("interfaceLanguage");
    QTest::addColumn<QString>("target");
    QTest::newRow("en") << "en"
                        << "zh"
                        << "zh";
    QTest::newRow("zh-Hant") << "zh-Hant"
                             << "zh"
                             << "en";
    // Any other language is translated into the interface's, never dropped.
    QTest::newRow("ja, Chinese interface") << "ja"
                                           << "zh"
                                           << "zh";
    QTest::newRow("de, English interface") << "de"
                                           << "en"
                                           << "en";
}

void TestTextServicesFlow::detectionChain()
{
    QFETCH(QString, language);
    QFETCH(QString, interfaceLanguage);
    QFETCH(QString, target);

    HttpPeer peer;
    QVERIFY(peer.start());
    // One peer plays all three services and tells them apart by path; a request to neither the OCR
    // path nor /detect gets the translation answer. The language is captured by value, so the
    // responder keeps its own copy.
    peer.setResponder([language](const QByteArray &request) {
        const QByteArray path = HttpPeer::path(request);
        // The text of a raw_out entry is at index 1. The three entries are joined with line
        // breaks, which gives the "a.\nb\nc" expected in both later requests.
        if (path == "/api/tr-run/")
            return HttpAnswer{200, "{\"code\":200,\"data\":{\"raw_out\":[[0,\"a.\"],[1,\"b\"],[2,\"c\"]]}}",
                              0};
        if (path == "/detect")
            return HttpAnswer{
                200, QStringLiteral("[{\"language\":\"%1\",\"confidence\":0.5}]").arg(language).toUtf8(), 0};
        return HttpAnswer{200, "{\"translatedText\":\"T\"}", 0};
    });
    TrWebOcrAPI ocr;
    ocr.setApiUrl(peer.url("/api/tr-run/"));
    LibreTranslateAPI translator;
    translator.setBaseUrl(peer.url("/"));
    TextServicesFlow flow(&ocr, &translator);
    flow.setInterfaceLanguage(interfaceLanguage);
    // The spies are set up before recognize(), so no signal can be emitted unseen.
    QSignalSpy detected(&translator, &LibreTranslateAPI::detectSuccess);
    QSignalSpy finished(&flow, &TextServicesFlow::captureFinished);

    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::white);
    flow.recognize(image, true);
    // The wish to translate is recorded during the call itself; no event loop has run yet, so no
    // reply can have arrived.
    QVERIFY(flow.translateAfterRecognition);
    QVERIFY(detected.wait(5000));
    // Polling makes the check independent of whether the spy or the flow is told of the detection
    // first.
    QTRY_COMPARE(flow.detectedLanguage, language);

    // Requests are kept in order of arrival: index 0 is the OCR upload, 1 the detection and 2 the
    // translation.
    const QByteArray detectRequest = peer.requests.at(1);
    QCOMPARE(HttpPeer::path(detectRequest), QByteArray("/detect"));
    QCOMPARE(QJsonDocument::fromJson(HttpPeer::body(detectRequest)).object().value("q").toString(),
             QStringLiteral("a.\nb\nc"));

    // With translation requested, the capture is finished after the third answer, not after
    // recognition. The exact count of three requests also rules out a repeated detection or
    // translation.
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 5000);
    QCOMPARE(peer.requests.size(), 3);
    const QJsonObject body = QJsonDocument::fromJson(HttpPeer::body(peer.requests.at(2))).object();
    QCOMPARE(body.value("q").toString(), QStringLiteral("a.\nb\nc"));
    // The detected language decides the target but is not sent as the source, which stays "auto".
    QCOMPARE(body.value("source").toString(), QStringLiteral("auto"));
    QCOMPARE(body.value("target").toString(), target);
    // Finishing resets the flow's state, so the next capture starts with neither a pending
    // translation nor old text.
    QVERIFY(!flow.translateAfterRecognition);
    QVERIFY(flow.resultText.isEmpty());
}

// A null image is turned away by the flow itself: it asks for the closing once, leaves the
// translation flag unset and does not reach the OCR engine, which would have reported an error of
// its own.
void TestTextServicesFlow::nullImageRequestsNothing()
{
    HttpPeer peer;
    QVERIFY(peer.start());
    TrWebOcrAPI ocr;
    ocr.setApiUrl(peer.url("/api/tr-run/"));
    LibreTranslateAPI translator;
    translator.setBaseUrl(peer.url("/"));
    TextServicesFlow flow(&ocr, &translator);
    QSignalSpy closing(&flow, &TextServicesFlow::closeShowRes);
    QSignalSpy ocrError(&ocr, &TrWebOcrAPI::ocrError);

    flow.recognize(QImage(), true);
    // Checked without running the event loop, so the signal has to be emitted inside recognize().
    QCOMPARE(closing.size(), 1);
    QVERIFY(!flow.translateAfterRecognition);
    // Gives a request sent by mistake time to reach the peer before the list is checked.
    QTest::qWait(100);
    QVERIFY(peer.requests.isEmpty());
    QCOMPARE(ocrError.size(), 0);
}

// A small valid image is enough here, because the peer's answers in these tests do not depend on
// the pixels.
static QImage whiteImage()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// topLevelWidgets() also lists hidden widgets, so the visibility check keeps a window that was
// closed but not yet deleted out of the count.
static QList<ResultWindow *> openResultWindows()
{
    QList<ResultWindow *> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *r = qobject_cast<ResultWindow *>(w))
            if (r->isVisible()) windows << r;
    return windows;
}

static const QByteArray ocrAnswer = "{\"code\":200,\"data\":{\"raw_out\":[[0,\"hello\"]]}}";

// The flow and both engines against one loopback peer.
struct FlowRig {
    HttpPeer peer;
    TrWebOcrAPI ocr;
    LibreTranslateAPI translator;
    // Declared last because it takes the addresses of both engines: they are constructed before
    // the flow and destroyed after it.
    TextServicesFlow flow{&ocr, &translator};
    // Must be called before recognize(), since it points the engines at the peer. Failure is
    // returned to the caller because QVERIFY can end a test only from within the test function
    // itself.
    bool start()
    {
        if (!peer.start()) return false;
        ocr.setApiUrl(peer.url("/api/tr-run/"));
        translator.setBaseUrl(peer.url("/"));
        return true;
    }
};

void TestTextServicesFlow::limits_data()
{
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<bool>("endless");
    QTest::addColumn<int>("bodyMb");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<QString>("reason");
    // The framing passes through the table as an int and limits() casts it back, so the enum needs
    // no meta-type declaration.
    QTest::addColumn<int>("framing");
    // The cap rows get a time limit far beyond what they need, so a loaded machine cannot turn
    // them into timeouts.
    const int length = HttpAnswer::WithLength;
    // A delay of -1 leaves the request unanswered, so the time limit of 1500 ms is what has to end
    // it.
    QTest::newRow("never answers") << -1 << false << 0 << 1500 << QStringLiteral("请求超时") << length;
    // This body has no end, so the transfer can be stopped only by the cap while it is still
    // running; waiting for completion would run into the time limit and show the wrong reason.
    QTest::newRow("body without end") << 0 << true << 0 << 60000 << QStringLiteral("超过 4 MB") << length;
    QTest::newRow("50 MB answer") << 0 << false << 50 << 60000 << QStringLiteral("超过 4 MB") << length;
    // Fast answers without a length can be in before any progress report passes the cap.
    QTest::newRow("20 MB until close")
        << 0 << false << 20 << 60000 << QStringLiteral("超过 4 MB") << int(HttpAnswer::UntilClose);
    QTest::newRow("50 MB until close")
        << 0 << false << 50 << 60000 << QStringLiteral("超过 4 MB") << int(HttpAnswer::UntilClose);
    QTest::newRow("20 MB chunked") << 0 << false << 20 << 60000 << QStringLiteral("超过 4 MB")
                                   << int(HttpAnswer::Chunked);
}

// Whichever limit strikes, the outcome is the same: busy ends, one error window names the reason,
// and captureFinished is emitted once with the number given to recognize().
void TestTextServicesFlow::limits()
{
    QFETCH(int, delayMs);
    QFETCH(bool, endless);
    QFETCH(int, bodyMb);
    QFETCH(int, timeoutMs);
    QFETCH(QString, reason);
    QFETCH(int, framing);
    FlowRig rig;
    QVERIFY(rig.start());
    // The size is given in units of 1024 * 1024 bytes, so 50 makes a body of 52428800 spaces
    // against a cap of 4194304. Rows with 0 have an empty body and depend on the delay or the
    // endless flag.
    HttpAnswer answer{200, QByteArray(bodyMb * 1024 * 1024, ' '), delayMs};
    answer.endless = endless;
    answer.framing = HttpAnswer::Framing(framing);
    rig.peer.setAnswer(answer);
    rig.flow.setLimits(ServiceLimits{timeoutMs, 4 * 1024 * 1024});
    QSignalSpy busy(&rig.flow, &TextServicesFlow::busyChanged);
    QSignalSpy finished(&rig.flow, &TextServicesFlow::captureFinished);

    QVERIFY(rig.flow.recognize(whiteImage(), false, true, 7));
    QVERIFY(rig.flow.isBusy());
    // The busy state is announced during recognize(), before any network activity, together with
    // the text to show.
    QCOMPARE(busy.size(), 1);
    QCOMPARE(busy.first().at(0).toBool(), true);
    QCOMPARE(busy.first().at(1).toString(), QStringLiteral("正在识别…"));
    QTRY_VERIFY_WITH_TIMEOUT(!rig.flow.isBusy(), 60000);
    QCOMPARE(busy.last().at(0).toBool(), false);
    // Polled because the window need not be visible at the very moment the busy state ends.
    QTRY_COMPARE(openResultWindows().size(), 1);
    ResultWindow *window = openResultWindows().first();
    QCOMPARE(window->windowTitle(), QStringLiteral("错误提示"));
    QVERIFY2(window->editor()->toPlainText().contains(reason), qPrintable(window->editor()->toPlainText()));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().at(0).toULongLong(), quint64(7));
}

// After a cancel, the late answer to capture 1 must neither open a window nor finish a capture,
// even though capture 2 is already running when it would arrive.
void TestTextServicesFlow::cancelledAnswerIsDropped()
{
    FlowRig rig;
    QVERIFY(rig.start());
    rig.peer.setAnswer(HttpAnswer{200, ocrAnswer, 300});
    QSignalSpy finished(&rig.flow, &TextServicesFlow::captureFinished);

    QVERIFY(rig.flow.recognize(whiteImage(), false, true, 1));
    // Waits until the first request has reached the peer, so the cancel hits a request in flight
    // and not one that was never sent.
    QTRY_COMPARE(rig.peer.requests.size(), 1);
    rig.flow.cancelForCapture(1);
    // Cancelling frees the flow at once, which is why the next recognize() is accepted without
    // waiting for the peer.
    QVERIFY(!rig.flow.isBusy());
    QVERIFY(rig.flow.recognize(whiteImage(), false, true, 2));
    // The second answer comes after the first one would have.
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
    QCOMPARE(finished.first().at(0).toULongLong(), quint64(2));
    QCOMPARE(rig.peer.requests.size(), 2);
    // Two requests went out but one window is open, and its title is that of a result: the
    // cancelled request left no error window either.
    QCOMPARE(openResultWindows().size(), 1);
    QCOMPARE(openResultWindows().first()->windowTitle(), QStringLiteral("识别结果"));
}

// Cancelling acts on the capture that owns the running request. Neither 2 nor 0 matches capture 1,
// so 0 is no wildcard, and the request runs to its normal end.
void TestTextServicesFlow::otherCaptureKeepsItsRequest()
{
    FlowRig rig;
    QVERIFY(rig.start());
    rig.peer.setAnswer(HttpAnswer{200, ocrAnswer, 200});
    QSignalSpy finished(&rig.flow, &TextServicesFlow::captureFinished);
    QVERIFY(rig.flow.recognize(whiteImage(), false, true, 1));
    rig.flow.cancelForCapture(2);
    rig.flow.cancelForCapture(0);
    QVERIFY(rig.flow.isBusy());
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
    QCOMPARE(finished.first().at(0).toULongLong(), quint64(1));
}

// While a request runs, further calls return false and send nothing. The eight extra calls, half
// of them asking for translation, leave the peer with a single request.
void TestTextServicesFlow::repeatedClicksSendOneRequest()
{
    FlowRig rig;
    QVERIFY(rig.start());
    // The delay of 300 ms keeps the first request open while the loop below makes its calls.
    rig.peer.setAnswer(HttpAnswer{500, "{}", 300});
    QVERIFY(rig.flow.recognize(whiteImage(), false, true, 3));
    for (int i = 0; i < 4; ++i) {
        QVERIFY(!rig.flow.recognize(whiteImage(), false, true, 3));
        QVERIFY(!rig.flow.recognize(whiteImage(), true, true, 3));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!rig.flow.isBusy(), 10000);
    QTRY_COMPARE(openResultWindows().size(), 1);
    QCOMPARE(rig.peer.requests.size(), 1);
    QCOMPARE(openResultWindows().first()->windowTitle(), QStringLiteral("错误提示"));
}

// All three bodies are valid JSON, so parsing succeeds and it is the check of the content that has
// to catch them: a language that is no string, elements that are no objects, and an empty
// language.
void TestTextServicesFlow::malformedDetectionShowsError_data()
{
    QTest::addColumn<QByteArray>("detectBody");
    QTest::newRow("language is a number") << QByteArray("[{\"language\":42}]");
    QTest::newRow("array of numbers") << QByteArray("[1,2,3]");
    QTest::newRow("empty language") << QByteArray("[{\"language\":\"\"}]");
}

void TestTextServicesFlow::malformedDetectionShowsError()
{
    QFETCH(QByteArray, detectBody);
    FlowRig rig;
    QVERIFY(rig.start());
    // The detection body is captured by value; ocrAnswer has static storage and needs no capture.
    rig.peer.setResponder([detectBody](const QByteArray &request) {
        if (HttpPeer::path(request) == "/detect") return HttpAnswer{200, detectBody, 0};
        return HttpAnswer{200, ocrAnswer, 0};
    });
    QVERIFY(rig.flow.recognize(whiteImage(), true, true, 4));
    QTRY_COMPARE_WITH_TIMEOUT(openResultWindows().size(), 1, 10000);
    QCOMPARE(openResultWindows().first()->windowTitle(), QStringLiteral("错误提示"));
    // The message names the translation step, although recognition itself had succeeded.
    QVERIFY(openResultWindows().first()->editor()->toPlainText().startsWith(QStringLiteral("翻译过程出错")));
    QVERIFY(!rig.flow.isBusy());
    // The failed detection must also clear the wish to translate and end the busy state, as a
    // completed translation does.
    QVERIFY(!rig.flow.translateAfterRecognition);
}

// Result windows are widgets, so this test needs the full QApplication that the macro creates when
// widgets are in use.
QTEST_MAIN(TestTextServicesFlow)
#include "tst_textservicesflow.moc"
