// A terminal pager for the long-screenshot test: a document of numbered lines in a monospaced font,
// a status line in the page's own colours at the bottom whose text changes as one scrolls (the file
// name at first, ":" once moved, "(END)" at the end), three lines a wheel notch, a scroll bar on the
// right. Writes OUT.png (the whole document) and OUT-name.png, OUT-colon.png, OUT-end.png (the
// status line in each state); once shown it prints "viewport X Y W H" (the document and status
// line, without the scroll bar) and "status H", and "scrolled Y" once a wheel notch is on the
// screen (also at the end, where the notch moves nothing).
#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScrollBar>
#include <QTextStream>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

namespace
{

constexpr int Width = 520, LineHeight = 17, Lines = 90, ShownLines = 16, LinesPerNotch = 3;

QFont pagerFont()
{
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(14);
    return font;
}

QImage document()
{
    const QStringList words = {QStringLiteral("frame"),  QStringLiteral("stitch"), QStringLiteral("header"),
                               QStringLiteral("status"), QStringLiteral("page"),   QStringLiteral("scroll"),
                               QStringLiteral("row"),    QStringLiteral("band"),   QStringLiteral("footer")};
    QImage image(Width, Lines * LineHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(pagerFont());
    p.setPen(Qt::black);
    for (int i = 0; i < Lines; ++i) {
        QString text = QStringLiteral("%1 ").arg(i + 1, 4);
        for (int w = 0; w < 2 + (i * 7) % 6; ++w)
            text += words.at((i * 5 + w * 3) % words.size()) + QLatin1Char(' ');
        p.drawText(QRect(4, i * LineHeight, Width - 8, LineHeight), Qt::AlignVCenter, text);
    }
    return image;
}

QImage statusLine(const QString &text)
{
    QImage image(Width, LineHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(pagerFont());
    p.setPen(Qt::black);
    p.drawText(QRect(4, 0, Width - 8, LineHeight), Qt::AlignVCenter, text);
    return image;
}

class Pager : public QWidget
{
public:
    Pager() : page(document())
    {
        status[0] = statusLine(QStringLiteral("notes.txt"));
        status[1] = statusLine(QStringLiteral(":"));
        status[2] = statusLine(QStringLiteral("(END)"));
        bar = new QScrollBar(Qt::Vertical, this);
        bar->setRange(0, maxTop());
        bar->setPageStep(ShownLines * LineHeight);
        connect(bar, &QScrollBar::valueChanged, this, [this](int value) { scrollTo(value); });
        setFixedSize(Width + bar->sizeHint().width(), (ShownLines + 1) * LineHeight);
        bar->setGeometry(Width, 0, bar->sizeHint().width(), height());
    }
    int maxTop() const { return (Lines - ShownLines) * LineHeight; }
    QImage page;
    QImage status[3];
    QScrollBar *bar;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.drawImage(QPoint(0, 0), page, QRect(0, top, Width, ShownLines * LineHeight));
        p.drawImage(0, ShownLines * LineHeight, status[state]);
    }
    void wheelEvent(QWheelEvent *event) override
    {
        scrollTo(top - event->angleDelta().y() / 120 * LinesPerNotch * LineHeight);
        event->accept();
        repaint();
        QGuiApplication::sync();
        QTextStream(stdout) << "scrolled " << top << Qt::endl;
    }

private:
    void scrollTo(int value)
    {
        top = qBound(0, value, maxTop());
        state = top == maxTop() ? 2 : top > 0 || state ? 1 : 0;
        const QSignalBlocker block(bar);
        bar->setValue(top);
        update();
    }
    int top = 0;
    int state = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        QTextStream(stderr) << "usage: pagerview OUT.png [X Y]\n";
        return 2;
    }
    Pager pager;
    const QString out = QString::fromLocal8Bit(argv[1]);
    QString base = out;
    base.chop(4);
    if (!pager.page.save(out, "PNG") || !pager.status[0].save(base + QStringLiteral("-name.png"), "PNG") ||
        !pager.status[1].save(base + QStringLiteral("-colon.png"), "PNG") ||
        !pager.status[2].save(base + QStringLiteral("-end.png"), "PNG"))
        return 1;
    pager.setWindowTitle(QStringLiteral("pagerview-fixture"));
    pager.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    pager.move(argc >= 4 ? QPoint(atoi(argv[2]), atoi(argv[3])) : QPoint(20, 20));
    pager.show();
    QTimer::singleShot(300, &pager, [&pager] {
        const QPoint origin = pager.mapToGlobal(QPoint(0, 0));
        QTextStream(stdout) << "viewport " << origin.x() << ' ' << origin.y() << ' ' << Width << ' '
                            << pager.height() << Qt::endl
                            << "status " << LineHeight << Qt::endl;
    });
    return app.exec();
}
