/*
 * Runs recognition, language detection and translation against a local HTTP peer with canned
 * replies and checks the result windows that come out. The flow passes an image to the OCR client
 * and, if translation is asked for, sends the text on to /detect and /translate; the outcome
 * appears in a top-level ResultWindow. init() builds peer, clients and flow anew before each test
 * and cleanup() takes them down, so a test can change the replies in `chain` before it starts a
 * request. A closed window dies by deferred deletion, so those events are flushed before a guard
 * pointer is checked.
 */
#include "services/libretranslateapi.h"
#include "services/resultwindow.h"
#include "services/textservicesflow.h"
#include "services/trwebocrapi.h"
#include "tests/support/httppeer.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLayout>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextEdit>
#include <QtTest>

namespace
{
// The picture has no bearing on the recognised text, because the peer chooses its reply by path
// alone.
QImage whiteImage()
{
    QImage image(6, 4, QImage::Format_RGB32);
    // A QImage made from a size starts with undefined pixels; filling it keeps the request the
    // same on each run.
    image.fill(Qt::white);
    return image;
}

// Scans the top-level widgets, which is how the tests get at windows opened by recognize(). Hidden
// ones are skipped, so a window that is closed but still awaits its deletion no longer counts.
QList<ResultWindow *> openWindows()
{
    QList<ResultWindow *> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<ResultWindow *>(w))
            if (window->isVisible()) windows << window;
    return windows;
}

// windowKinds() compares this list as a whole, so a missing button, an extra one or a different
// order fails the test.
QStringList buttonTexts(QWidget *window)
{
    QStringList texts;
    for (QPushButton *button : window->findChildren<QPushButton *>())
        texts << button->text();
    return texts;
}

// The whole text must match; null means the window has no such button.
QPushButton *button(QWidget *window, const QString &text)
{
    for (QPushButton *b : window->findChildren<QPushButton *>())
        if (b->text() == text) return b;
    return nullptr;
}

// deleteLater() only posts an event. Sending the pending deletions here lets a QPointer be checked
// on the very next line.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
} // namespace

// Canned servers for the whole chain, answered per path.
struct Chain {
    // Each raw_out entry pairs an index with one line of text.
    QByteArray ocrBody = "{\"code\":200,\"data\":{\"raw_out\":[[0,\"hello\"]]}}";
    // The language found here becomes the source of the translate request that follows.
    QByteArray detectBody = "[{\"language\":\"en\",\"confidence\":0.9}]";
    QByteArray translateBody = "{\"translatedText\":\"你好\"}";
};

// QtTest calls init() and cleanup() around every data row, so each row gets a new flow that has
// not detected a language yet.
class TestResultWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void windowKinds_data();
    void windowKinds();
    void windowLayout();
    void menuTranslation_data();
    void menuTranslation();
    void copyAllUsesEdits();
    void translateButtonRecognisesAgain();
    void closeShowResClosesWindows();

private:
    QJsonObject lastBody(const QByteArray &path) const;

    // These four have the test object as parent, but it outlives the single test, so cleanup()
    // deletes them by hand.
    HttpPeer *peer = nullptr;
    TrWebOcrAPI *ocr = nullptr;
    LibreTranslateAPI *translator = nullptr;
    TextServicesFlow *flow = nullptr;
    Chain chain;
};

void TestResultWindow::init()
{
    chain = Chain();
    peer = new HttpPeer(this);
    QVERIFY(peer->start());
    // The replies are read from `chain` when a request arrives, so a change made in the middle of
    // a test counts from the next request on.
    peer->setResponder([this](const QByteArray &request) {
        const QByteArray path = HttpPeer::path(request);
        if (path == "/api/tr-run/") return HttpAnswer{200, chain.ocrBody, 0};
        if (path == "/detect") return HttpAnswer{200, chain.detectBody, 0};
        // Any other path gets the translation, even a wrong one; translateButtonRecognisesAgain()
        // therefore checks the paths themselves.
        return HttpAnswer{200, chain.translateBody, 0};
    });
    ocr = new TrWebOcrAPI(this);
    ocr->setApiUrl(peer->url("/api/tr-run/"));
    translator = new LibreTranslateAPI(this);
    translator->setBaseUrl(peer->url("/"));
    flow = new TextServicesFlow(ocr, translator, this);
}

