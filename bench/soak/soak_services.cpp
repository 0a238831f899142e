// Recognition and translation against a slow and a hostile loopback server, round after round:
// never answering, a body without end, 50 MB bodies, malformed and slow answers, cancels and
// repeated clicks. Every round must end (answer, error or cancel) and memory must come back.
// Prints VmRSS at idle, the highest seen and after the last round.  soak_services [ROUNDS]
#include "services/libretranslateapi.h"
#include "services/resultwindow.h"
#include "services/textservicesflow.h"
#include "services/trwebocrapi.h"
#include "tests/support/httppeer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTextStream>

#include <malloc.h>

// Returns the VmRSS figure in kB, or -1 when the status file cannot be opened or has no such line.
// From "VmRSS:   51234 kB" mid(6) drops the label and the first word after trimming is 51234.
static long rssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

static void closeWindows()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<ResultWindow *>(w)) w->close();
    // processEvents() leaves deferred deletes alone, and main never enters exec(), so objects
    // given to deleteLater() would otherwise stay and count in the memory figures.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const int rounds = argc > 1 ? atoi(argv[1]) : 20;
    HttpPeer peer;
    if (!peer.start()) return 1;
    TrWebOcrAPI ocr;
    ocr.setApiUrl(peer.url(QStringLiteral("/api/tr-run/")));
    LibreTranslateAPI translator;
    translator.setBaseUrl(peer.url(QStringLiteral("/")));
    TextServicesFlow flow(&ocr, &translator);
    flow.setLimits(ServiceLimits{1000, 4 * 1024 * 1024});
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::white);

    // The answers of one case. detect doubles as a switch: when it is not empty the run also asks
    // for translation, and its bytes answer the /detect request.
    struct Case {
        const char *name;
        HttpAnswer ocrAnswer;
        bool endless;
        QByteArray detect;
        bool cancelEarly;
    };
    const QByteArray ok = "{\"code\":200,\"data\":{\"raw_out\":[[0,\"hello.\"],[1,\"world\"]]}}";
    const QList<Case> cases = {
        {"never answers", {200, QByteArray(), -1}, false, QByteArray(), false},
        {"endless body", {200, QByteArray(), 0}, true, QByteArray(), false},
        {"50 MB body", {200, QByteArray(50 * 1024 * 1024, ' '), 0}, false, QByteArray(), false},
        {"slow answer", {200, ok, 600}, false, QByteArray(), false},
        {"slow answer cancelled", {200, ok, 600}, false, QByteArray(), true},
        {"malformed detection", {200, ok, 0}, false, "[{\"language\":42}]", false},
        {"garbage", {200, "\x01\x02{{{", 0}, false, QByteArray(), false},
    };

    // Handles the events of start-up first, so that their memory belongs to the idle figure.
    for (int i = 0; i < 3; ++i)
        app.processEvents();
    const long idle = rssKb();
    long peak = idle;
    QElapsedTimer clock;
    clock.start();
    int ended = 0, hung = 0;
    for (int round = 0; round < rounds; ++round) {
        for (const Case &c : cases) {
            // c refers to an element of cases, which lives until main returns, so the responder
            // stays valid during the last event passes too.
            peer.setResponder([&c](const QByteArray &request) {
                if (HttpPeer::path(request) == "/detect") return HttpAnswer{200, c.detect, 0};
                HttpAnswer a = c.ocrAnswer;
                a.endless = c.endless;
                return a;
            });
            const bool translate = !c.detect.isEmpty();
            flow.recognize(image, translate, true, quint64(round + 1));
            for (int click = 0; click < 4; ++click)
                flow.recognize(image, translate, true, quint64(round + 1)); // ignored while busy
            if (c.cancelEarly) {
                app.processEvents(QEventLoop::AllEvents, 50);
                flow.cancelForCapture(quint64(round + 1));
            }
            QElapsedTimer wait;
            wait.start();
            // A run gets 10 seconds. The peak is sampled between event passes, so a rise and fall
            // within one pass does not show.
            while (flow.isBusy() && wait.elapsed() < 10000) {
                app.processEvents(QEventLoop::AllEvents, 20);
                peak = qMax(peak, rssKb());
            }
            // Adds one to exactly one counter, so 20 rounds of 7 cases give 140 in total.
            flow.isBusy() ? ++hung : ++ended;
            // A run still busy would make the next case's recognize() calls be ignored.
            flow.cancel();
            closeWindows();
        }
    }
    // Gives late work up to about 400 ms to finish before the last reading.
    for (int i = 0; i < 20; ++i)
        app.processEvents(QEventLoop::AllEvents, 20);
    closeWindows();
    out << rounds << " rounds x " << cases.size() << " cases in " << clock.elapsed() / 1000.0
        << " s: " << ended << " ended, " << hung << " hung; " << peer.requests.size() << " requests\n"
        << "VmRSS idle " << idle << " kB, peak " << peak << " kB, after " << rssKb() << " kB";
    // What is left after handing free heap pages back: retained pages, not live memory.
    malloc_trim(0);
    out << ", after malloc_trim " << rssKb() << " kB\n";
    // Only hung runs decide the exit status; the memory figures are printed for the reader to
    // judge.
    return hung == 0 ? 0 : 1;
}
