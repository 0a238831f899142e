// Runs on a real X display: the grabbed pixels are the X server's.
#include "capture/desktopgrab.h"
#include "platform/screengrab.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <QtTest>

namespace
{

// A window over the whole screen showing a pattern where a one-pixel shift or a swapped channel
// shows: a colour ramp in all three channels crossed by a 1 px grid.
class PatternWindow : public QWidget
{
public:
    PatternWindow()
        : QWidget(nullptr,
                  Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    QColor solid; // when valid, the window shows only this colour

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        if (solid.isValid()) {
            p.fillRect(rect(), solid);
            return;
        }
        QLinearGradient ramp(0, 0, width(), height());
        ramp.setColorAt(0, QColor(255, 0, 40));
        ramp.setColorAt(0.5, QColor(20, 200, 90));
        ramp.setColorAt(1, QColor(10, 30, 250));
        p.fillRect(rect(), ramp);
        p.setPen(QColor(255, 255, 0));
        for (int x = 0; x < width(); x += 7)
            p.drawLine(x, 0, x, height());
        p.setPen(QColor(0, 255, 255));
        for (int y = 0; y < height(); y += 5)
            p.drawLine(0, y, width(), y);
    }
};

bool onX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// The name of the mapping (as /proc/self/maps gives it) that holds address p.
QString mappingName(const void *p)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly | QIODevice::Text)) return QString();
    const quintptr address = reinterpret_cast<quintptr>(p);
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        const QList<QByteArray> range = parts.value(0).split('-');
        if (range.size() != 2) continue;
        if (address >= range[0].toULongLong(nullptr, 16) && address < range[1].toULongLong(nullptr, 16))
            return QString::fromLatin1(parts.mid(5).join(' '));
    }
    return QString();
}

// The screen's native pixels as Qt itself grabs them.
QImage qtGrab(const QRect &nativeRect)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    const qreal ratio = screen->devicePixelRatio();
    // grabWindow takes logical coordinates on the root window.
    QImage image = screen
                       ->grabWindow(0, qRound(nativeRect.x() / ratio), qRound(nativeRect.y() / ratio),
                                    qRound(nativeRect.width() / ratio), qRound(nativeRect.height() / ratio))
                       .toImage()
                       .convertToFormat(QImage::Format_RGB32);
    image.setDevicePixelRatio(1.0);
    return image;
}

QRect nativeScreenRect()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    return QRect(screen->geometry().topLeft(), screen->size() * screen->devicePixelRatio());
}

} // namespace

class TestScreenGrab : public QObject
{
    Q_OBJECT
    PatternWindow window;

    void showPattern(const QColor &solid = QColor())
    {
        window.solid = solid;
        window.repaint();
        QApplication::sync();
        QTest::qWait(50); // the server has drawn the window once the flushed requests are done
    }

private slots:
    void initTestCase()
    {
        if (!onX11()) return;
        window.setGeometry(QGuiApplication::primaryScreen()->geometry());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        showPattern();
    }

    void cleanup()
    {
        ScreenGrab::setSharedMemoryDisabled(false);
        if (onX11() && window.solid.isValid()) showPattern();
    }