void TestResultWindow::cleanup()
{
    for (ResultWindow *window : openWindows())
        window->close();
    // The closed windows go now, while the flow that opened them still exists, and not in the
    // middle of the next test.
    flushDeletes();
    // The flow holds both clients, so it goes before them.
    delete flow;
    delete translator;
    delete ocr;
    delete peer;
}

// Searches from the newest request back. With no match the object is empty and its fields read as
// empty strings, so the caller's comparison fails instead of crashing.
QJsonObject TestResultWindow::lastBody(const QByteArray &path) const
{
    for (int i = peer->requests.size() - 1; i >= 0; --i)
        if (HttpPeer::path(peer->requests.at(i)) == path)
            return QJsonDocument::fromJson(HttpPeer::body(peer->requests.at(i))).object();
    return QJsonObject();
}

// Apart from the good cases, one row breaks each stage in turn. The buttons depend on `translate`
// and not on success: three after a recognition, two after a translation, errors included.
void TestResultWindow::windowKinds_data()
{
    QTest::addColumn<bool>("translate");
    QTest::addColumn<QByteArray>("ocrBody");
    QTest::addColumn<QByteArray>("detectBody");
    QTest::addColumn<QByteArray>("translateBody");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("buttons");

    // Supplies the good replies for the stages a row does not break.
    const Chain ok;
    const QStringList three{QStringLiteral("复制全部"), QStringLiteral("翻译文本"), QStringLiteral("关闭")};
    const QStringList two{QStringLiteral("复制全部"), QStringLiteral("关闭")};
    const QString sep = ResultWindow::separator();

    QTest::newRow("recognition") << false
                                 << QByteArray("{\"code\":200,\"data\":{\"raw_out\":[[0,\"a.\"],[1,\"b\"]]}}")
                                 << ok.detectBody << ok.translateBody << QStringLiteral("识别结果")
                                 << QStringLiteral("a.\nb") << three;
    // The 500 stands only in the JSON body; the HTTP status stays 200, so the client has to read
    // the failure from the content.
    QTest::newRow("recognition error")
        << false << QByteArray("{\"code\":500}") << ok.detectBody << ok.translateBody
        << QStringLiteral("错误提示") << QStringLiteral("识别过程出错，请重新操作！") << three;
    QTest::newRow("translation") << true << ok.ocrBody << ok.detectBody << ok.translateBody
                                 << QStringLiteral("翻译结果")
                                 << QStringLiteral("hello") + sep + QStringLiteral("你好") << two;
    QTest::newRow("translation error")
        << true << ok.ocrBody << ok.detectBody << QByteArray("{\"error\":\"quota\"}")
        << QStringLiteral("错误提示") << QStringLiteral("翻译过程出错，请重新操作！") << two;
    // An empty list names no source language, and the user sees the same sentence as for a failed
    // translation.
    QTest::newRow("detection error") << true << ok.ocrBody << QByteArray("[]") << ok.translateBody
                                     << QStringLiteral("错误提示")
                                     << QStringLiteral("翻译过程出错，请重新操作！") << two;
}

// After the window is up, the flow must be back at rest: one captureFinished, no pending
// translation and no leftover text, whether the run succeeded or failed.
void TestResultWindow::windowKinds()
{
    QFETCH(bool, translate);
    QFETCH(QByteArray, ocrBody);
    QFETCH(QByteArray, detectBody);
    QFETCH(QByteArray, translateBody);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QStringList, buttons);

    chain.ocrBody = ocrBody;
    chain.detectBody = detectBody;
    chain.translateBody = translateBody;
    QSignalSpy finished(flow, &TextServicesFlow::captureFinished);

    flow->recognize(whiteImage(), translate);
    QTRY_COMPARE_WITH_TIMEOUT(openWindows().size(), 1, 5000);
    ResultWindow *window = openWindows().first();
    QCOMPARE(window->windowTitle(), title);
    // An error window gives the reason after the fixed sentence.
    QCOMPARE(window->editor()->toPlainText().section(QStringLiteral("\n\n原因："), 0, 0), text);
    // Everything behind the separator is the reason; the length check makes sure that it is not
    // blank.
    if (title == QStringLiteral("错误提示"))
        QVERIFY(window->editor()->toPlainText().section(QStringLiteral("\n\n原因："), 1).size() > 3);
    QCOMPARE(buttonTexts(window), buttons);
    QCOMPARE(finished.size(), 1);
    QVERIFY(!flow->translateAfterRecognition);
    QVERIFY(flow->resultText.isEmpty());

    // Gives a second window, say from a signal handled twice, time to appear before the count is
    // taken again.
    QTest::qWait(100);
    QCOMPARE(openWindows().size(), 1);
    QPointer<ResultWindow> guard(window);
    QTest::mouseClick(button(window, QStringLiteral("关闭")), Qt::LeftButton);
    flushDeletes();
    QVERIFY(guard.isNull());
}

