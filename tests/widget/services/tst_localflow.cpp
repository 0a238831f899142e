// Recognition through the local engine as the user meets it: the results window opens at once with
// progress, fills in, lists decoded codes first; a second request is refused; closing cancels.
#include "services/libretranslateapi.h"
#include "services/localocrapi.h"
#include "services/ocrengine.h"
#include "services/resultwindow.h"
#include "services/textservicesflow.h"
#include "services/trwebocrapi.h"
#include "tests/support/ocrfixtures.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextEdit>
#include <QtTest>

namespace
{
// Only visible windows count: one that is closed but not yet deleted is still among the top-level
// widgets.
QList<ResultWindow *> openWindows()
{
    QList<ResultWindow *> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<ResultWindow *>(w))
            if (window->isVisible()) windows << window;
    return windows;
}

// Matches the whole caption, so 复制 does not find 复制全部. Returns null when there is none, which
// codesOfOtherSchemesAreOnlyShown uses to check that a button is absent.
QPushButton *button(QWidget *window, const QString &text)
{
    for (QPushButton *b : window->findChildren<QPushButton *>())
        if (b->text() == text) return b;
    return nullptr;
}

// Two lines of text above a QR code of the fixture address.
QImage textAndCode()
{
    // The text keeps to the top 70 rows and the code starts at row 80, so they do not overlap.
    QImage image(640, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    OcrFixtures::drawLines(p, QRect(0, 0, 640, 70),
                           {QStringLiteral("Scan the code to download."), QStringLiteral("Version 1.3")},
                           QStringLiteral("DejaVu Sans"), {14}, Qt::black, Qt::white);
    p.drawImage(20, 80, OcrFixtures::qrImage(OcrFixtures::qrPayload(), 3));
    return image;
}
} // namespace

// Receives links in place of the desktop's browser. setUrlHandler calls its target by slot name,
// so this has to be a QObject with a slot.
class UrlSink : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

class TestLocalFlow : public QObject
{
    Q_OBJECT
    TrWebOcrAPI *ocr = nullptr;
    LibreTranslateAPI *translator = nullptr;
    LocalOcrAPI *local = nullptr;
    TextServicesFlow *flow = nullptr;

private slots:
    // Each test gets fresh objects. The empty server address is what makes the flow choose the
    // local engine.
    void init()
    {
        ocr = new TrWebOcrAPI;
        ocr->setApiUrl(QString());
        translator = new LibreTranslateAPI;
        local = new LocalOcrAPI;
        local->setLanguages(QStringLiteral("eng"));
        flow = new TextServicesFlow(ocr, translator);
        flow->setLocalEngine(local);
    }
    // The order matters: windows close while the flow and its services still exist, and the flow
    // goes before the objects it was given.
    void cleanup()
    {
        for (ResultWindow *w : openWindows())
            w->close();
        // Deferred deletions otherwise wait for an event loop, and would still be pending when the
        // flow is deleted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete flow;
        delete local;
        delete translator;
        delete ocr;
    }

    void serverAddressSelectsTheServer()
    {
        QVERIFY(flow->usesLocalEngine());
        ocr->setApiUrl(QStringLiteral("http://127.0.0.1:1/api/tr-run/"));
        QVERIFY(!flow->usesLocalEngine());
        // An address of blanks alone counts as no address.
        ocr->setApiUrl(QStringLiteral("  "));
        QVERIFY(flow->usesLocalEngine());
    }

