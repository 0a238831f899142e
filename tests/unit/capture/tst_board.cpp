// The plain backgrounds of a selection: their order and their colours.
#include "capture/board.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

Q_DECLARE_METATYPE(Board)

class TestBoard : public QObject
{
    Q_OBJECT
private slots:
    // The three boards form a ring, so stepping on from any of them comes back to it after three
    // calls.
    void cycle_data()
    {
        QTest::addColumn<Board>("board");
        QTest::addColumn<Board>("next");
        QTest::newRow("screen to white") << Board::Screen << Board::White;
        QTest::newRow("white to green") << Board::White << Board::Green;
        QTest::newRow("green to screen") << Board::Green << Board::Screen;
    }
    void cycle()
    {
        QFETCH(Board, board);
        QFETCH(Board, next);
        QCOMPARE(nextBoard(board), next);
    }

    void paint_data()
    {
        QTest::addColumn<Board>("board");
        QTest::addColumn<bool>("painted");
        QTest::addColumn<QColor>("inside");
        // For Screen nothing is drawn and paintBoard() returns false, so the picture below stays
        // visible.
        QTest::newRow("screen leaves the picture") << Board::Screen << false << QColor(Qt::red);
        QTest::newRow("white") << Board::White << true << QColor(Qt::white);
        QTest::newRow("green") << Board::Green << true << QColor(QStringLiteral("#006650"));
    }
    void paint()
    {
        QFETCH(Board, board);
        QFETCH(bool, painted);
        QFETCH(QColor, inside);
        QImage image(40, 30, QImage::Format_RGB32);
        // Red stands in for the captured picture and differs from both board colours.
        image.fill(Qt::red);
        {
            // The inner block ends the painter before the pixels are read.
            QPainter p(&image);
            QCOMPARE(paintBoard(p, QRect(10, 5, 20, 10), board), painted);
        }
        // The rectangle covers x 10 to 29 and y 5 to 14. Its first and last pixels must be filled,
        // while x = 9, x = 30 and y = 15 stay red.
        QCOMPARE(image.pixelColor(10, 5), inside);
        QCOMPARE(image.pixelColor(29, 14), inside);
        QCOMPARE(image.pixelColor(9, 5), QColor(Qt::red));
        QCOMPARE(image.pixelColor(30, 14), QColor(Qt::red));
        QCOMPARE(image.pixelColor(29, 15), QColor(Qt::red));
    }
};

QTEST_GUILESS_MAIN(TestBoard)
#include "tst_board.moc"
