// A window for recording tests: it shows frame n of a clock ticking every PERIOD ms, as a
// background colour from a fixed table and n written in 12 black/white squares along the top.
// Usage: colorclock X Y W H PERIOD_MS. Prints "shown" once it is on screen.
#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace
{
const QRgb kColours[] = {0xffd02020, 0xff20b040, 0xff2040d0, 0xffe0c020, 0xffa020c0, 0xff20c0c0};

class Clock : public QWidget
{
public:
    explicit Clock(int periodMs) : period(periodMs)
    {
        setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
        setAttribute(Qt::WA_OpaquePaintEvent);
        timer.setTimerType(Qt::PreciseTimer);
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, this, [this] {
            update();
            schedule();
        });
    }
    void begin()
    {
        clock.start();
        schedule();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const int n = clock.isValid() ? int(clock.elapsed() / period) : 0;
        QPainter p(this);
        p.fillRect(rect(), QColor(kColours[n % 6]));
        for (int bit = 0; bit < 12; ++bit)
            p.fillRect(8 + bit * 20, 8, 16, 16, (n >> bit) & 1 ? Qt::white : Qt::black);
        if (!announced) {
            announced = true;
            QTimer::singleShot(0, [] {
                std::puts("shown");
                std::fflush(stdout);
            });
        }
    }

private:
    void schedule()
    {
        const qint64 next = (clock.elapsed() / period + 1) * period;
        timer.start(int(next - clock.elapsed()));
    }
    int period;
    QElapsedTimer clock;
    QTimer timer;
    bool announced = false;
};
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 6) {
        std::fprintf(stderr, "usage: colorclock X Y W H PERIOD_MS\n");
        return 2;
    }
    Clock w(qMax(1, atoi(argv[5])));
    w.setGeometry(atoi(argv[1]), atoi(argv[2]), atoi(argv[3]), atoi(argv[4]));
    w.show();
    w.begin();
    return app.exec();
}