    void windowShowsProgressThenTextWithCodesFirst()
    {
        QSignalSpy finishedCapture(flow, &TextServicesFlow::captureFinished);
        flow->recognize(textAndCode(), false);
        // Checked without waiting: the window has to be open when recognize() returns, before the
        // event loop has run.
        QCOMPARE(openWindows().size(), 1);
        ResultWindow *window = openWindows().first();
        QCOMPARE(finishedCapture.size(), 1); // the overlay goes as the window opens
        QVERIFY(window->isBusy());
        QVERIFY(window->findChild<QProgressBar *>());
        QVERIFY(!window->editor()->isEnabled());
        QVERIFY(!button(window, QStringLiteral("复制全部"))->isEnabled());
        QVERIFY(button(window, QStringLiteral("关闭"))->isEnabled());

        QTRY_VERIFY_WITH_TIMEOUT(!window->isBusy(), 60000);
        QCOMPARE(window->windowTitle(), QStringLiteral("识别结果"));
        QVERIFY(window->editor()->isEnabled());
        // The two drawn lines are expected as separate paragraphs, hence the empty line between
        // them.
        QCOMPARE(window->editor()->toPlainText(),
                 QStringLiteral("Scan the code to download.\n\nVersion 1.3"));
        const auto payloads = window->findChildren<QLineEdit *>(QStringLiteral("codePayload"));
        QCOMPARE(payloads.size(), 1);
        QCOMPARE(payloads.first()->text(), OcrFixtures::qrPayload());
        QVERIFY(payloads.first()->isReadOnly());
        // The codes sit above the text.
        QVERIFY(payloads.first()->mapTo(window, QPoint()).y() <
                window->editor()->mapTo(window, QPoint()).y());

        // Emptied first so that text left on the clipboard cannot make the check pass.
        QApplication::clipboard()->clear();
        button(window, QStringLiteral("复制"))->click();
        QCOMPARE(QApplication::clipboard()->text(), OcrFixtures::qrPayload());
        QVERIFY(window->isVisible());

        UrlSink sink;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &sink, "open");
        button(window, QStringLiteral("打开"))->click();
        // Removed straight after the click, because the sink lives only until the end of this
        // function.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(sink.opened, QList<QUrl>{QUrl(OcrFixtures::qrPayload())});
        QVERIFY(flow->resultText.isEmpty());
        QVERIFY(!flow->translateAfterRecognition);
    }

    // Only http and https payloads get the 打开 button. Every payload, whatever it holds, can be
    // copied and is shown.
    void codesOfOtherSchemesAreOnlyShown_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<bool>("openable");
        QTest::newRow("https") << "https://example.org/" << true;
        QTest::newRow("http") << "http://example.org/" << true;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("shell text") << "$(rm -rf ~)" << false;
        QTest::newRow("rich text") << "<b>bold</b><img src=x>" << false;
    }
    void codesOfOtherSchemesAreOnlyShown()
    {
        QFETCH(QString, payload);
        QFETCH(bool, openable);
        ResultWindow window(QStringLiteral("识别结果"), QString(), QString(), true);
        window.setCodes({DecodedCode{QStringLiteral("QRCode"), payload}});
        QCOMPARE(button(&window, QStringLiteral("打开")) != nullptr, openable);
        QVERIFY(button(&window, QStringLiteral("复制")));
        // Compared character for character, so markup such as <b>bold</b> must appear literally
        // and not as formatting.
        QCOMPARE(window.findChild<QLineEdit *>(QStringLiteral("codePayload"))->text(), payload);
    }

    void secondRequestWhileBusyIsRefused()
    {
        // A large picture gives the engine long work, and the second call follows without a return
        // to the event loop, so the first request is still open.
        QImage big = OcrFixtures::scene(QSize(1600, 900), nullptr);
        flow->recognize(big, false);
        QCOMPARE(openWindows().size(), 1);
        ResultWindow *window = openWindows().first();
        QSignalSpy closeAll(flow, &TextServicesFlow::closeShowRes);
        // Asks for translation, unlike the first request, so that a flag set before the refusal
        // would show up in the last check.
        flow->recognize(textAndCode(), true);
        QCOMPARE(openWindows().size(), 1);
        QCOMPARE(openWindows().first(), window);
        QCOMPARE(closeAll.size(), 0);
        QVERIFY(window->notice().contains(QStringLiteral("上一次识别还没有完成")));
        QVERIFY(!flow->translateAfterRecognition); // the refused request leaves nothing behind
    }

    void closingTheWindowCancels()
    {
        QSignalSpy done(local, &LocalOcrAPI::finished);
        flow->recognize(OcrFixtures::scene(QSize(1600, 900), nullptr), true);
        QVERIFY(flow->translateAfterRecognition);
        // A QPointer becomes null when its object is destroyed, which is how the test sees that
        // closing also deletes the window.
        QPointer<ResultWindow> window = openWindows().first();
        button(window, QStringLiteral("关闭"))->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!window);
        QVERIFY(!flow->translateAfterRecognition);
        // The engine may go on working for a while after the cancel. Only when it is idle, with a
        // little time for queued signals, does an empty spy prove that no result was delivered.
        QTRY_VERIFY_WITH_TIMEOUT(!local->isBusy(), 60000);
        QTest::qWait(100);
        QCOMPARE(done.size(), 0);
        QVERIFY(openWindows().isEmpty());
        // A new request is accepted at once.
        flow->recognize(textAndCode(), false);
        // This request is still running when the test ends; cleanup() closes its window.
        QCOMPARE(openWindows().size(), 1);
        QVERIFY(openWindows().first()->isBusy());
    }

    void errorsAreSentences_data()
    {
        QTest::addColumn<QString>("languages");
        QTest::addColumn<bool>("blank");
        QTest::addColumn<QString>("message");
        // One of two languages is missing, and the message must name just that one. The expected
        // texts come from OcrEngine itself, so rewording them does not break the test.
        QTest::newRow("missing language data")
            << "eng+fra" << false << OcrEngine::missingLanguageError("fra");
        QTest::newRow("nothing found") << "eng" << true << OcrEngine::noTextError();
    }
    void errorsAreSentences()
    {
        QFETCH(QString, languages);
        QFETCH(bool, blank);
        QFETCH(QString, message);
        local->setLanguages(languages);
        QImage image = textAndCode();
        // Wipes both the text and the code, since a code alone would count as something found.
        if (blank) image.fill(Qt::white);
        flow->recognize(image, false);
        ResultWindow *window = openWindows().first();
        QTRY_VERIFY_WITH_TIMEOUT(!window->isBusy(), 60000);
        // The window that showed the progress turns into the error window; no second one is looked
        // up.
        QCOMPARE(window->windowTitle(), QStringLiteral("错误提示"));
        QCOMPARE(window->editor()->toPlainText(), message);
    }
};

QTEST_MAIN(TestLocalFlow)
#include "tst_localflow.moc"