    void grabEqualsQtGrab_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<bool>("sharedMemory");
        // Native pixels; the sub-rectangle is even so that it is exact at 200 % too.
        const QRect sub(14, 6, 302, 198);
        QTest::newRow("whole screen, shared memory") << QRect() << true;
        QTest::newRow("whole screen, plain request") << QRect() << false;
        QTest::newRow("sub-rectangle, shared memory") << sub << true;
        QTest::newRow("sub-rectangle, plain request") << sub << false;
    }
    void grabEqualsQtGrab()
    {
        if (!onX11()) QSKIP("needs an X display");
        QFETCH(QRect, area);
        QFETCH(bool, sharedMemory);
        if (area.isNull()) area = nativeScreenRect();
        ScreenGrab::setSharedMemoryDisabled(!sharedMemory);
        const QImage grabbed = ScreenGrab::grabDesktopArea(area);
        QCOMPARE(ScreenGrab::lastMethod(),
                 sharedMemory ? ScreenGrab::Method::SharedMemory : ScreenGrab::Method::GetImage);
        QCOMPARE(grabbed.format(), QImage::Format_RGB32);
        QCOMPARE(grabbed.size(), area.size());
        QCOMPARE(grabbed.pixel(0, 0) >> 24, 0xffu); // opaque, whatever the server's pad byte held
        QVERIFY(grabbed == qtGrab(area));
    }

    void areaOffTheDesktopIsClipped()
    {
        if (!onX11()) QSKIP("needs an X display");
        const QRect screen = nativeScreenRect();
        const QRect area(screen.right() - 39, 10, 100, 20);
        const QImage grabbed = ScreenGrab::grabDesktopArea(area);
        QCOMPARE(grabbed.size(), QSize(40, 20));
        QVERIFY(grabbed == qtGrab(area.intersected(screen)));
        QVERIFY(ScreenGrab::grabDesktopArea(screen.translated(screen.width(), 0)).isNull());
    }

    void consecutiveGrabsStayIndependent()
    {
        if (!onX11()) QSKIP("needs an X display");
        const QRect area = nativeScreenRect();
        const QVector<QColor> colours{Qt::red, Qt::green, Qt::blue, Qt::magenta};
        QVector<QImage> grabs;
        for (const QColor &c : colours) {
            showPattern(c);
            grabs << ScreenGrab::grabDesktopArea(area);
        }
        // Dropping the older images lets later grabs use their memory again, but never the
        // memory of an image still held.
        grabs[0] = QImage();
        grabs[1] = QImage();
        showPattern(Qt::yellow);
        const QImage yellow = ScreenGrab::grabDesktopArea(area);
        showPattern(Qt::cyan);
        const QImage cyan = ScreenGrab::grabDesktopArea(area);
        for (int i = 2; i < grabs.size(); ++i) {
            QCOMPARE(QColor(grabs[i].pixel(0, 0)), colours[i]);
            QCOMPARE(QColor(grabs[i].pixel(area.width() - 1, area.height() - 1)), colours[i]);
        }
        QCOMPARE(QColor(yellow.pixel(5, 5)), QColor(Qt::yellow));
        QCOMPARE(QColor(cyan.pixel(5, 5)), QColor(Qt::cyan));
    }

    // The picture is the shared-memory segment the server wrote into, not a copy of it: a waiting
    // process keeps one desktop-sized buffer, not two. Released, it serves the next grab again.
    void grabIsTheSegmentItself()
    {
        if (!onX11()) QSKIP("needs an X display");
        const QRect area = nativeScreenRect();
        const uchar *first = nullptr;
        {
            const QImage grabbed = ScreenGrab::grabDesktopArea(area);
            QCOMPARE(ScreenGrab::lastMethod(), ScreenGrab::Method::SharedMemory);
            first = grabbed.constBits();
            QVERIFY(mappingName(first).contains(QLatin1String("SYSV")));
        }
        showPattern(Qt::darkGreen);
        const QImage again = ScreenGrab::grabDesktopArea(area);
        QCOMPARE(again.constBits(), first);
        QCOMPARE(QColor(again.pixel(3, 3)), QColor(Qt::darkGreen));
    }

    void warmedUpGrabWorks()
    {
        if (!onX11()) QSKIP("needs an X display");
        const QRect area = nativeScreenRect();
        ScreenGrab::warmUp(area.size() * 2); // larger than needed: the buffer serves smaller grabs
        QVERIFY(ScreenGrab::grabDesktopArea(area) == qtGrab(area));
        QCOMPARE(ScreenGrab::lastMethod(), ScreenGrab::Method::SharedMemory);
    }

    // A high-density screen's grab used to be copied whole when its ratio was set afterwards,
    // because the grabber keeps the buffer warm for the next capture.
    void pixmapTakesTheGrabWithoutCopy_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("100 %") << 1.0;
        QTest::newRow("200 %") << 2.0;
        QTest::newRow("150 %") << 1.5;
    }
    void pixmapTakesTheGrabWithoutCopy()
    {
        if (!onX11()) QSKIP("needs an X display");
        if (QPixmap(1, 1).toImage().format() != QImage::Format_RGB32)
            QSKIP("pixmaps here keep another pixel format (a 16-bit screen)");
        QFETCH(qreal, ratio);
        for (int round = 0; round < 2; ++round) { // the second grab reuses the kept buffer
            QImage grabbed = ScreenGrab::grabDesktopArea(nativeScreenRect(), ratio);
            QCOMPARE(grabbed.devicePixelRatio(), ratio);
            const uchar *pixels = grabbed.constBits();
            grabbed.setDevicePixelRatio(ratio);
            QCOMPARE(grabbed.constBits(), pixels);
            const QPixmap pixmap = QPixmap::fromImage(std::move(grabbed), Qt::NoOpaqueDetection);
            QCOMPARE(pixmap.devicePixelRatio(), ratio);
            QCOMPARE(pixmap.toImage().constBits(), pixels);
        }
    }

    // Off X11 the shots are Qt's own grabs, as before.
    void screenShotsHoldNativePixels()
    {
        const QVector<ScreenShot> shots = grabAllScreens();
        const auto screens = QGuiApplication::screens();
        QCOMPARE(shots.size(), screens.size());
        for (int i = 0; i < shots.size(); ++i) {
            QScreen *screen = screens[i];
            QCOMPARE(shots[i].geometry, screen->geometry());
            const QPixmap qtPixmap = screen->grabWindow(0, 0, 0, -1, -1);
            if (onX11())
                QCOMPARE(shots[i].pixmap.size(), screen->geometry().size() * screen->devicePixelRatio());
            QCOMPARE(shots[i].pixmap.size(), qtPixmap.size());
            // The shot says its screen's density, so the frozen desktop keeps those pixels.
            QCOMPARE(shots[i].pixmap.devicePixelRatio(), screen->devicePixelRatio());
            QImage expected = qtPixmap.toImage().convertToFormat(QImage::Format_RGB32);
            expected.setDevicePixelRatio(1.0);
            QImage actual = shots[i].pixmap.toImage().convertToFormat(QImage::Format_RGB32);
            actual.setDevicePixelRatio(1.0);
            QVERIFY(actual == expected);
        }
    }

    void offX11ThereIsNoGrab()
    {
        if (onX11()) QSKIP("runs off X11");
        QVERIFY(!ScreenGrab::isAvailable());
        QVERIFY(ScreenGrab::grabDesktopArea(QRect(0, 0, 10, 10)).isNull());
        QCOMPARE(ScreenGrab::lastMethod(), ScreenGrab::Method::None);
        ScreenGrab::warmUp(QSize(100, 100)); // harmless
    }
};

QTEST_MAIN(TestScreenGrab)
#include "tst_screengrab.moc"
