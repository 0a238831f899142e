/*
 * Checks the planning that comes before a recording: where the control panel goes, which native
 * pixels are recorded, what the file is called and how time and size are written. The screens and
 * the clock time are passed in as plain values, so the results do not depend on the machine's own
 * monitors or date. Each table stands right before the test that reads it. The file name test
 * alone touches the disk, inside a temporary folder.
 */
#include "record/panelplacement.h"
#include "record/recordcommands.h"
#include "record/recordpanel.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// QVector is a template of Qt's own, but its use as a table column with these element types is
// declared here for the addColumn and QFETCH calls below.
Q_DECLARE_METATYPE(QVector<QRect>)
Q_DECLARE_METATYPE(QVector<qreal>)

class RecordPlanningTest : public QObject
{
    Q_OBJECT
private slots:
    void panelPlace_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QVector<QRect>>("screens");
        QTest::addColumn<bool>("placed");
        QTest::addColumn<QPoint>("topLeft");
        const QVector<QRect> one = {QRect(0, 0, 1920, 1080)};
        const QVector<QRect> two = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
        // The panel is 200 x 30 and keeps 6 pixels away: y = 100 + 300 + 6 = 406, and centred x =
        // 100 + (400 - 200) / 2 = 200. There is room above as well, so below comes first.
        QTest::newRow("below, centred") << QRect(100, 100, 400, 300) << one << true << QPoint(200, 406);
        QTest::newRow("above when the area reaches the bottom")
            << QRect(100, 500, 400, 580) << one << true << QPoint(200, 464);
        // Neither below nor above is free, so it goes to the side: x = 100 + 400 + 6 = 506, and
        // centred y = (1080 - 30) / 2 = 525.
        QTest::newRow("right when it spans the height")
            << QRect(100, 0, 400, 1080) << one << true << QPoint(506, 525);
        QTest::newRow("left when only the left is free")
            << QRect(1400, 0, 520, 1080) << one << true << QPoint(1194, 525);
        // Centring would give x = (100 - 200) / 2 = -50, which is moved to the screen's edge at 0.
        QTest::newRow("kept on the screen at the left edge")
            << QRect(0, 100, 100, 100) << one << true << QPoint(0, 206);
        QTest::newRow("beside it on the other screen when the area fills one")
            << QRect(0, 0, 1920, 1080) << two << true << QPoint(1926, 525);
        QTest::newRow("below it on the screen under it when the area fills its own")
            << QRect(0, 0, 1920, 1080)
            << QVector<QRect>{QRect(0, 0, 1920, 1080), QRect(1920, 0, 4, 4), QRect(0, 1080, 1920, 1080)}
            << true << QPoint(860, 1086);
        QTest::newRow("nowhere when the whole desktop is recorded")
            << QRect(0, 0, 1920, 1080) << one << false << QPoint();
    }
    // The panel is never over the area (nor touching its outline) and always on a screen.
    void panelPlace()
    {
        QFETCH(QRect, area);
        QFETCH(QVector<QRect>, screens);
        QFETCH(bool, placed);
        QFETCH(QPoint, topLeft);
        const QSize panel(200, 30);
        QPoint at;
        // The return value tells whether a place was found; the point is read only when it was.
        QCOMPARE(placeRecordingPanel(area, panel, screens, &at), placed);
        if (!placed) return;
        QCOMPARE(at, topLeft);
        QVERIFY(!QRect(at, panel).intersects(area.adjusted(-1, -1, 1, 1)));
        bool onScreen = false;
        // One screen must hold the whole panel. Lying partly on each of two neighbours does not
        // count.
        for (const QRect &s : screens)
            onScreen = onScreen || s.contains(QRect(at, panel));
        QVERIFY(onScreen);
    }

    void area_data()
    {
        QTest::addColumn<QRect>("region");
        QTest::addColumn<int>("screen");
        QTest::addColumn<QVector<QRect>>("screens");
        QTest::addColumn<QVector<qreal>>("ratios");
        QTest::addColumn<QRect>("native");
        QTest::addColumn<QString>("error");
        const QVector<QRect> two = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 720)};
        QTest::newRow("a region at 100 %")
            << QRect(10, 20, 300, 200) << -1 << two << QVector<qreal>{1, 1} << QRect(10, 20, 300, 200) << "";
        // Only the offset inside the screen is scaled, not the screen's own origin: x = 1920 +
        // (2000 - 1920) * 2 = 2080, and the size doubles to 600 x 402.
        QTest::newRow("a region on a 200 % screen: its own pixels")
            << QRect(2000, 100, 300, 201) << -1 << two << QVector<qreal>{1, 2} << QRect(2080, 200, 600, 402)
            << "";
        // 1280 x 720 at 150 % is 1920 x 1080 native pixels, while the origin stays at 1920,0.
        QTest::newRow("screen 1") << QRect() << 1 << two << QVector<qreal>{1, 1.5}
                                  << QRect(1920, 0, 1920, 1080) << "";
        QTest::newRow("the screen under the pointer")
            << QRect() << -1 << two << QVector<qreal>{1, 1} << QRect(0, 0, 1920, 1080) << "";
        QTest::newRow("no such screen") << QRect() << 2 << two << QVector<qreal>{1, 1} << QRect()
                                        << "there is no screen 2 (screens: 0 to 1)";
        // The region starts on the second screen but runs to 3250, past the desktop's end at 3200,
        // and is refused, not cut down.
        QTest::newRow("off the desktop") << QRect(3150, 0, 100, 100) << -1 << two << QVector<qreal>{1, 1}
                                         << QRect() << "not on the desktop";
    }
    void area()
    {
        QFETCH(QRect, region);
        QFETCH(int, screen);
        QFETCH(QVector<QRect>, screens);
        QFETCH(QVector<qreal>, ratios);
        QFETCH(QRect, native);
        QFETCH(QString, error);
        CaptureRequest request;
        request.kind = CommandKind::Record;
        request.region = region;
        request.screen = screen;
        QString why;
        // The 0 is the screen used when the request has neither a region nor a screen number.
        const RecordingArea a = recordingArea(request, screens, ratios, 0, &why);
        QCOMPARE(a.native, native);
        // With no error expected the text must stay empty, so a message next to a good result
        // fails as well.
        QVERIFY2(error.isEmpty() ? why.isEmpty() : why.contains(error), qPrintable(why));
    }

    void fileNames()
    {
        QTemporaryDir dir;
        const QDateTime t(QDate(2026, 12, 18), QTime(8, 30, 5));
        const QString first = recordingFileName(dir.path(), QStringLiteral("webm"), t);
        QCOMPARE(first, dir.filePath(QStringLiteral("lumo_20261218_083005.webm")));
        // Leaves an empty file behind, so the first name is taken and the next call must move on
        // to "_2" and not overwrite it. The added slash must make no difference.
        QFile(first).open(QIODevice::WriteOnly);
        QCOMPARE(recordingFileName(dir.path() + QLatin1Char('/'), QStringLiteral("webm"), t),
                 dir.filePath(QStringLiteral("lumo_20261218_083005_2.webm")));
        // A path that already names a file is used as it is, without a date.
        QCOMPARE(recordingFileName(dir.filePath(QStringLiteral("mine.mp4")), QStringLiteral("mp4"), t),
                 dir.filePath(QStringLiteral("mine.mp4")));
    }

    void texts_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("time");
        QTest::newRow("start") << qint64(0) << "00:00";
        // Part seconds are cut off, not rounded, so 999 ms still shows 00:00.
        QTest::newRow("under a second") << qint64(999) << "00:00";
        QTest::newRow("a minute") << qint64(61000) << "01:01";
        // Hours appear only when there are some, and without a leading zero: 3662 s is 1 h, 1 min
        // and 2 s.
        QTest::newRow("an hour") << qint64(3600000 + 62000) << "1:01:02";
    }
    void texts()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, time);
        QCOMPARE(recordingTimeText(ms), time);
    }
    void sizes()
    {
        QCOMPARE(recordingSizeText(0), QStringLiteral("0.0 MB"));
        // A megabyte is 1024 * 1024 bytes here, so 1536 * 1024 is 1.5. Small sizes keep one
        // decimal, and 25 MB is shown without.
        QCOMPARE(recordingSizeText(1536 * 1024), QStringLiteral("1.5 MB"));
        QCOMPARE(recordingSizeText(qint64(25) * 1024 * 1024), QStringLiteral("25 MB"));
    }
};

// Unlike a guiless main, this one starts a GUI application, so the run needs a usable Qt platform,
// for example offscreen.
QTEST_MAIN(RecordPlanningTest)
#include "tst_recordplanning.moc"
