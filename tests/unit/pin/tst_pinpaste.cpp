// Pasting onto a pinned window: the file named by clipboard text and the paste placement.
#include "pin/pinpaste.h"

#include <QPainter>
#include <QPixmap>
#include <QtTest>

class TstPinPaste : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs each _data() slot with the slot of the same name and runs that once per row. A
    // null QString as path stands for text that names no image.
    void pastePath_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("path");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("no image suffix") << "/tmp/a.txt" << QString();
        QTest::newRow("upper-case suffix is no image") << "/tmp/A.PNG" << QString();
        QTest::newRow("plain path") << "/tmp/a.png"
                                    << "/tmp/a.png";
        // Percent escapes are decoded along with dropping the scheme: %20 becomes a space.
        QTest::newRow("file url") << "file:///tmp/my%20pic.jpeg"
                                  << "/tmp/my pic.jpeg";
        // The line break has to go before the suffix counts, since ".bmp\r\n" is no image suffix.
        QTest::newRow("file url with line break") << "file:///tmp/a.bmp\r\n"
                                                  << "/tmp/a.bmp";
        // The slash in front of the drive letter is dropped too.
        QTest::newRow("windows url") << "file:///C:/Users/a.jpg"
                                     << "C:/Users/a.jpg";
    }
    void pastePath()
    {
        QFETCH(QString, text);
        QFETCH(QString, path);
        QCOMPARE(pinPastePath(text), path);
    }

    void pasteRect_data()
    {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<QSize>("pin");
        QTest::addColumn<QRect>("rect");
        // The limit is 80 % of the pin, 640x480. The factor is min(640/2000, 480/1000) = 0.32,
        // which gives 640x320, centred at ((800-640)/2, (600-320)/2) = (80, 140).
        QTest::newRow("2000x1000 on 800x600")
            << QSize(2000, 1000) << QSize(800, 600) << QRect(80, 140, 640, 320);
        QTest::newRow("small stays") << QSize(100, 50) << QSize(800, 600) << QRect(350, 275, 100, 50);
        QTest::newRow("tall") << QSize(100, 1000) << QSize(800, 600) << QRect(376, 60, 48, 480);
        // One pixel too wide: 10 * 640/641 = 9.98 is cut to 9, not rounded, and the top (600-9)/2
        // = 295.5 to 295.
        QTest::newRow("just over 80 %") << QSize(641, 10) << QSize(800, 600) << QRect(80, 295, 640, 9);
    }
    void pasteRect()
    {
        QFETCH(QSize, image);
        QFETCH(QSize, pin);
        QFETCH(QRect, rect);
        QCOMPARE(pinPasteRect(image, pin), rect);
    }
};

QTEST_MAIN(TstPinPaste)
#include "tst_pinpaste.moc"
