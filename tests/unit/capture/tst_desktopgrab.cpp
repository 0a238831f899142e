/*
 * Pins down how separate screen grabs become one frozen desktop picture and how output areas are
 * cut back out of it. Rectangles are logical, while pixmaps hold device pixels and carry a ratio.
 * Data runs from unitedDesktopRect() to composeDesktop(), then through screenAreas() and
 * outputScale() to renderFrozenArea(), and the tests compare sizes, ratios and single pixels along
 * that path. The tests share no state: every one builds its own grabs with the small helpers at
 * the top.
 */
#include "capture/desktopgrab.h"

#include <QPainter>
#include <QtTest>

static QPixmap solid(QSize size, QColor c)
{
    QPixmap pm(size);
    pm.fill(c);
    return pm;
}

// A picture with a distinct colour at every pixel, so an offset or a resampling shows.
static QImage pattern(QSize size, int seed)
{
    QImage image(size, QImage::Format_RGB32);
    // 7 and 13 are odd, so x * 7 and y * 13 do not repeat modulo 256 while both sides stay within
    // 256; a larger picture would lose the distinct colours. The seed shifts the channels, so two
    // screens of the same size get different pictures.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7 + seed) % 256, (y * 13 + seed) % 256, (x * y + seed) % 256));
    return image;
}

// Setting the ratio leaves the pixel count alone and changes the logical size: a 200 x 100 image
// at ratio 2.0 covers 100 x 50.
static QPixmap grabOf(const QImage &image, qreal ratio)
{
    QPixmap pm = QPixmap::fromImage(image);
    pm.setDevicePixelRatio(ratio);
    return pm;
}

// The pixels alone, for comparing with a grab.
static QImage rgb(const QPixmap &pm)
{
    // QImage equality takes the format into account, and toImage() may return another one than the
    // RGB32 that pattern() makes, so both sides are brought to the same format first.
    QImage image = pm.toImage().convertToFormat(QImage::Format_RGB32);
    image.setDevicePixelRatio(1.0);
    return image;
}

