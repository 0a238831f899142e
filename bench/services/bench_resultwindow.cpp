// How long a results window takes from construction to its first paint, and the longest gap
// between event-loop turns in the second after, for answers from 10 KB to 50 MB; and the
// resident memory before, with the window open, and after it closed.
// Run on an X display: bench_resultwindow [MB...]
#include "services/resultwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextEdit>
#include <QTextStream>
#include <QTimer>

static long rssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// One paragraph of words, as cleaned recognition text is.
static QString paragraph(qint64 bytes)
{
    const QString word = QStringLiteral("recognised ");
    QString text;
    text.reserve(int(bytes));
    while (text.size() < bytes)
        text += word;
    return text;
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    QList<double> sizesMb = {0.01, 0.1, 1, 4, 50};
    if (argc > 1) {
        sizesMb.clear();
        for (int i = 1; i < argc; ++i)
            sizesMb << QString::fromLatin1(argv[i]).toDouble();
    }
    app.processEvents();
    out << "idle VmRSS " << rssKb() << " kB\n";
    for (double mb : sizesMb) {
        const long before = rssKb();
        QElapsedTimer clock;
        qint64 shownMs = 0, worstGapMs = 0;
        long open = 0;
        {
            const QString text = paragraph(qint64(mb * 1024 * 1024));
            clock.start();
            auto *window = new ResultWindow(QStringLiteral("识别结果"), text, QString(), true);
            window->show();
            app.processEvents();
            shownMs = clock.elapsed();
            QElapsedTimer second;
            second.start();
            qint64 last = 0;
            while (second.elapsed() < 1000) {
                app.processEvents(QEventLoop::AllEvents, 10);
                worstGapMs = qMax(worstGapMs, second.elapsed() - last);
                last = second.elapsed();
            }
            open = rssKb();
            window->close();
            app.sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        app.processEvents();
        out << QString::asprintf(
            "%7.2f MB: shown in %5lld ms, worst event-loop gap %4lld ms, VmRSS %ld kB -> "
            "%ld kB open -> %ld kB closed\n",
            mb, shownMs, worstGapMs, before, open, rssKb());
        out.flush();
    }
    return 0;
}