void TestResultWindow::windowLayout()
{
    ResultWindow *window = flow->showResultWindow(QStringLiteral("识别结果"), QStringLiteral("x"), QString());
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->size(), QSize(500, 400));
    QVERIFY(window->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!(window->windowFlags() & Qt::WindowContextHelpButtonHint));
    QVERIFY(!window->isModal());
    // The guard checks in the other tests rest on this attribute: closing alone must delete the
    // window.
    QVERIFY(window->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(window->layout()->contentsMargins(), QMargins(2, 2, 2, 2));
    QTextEdit *editor = window->editor();
    QVERIFY(!editor->isReadOnly());
    QCOMPARE(editor->styleSheet(), QStringLiteral("QTextEdit{margin:0px;padding:0px;}"));
    QCOMPARE(editor->toolTip(), QStringLiteral("点击右键可选择要翻译的语种！"));
    // With this policy the editor emits a signal instead of opening its standard menu, which
    // leaves room for the language menu.
    QCOMPARE(editor->contextMenuPolicy(), Qt::CustomContextMenu);
}

// The source language is remembered from the last detection: "zh" before there was one, "en" once
// the chain has detected it.
void TestResultWindow::menuTranslation_data()
{
    QTest::addColumn<bool>("detectFirst");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::newRow("before any detection") << false << QStringLiteral("日语") << "zh"
                                          << "ja";
    QTest::newRow("after detecting en") << true << QStringLiteral("德语") << "en"
                                        << "de";
}

// Picks a language from the editor's context menu and checks that only the source text is
// translated again, in a new window.
void TestResultWindow::menuTranslation()
{
    QFETCH(bool, detectFirst);
    QFETCH(QString, entry);
    QFETCH(QString, source);
    QFETCH(QString, target);

    ResultWindow *window = nullptr;
    if (detectFirst) {
        flow->recognize(whiteImage(), true);
        QTRY_COMPARE_WITH_TIMEOUT(openWindows().size(), 1, 5000);
        window = openWindows().first();
    } else {
        window = flow->showResultWindow(QStringLiteral("翻译结果"), QStringLiteral("你好"),
                                        QStringLiteral("hello"));
    }
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->editor()->toPlainText(), QStringLiteral("hello") + ResultWindow::separator() + "你好");
    // The user's edit of the translation part must not travel with the source.
    window->editor()->append(QStringLiteral("edited"));

    QStringList menuEntries;
    QTimer answerMenu;
    answerMenu.setInterval(50);
    // The menu holds up sendEvent() below until it closes, so it has to be answered by a timer
    // firing in the menu's own event loop.
    connect(&answerMenu, &QTimer::timeout, this, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible()) return;
        answerMenu.stop();
        QAction *chosen = nullptr;
        for (QAction *action : menu->actions()) {
            menuEntries << action->text();
            if (action->text() == entry) chosen = action;
        }
        // If the entry is missing, closing the menu still lets sendEvent() return, and the checks
        // below fail instead of the test hanging.
        if (chosen)
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(chosen).center());
        else
            menu->close();
    });
    answerMenu.start();
    QPointer<ResultWindow> guard(window);
    // Counts requests of every kind: 0 without a detection, 3 after the full chain. One more is
    // expected, so the menu must start neither a new recognition nor a new detection.
    const int translateRequests = peer->requests.size();
    QSignalSpy translated(translator, &LibreTranslateAPI::translationSuccess);
    QWidget *viewport = window->editor()->viewport();
    QTest::mouseMove(viewport, QPoint(20, 20));
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20), viewport->mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(viewport, &event);

    QCOMPARE(menuEntries.size(), 12);
    flushDeletes();
    QVERIFY(guard.isNull());
    // The flag is up while the translation is under way; windowKinds() checks that it is down
    // afterwards.
    QVERIFY(flow->translateAfterRecognition);
    QVERIFY(translated.wait(5000));
    QCOMPARE(peer->requests.size(), translateRequests + 1);
    const QJsonObject body = lastBody("/translate");
    QCOMPARE(body.value("q").toString(), QStringLiteral("hello"));
    QCOMPARE(body.value("source").toString(), source);
    QCOMPARE(body.value("target").toString(), target);

    QTRY_COMPARE_WITH_TIMEOUT(openWindows().size(), 1, 5000);
    QCOMPARE(openWindows().first()->windowTitle(), QStringLiteral("翻译结果"));
    QCOMPARE(openWindows().first()->editor()->toPlainText(),
             QStringLiteral("hello") + ResultWindow::separator() + "你好");
}