class TestDesktopGrab : public QObject
{
    Q_OBJECT
private slots:
    void desktopRectIsTheUnion_data()
    {
        QTest::addColumn<QVector<QRect>>("screens");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("one") << QVector<QRect>{{0, 0, 1920, 1080}} << QRect(0, 0, 1920, 1080);
        // Width 1920 + 1280 = 3200; the height is that of the taller screen, 1080.
        QTest::newRow("second on the right")
            << QVector<QRect>{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}} << QRect(0, 0, 3200, 1080);
        // The left edge is -1280 and the bottom is 100 + 1024 = 1124, so the origin of the union
        // need not be (0, 0).
        QTest::newRow("second on the left (negative x)")
            << QVector<QRect>{{0, 0, 1920, 1080}, {-1280, 100, 1280, 1024}} << QRect(-1280, 0, 3200, 1124);
        QTest::newRow("none") << QVector<QRect>{} << QRect();
    }
    void desktopRectIsTheUnion()
    {
        QFETCH(QVector<QRect>, screens);
        QFETCH(QRect, expected);
        QCOMPARE(unitedDesktopRect(screens), expected);
    }

    void twoMonitorsLeftOfPrimary()
    {
        // The left screen covers x -120..-1 and y 20..79, which makes the desktop (-120, 0, 320,
        // 100). Picture coordinates count from that corner, so the primary screen starts at x 120
        // and black remains above and below the left one.
        const QRect primary(0, 0, 200, 100), left(-120, 20, 120, 60);
        const QRect desk = unitedDesktopRect({primary, left});
        const QImage img =
            composeDesktop(desk, {{primary, solid({200, 100}, Qt::red)}, {left, solid({120, 60}, Qt::blue)}})
                .toImage();
        QCOMPARE(img.size(), QSize(320, 100));
        QCOMPARE(QColor(img.pixel(0, 20)), QColor(Qt::blue)); // the left screen starts at overlay x 0
        QCOMPARE(QColor(img.pixel(119, 79)), QColor(Qt::blue));
        QCOMPARE(QColor(img.pixel(0, 19)), QColor(Qt::black)); // gap above the smaller screen
        QCOMPARE(QColor(img.pixel(0, 80)), QColor(Qt::black)); // and below it
        QCOMPARE(QColor(img.pixel(120, 0)), QColor(Qt::red));
        QCOMPARE(QColor(img.pixel(319, 99)), QColor(Qt::red));
    }

    // A laptop at 100 % (200 x 100) with a 200 % screen (100 x 50 logical) to its right.
    void mixedScalesKeepEachScreensPixels()
    {
        const QRect a(0, 0, 200, 100), b(200, 0, 100, 50);
        const QImage pa = pattern({200, 100}, 1), pb = pattern({200, 100}, 2);
        const QVector<ScreenShot> shots{{a, grabOf(pa, 1.0)}, {b, grabOf(pb, 2.0)}};
        const QRect desk = unitedDesktopRect({a, b});
        // The highest ratio among the shots wins, so the sharpest screen loses no pixels.
        QCOMPARE(desktopScale(shots), 2.0);
        const QPixmap frozen = composeDesktop(desk, shots);
        // The desktop is 300 x 100 logical; at scale 2.0 that gives 600 x 200 device pixels.
        QCOMPARE(frozen.size(), QSize(600, 200));
        QCOMPARE(frozen.devicePixelRatio(), 2.0);
        const QVector<ScreenArea> areas = screenAreas(desk, shots);
        QCOMPARE(areas.size(), 2);
        // The desktop starts at (0, 0) here, so the area has the same coordinates as the screen
        // itself.
        QCOMPARE(areas[1].rect, b);
        QCOMPARE(areas[1].scale, 2.0);

        // On the 100 % screen alone: its own pixels, exactly, at 100 %.
        const QRect onA(10, 20, 50, 30);
        // The frozen picture is at 2.0, yet an area touching just the 100 % screen goes out at
        // 1.0. The enlargement made for the shared picture must therefore not show in the result.
        QCOMPARE(outputScale(onA, areas), 1.0);
        const QPixmap outA = renderFrozenArea(frozen, areas, onA, outputScale(onA, areas));
        QCOMPARE(outA.size(), QSize(50, 30));
        QCOMPARE(rgb(outA), pa.copy(onA));

        // On the 200 % screen alone: its device pixels, exactly.
        const QRect onB(210, 5, 40, 20);
        QCOMPARE(outputScale(onB, areas), 2.0);
        const QPixmap outB = renderFrozenArea(frozen, areas, onB, 2.0);
        QCOMPARE(outB.size(), QSize(80, 40));
        QCOMPARE(outB.devicePixelRatio(), 2.0);
        // From logical to device pixels within screen b: x (210 - 200) * 2 = 20, y 5 * 2 = 10,
        // size 40 x 20 * 2 = 80 x 40.
        QCOMPARE(rgb(outB), pb.copy(QRect(20, 10, 80, 40)));

        // Across both: at 200 %; the 200 % part exact, the 100 % part enlarged smoothly.
        const QRect across(180, 0, 40, 50);
        QCOMPARE(outputScale(across, areas), 2.0);
        const QImage both = rgb(renderFrozenArea(frozen, areas, across, 2.0));
        QCOMPARE(both.size(), QSize(80, 100));
        QCOMPARE(both.copy(40, 0, 40, 100), pb.copy(0, 0, 40, 100));
        const QImage left = both.copy(0, 0, 40, 100);
        // Two references for the enlarged half: interpolated and nearest-neighbour. The result
        // must differ from the second and come close to the first. Equality with the first is too
        // much to ask, as scaling this cut-out alone mixes other neighbours at its rim than
        // scaling a whole screen would.
        const QImage smooth =
            pa.copy(180, 0, 20, 50).scaled(40, 100, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QImage blocky =
            pa.copy(180, 0, 20, 50).scaled(40, 100, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        QVERIFY(left != blocky);
        int worst = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 40; ++x) {
                const QRgb p = left.pixel(x, y), q = smooth.pixel(x, y);
                worst = qMax(worst, qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) +
                                        qAbs(qBlue(p) - qBlue(q)));
            }
        // worst is the largest sum of the three channel differences at one pixel; 24 amounts to 8
        // per channel if spread evenly.
        QVERIFY2(worst <= 24, qPrintable(QString::number(worst)));

        // Logical-size output of the 200 % part: reduced to half.
        QCOMPARE(renderFrozenArea(frozen, areas, onB, 1.0).size(), QSize(40, 20));
    }

    void outputScaleIsTheHighestTouched_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<qreal>("expected");
        QTest::newRow("first only") << QRect(0, 0, 10, 10) << 1.0;
        QTest::newRow("second only") << QRect(250, 10, 10, 10) << 2.0;
        QTest::newRow("third only") << QRect(300, 0, 10, 10) << 1.5;
        // x 190..209 crosses the seam at 200, so the higher of 1.0 and 2.0 counts.
        QTest::newRow("first and second") << QRect(190, 0, 20, 10) << 2.0;
        // Spans the x range of all three screens, but y 80..89 lies below the second one, which
        // ends at y 49. Its 2.0 must not count, which leaves 1.5.
        QTest::newRow("first and third") << QRect(0, 80, 400, 10) << 1.5;
        // With no screen touched the scale falls back to 1.0 and not to zero, which would give an
        // output without pixels.
        QTest::newRow("no screen (gap)") << QRect(250, 60, 10, 10) << 1.0;
    }
    void outputScaleIsTheHighestTouched()
    {
        QFETCH(QRect, area);
        QFETCH(qreal, expected);
        const QVector<ScreenArea> areas{
            {QRect(0, 0, 200, 100), 1.0}, {QRect(200, 0, 100, 50), 2.0}, {QRect(300, 0, 100, 100), 1.5}};
        QCOMPARE(outputScale(area, areas), expected);
    }

    void singleHighDensityScreenIsUsedWithoutACopy()
    {
        const QRect g(0, 0, 64, 48);
        const QPixmap grab = grabOf(pattern({128, 96}, 3), 2.0);
        const QPixmap frozen = composeDesktop(g, {{g, grab}});
        // Pixmaps have equal cache keys while they share the same data; painting the grab into a
        // new pixmap would give another key.
        QCOMPARE(frozen.cacheKey(), grab.cacheKey());
        QCOMPARE(frozen.devicePixelRatio(), 2.0);
        // A full-screen output is the grab itself.
        const QVector<ScreenArea> areas{{g, 2.0}};
        QCOMPARE(renderFrozenArea(frozen, areas, g, 2.0).cacheKey(), grab.cacheKey());
    }

    void areaOffTheDesktopStaysTransparent()
    {
        const QRect g(0, 0, 50, 50);
        const QPixmap frozen = composeDesktop(g, {{g, grabOf(pattern({100, 100}, 4), 2.0)}});
        // The area begins 10 logical pixels before the corner of the desktop. At 2.0 the output
        // pixels 0..19 show the grab and 20..39 lie outside it, hence the probes at 5 and 25.
        // Unlike gaps between screens, which are black, this part has alpha 0.
        const QImage out = renderFrozenArea(frozen, {{g, 2.0}}, QRect(40, 40, 20, 20), 2.0).toImage();
        QCOMPARE(out.size(), QSize(40, 40));
        QCOMPARE(qAlpha(out.pixel(5, 5)), 255);
        QCOMPARE(qAlpha(out.pixel(25, 25)), 0);
    }

    void oversizedGrabWithoutRatioIsReducedToItsLogicalSize()
    {
        // A grab twice its screen's size that does not say its ratio.
        QPixmap big(400, 200);
        big.fill(Qt::white);
        {
            // The inner block ends the painter before big is handed on; a pixmap should not be
            // copied while it is being painted on.
            QPainter p(&big);
            p.fillRect(0, 0, 200, 200, Qt::green); // left half green
        }
        const QRect geometry(0, 0, 200, 100);
        // The pixmap has the default ratio 1.0 and so claims 400 x 200 on a 200 x 100 screen.
        // Drawn unscaled, its green left half would fill the whole screen; the white at (150, 50)
        // proves that it was reduced and not cropped.
        const QPixmap pm = composeDesktop(geometry, {{geometry, big}});
        QCOMPARE(pm.size(), QSize(200, 100));
        QCOMPARE(pm.devicePixelRatio(), 1.0);
        const QImage img = pm.toImage();
        QCOMPARE(QColor(img.pixel(50, 50)), QColor(Qt::green));
        QCOMPARE(QColor(img.pixel(150, 50)), QColor(Qt::white));
    }

    void emptyGrabLeavesItsAreaBlack()
    {
        const QRect a(0, 0, 50, 50), b(50, 0, 50, 50);
        // A null pixmap must neither stop the composition nor shift the other screen: the second
        // one keeps its place at x 50..99.
        const QImage img =
            composeDesktop(unitedDesktopRect({a, b}), {{a, solid({50, 50}, Qt::red)}, {b, QPixmap()}})
                .toImage();
        QCOMPARE(QColor(img.pixel(75, 25)), QColor(Qt::black));
        QCOMPARE(QColor(img.pixel(25, 25)), QColor(Qt::red));
    }

    void singleScreenIsUsedWithoutACopy()
    {
        const QRect g(0, 0, 64, 48);
        const QPixmap grab = solid({64, 48}, Qt::cyan);
        // The same shortcut as for the high-density grab, at ratio 1.0: one grab that covers the
        // whole desktop is returned as it is.
        QCOMPARE(composeDesktop(g, {{g, grab}}).cacheKey(), grab.cacheKey());
    }
};

// QPixmap needs a running GUI application object, which this macro creates before the tests run.
QTEST_MAIN(TestDesktopGrab)
#include "tst_desktopgrab.moc"