void TestResultWindow::copyAllUsesEdits()
{
    ResultWindow *window =
        flow->showResultWindow(QStringLiteral("识别结果"), QStringLiteral("abc"), QString());
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    window->editor()->setFocus();
    // The typed keys must land behind "abc", wherever the window left the cursor.
    window->editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(window->editor(), QStringLiteral("XYZ"));
    QCOMPARE(window->editor()->toPlainText(), QStringLiteral("abcXYZ"));

    QPointer<ResultWindow> guard(window);
    // Copying also closes the window, hence the guard.
    QTest::mouseClick(button(window, QStringLiteral("复制全部")), Qt::LeftButton);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("abcXYZ"));
    flushDeletes();
    QVERIFY(guard.isNull());
}

// The button only emits a request; the listener has to start the recognition, and here the test
// plays that part.
void TestResultWindow::translateButtonRecognisesAgain()
{
    // The overlay renders the selection again; the window's own text is not used.
    connect(flow, &TextServicesFlow::translateSelectionRequested, this,
            [this] { flow->recognize(whiteImage(), true); });
    flow->recognize(whiteImage(), false);
    QTRY_COMPARE_WITH_TIMEOUT(openWindows().size(), 1, 5000);
    ResultWindow *window = openWindows().first();
    window->editor()->setPlainText(QStringLiteral("user edit"));

    QPointer<ResultWindow> guard(window);
    QTest::mouseClick(button(window, QStringLiteral("翻译文本")), Qt::LeftButton);
    flushDeletes();
    QVERIFY(guard.isNull());
    QTRY_COMPARE_WITH_TIMEOUT(openWindows().size(), 1, 5000);
    QCOMPARE(openWindows().first()->windowTitle(), QStringLiteral("翻译结果"));
    QStringList paths;
    for (const QByteArray &request : peer->requests)
        paths << QString::fromLatin1(HttpPeer::path(request));
    // The first run stops after recognition; the second goes through all three services.
    QCOMPARE(paths, QStringList({"/api/tr-run/", "/api/tr-run/", "/detect", "/translate"}));
    QCOMPARE(lastBody("/translate").value("q").toString(), QStringLiteral("hello"));
}

// Checks the third argument of recognize(), which decides whether windows already open are closed.
void TestResultWindow::closeShowResClosesWindows()
{
    QPointer<ResultWindow> first = flow->showResultWindow(QStringLiteral("识别结果"), "a", QString());
    QPointer<ResultWindow> second = flow->showResultWindow(QStringLiteral("错误提示"), "b", QString());
    QCOMPARE(openWindows().size(), 2);

    // "识别截图" from the context menu keeps open windows.
    chain.ocrBody = "{\"code\":500}";
    // With false the two windows stay and the error window joins them, which makes three.
    flow->recognize(whiteImage(), false, false);
    QTRY_COMPARE_WITH_TIMEOUT(openWindows().size(), 3, 5000);
    QVERIFY(first && second);

    // By default the open windows are closed at once, before the reply is in, so the guards can be
    // checked without waiting.
    flow->recognize(whiteImage(), false);
    flushDeletes();
    QVERIFY(first.isNull());
    QVERIFY(second.isNull());
    // The error window from the step before must be gone too; only the new one remains.
    QTRY_COMPARE_WITH_TIMEOUT(openWindows().size(), 1, 5000);
}

QTEST_MAIN(TestResultWindow)
#include "tst_resultwindow.moc"
