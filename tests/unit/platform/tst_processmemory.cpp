/*
 * Checks the image memory that ProcessMemory::pictureBuffer() hands out. The first test treats the
 * result like any QImage: size, format, filling, and copies that share pixels until one is
 * painted. The second follows the pixel address through the process's own memory map: mappingOf()
 * finds the block of lines for the address, field() reads a value from it, and thpMode() tells
 * whether huge pages can be expected at all.
 */
#include "platform/processmemory.h"

#include <QFile>
#include <QPainter>
#include <QtTest>

namespace
{
// The lines of /proc/self/smaps describing the mapping that holds address p; empty if none does.
QStringList mappingOf(const void *p)
{
    QFile file(QStringLiteral("/proc/self/smaps"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    const quintptr address = reinterpret_cast<quintptr>(p);
    QStringList lines;
    bool inside = false;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QString line = QString::fromLatin1(raw);
        const int dash = line.indexOf(QLatin1Char('-'));
        const int space = line.indexOf(QLatin1Char(' '));
        bool startOk = false, endOk = false;
        const quintptr start = dash > 0 ? line.left(dash).toULongLong(&startOk, 16) : 0;
        const quintptr end = space > dash ? line.mid(dash + 1, space - dash - 1).toULongLong(&endOk, 16) : 0;
        // Only a line that starts with two hex numbers, such as "7f00a000-7f00c000 rw-p", opens a
        // mapping. Lines like "Rss: 8 kB" fail to parse and belong to the mapping above them.
        if (startOk && endOk) {
            // The next mapping's first line ends the block that was being collected.
            if (inside) break;
            // The end address is the first byte after the mapping, hence the strict comparison.
            inside = address >= start && address < end;
        }
        if (inside) lines << line;
    }
    return lines;
}

// The colon is part of the match, so "Pss" does not hit "Pss_Dirty:". "THPeligible:    1" gives
// "1"; a missing field gives an empty string.
QString field(const QStringList &mapping, const QString &name)
{
    for (const QString &line : mapping)
        if (line.startsWith(name + QLatin1Char(':'))) return line.mid(name.size() + 1).trimmed();
    return QString();
}

// The kernel lists all modes and brackets the active one: "always [madvise] never" gives
// "madvise". The result is empty if the file cannot be read.
QString thpMode()
{
    QFile file(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    if (!file.open(QIODevice::ReadOnly)) return QString();
    const QString text = QString::fromLatin1(file.readAll());
    const int open = text.indexOf(QLatin1Char('[')), close = text.indexOf(QLatin1Char(']'));
    return open >= 0 && close > open ? text.mid(open + 1, close - open - 1) : QString();
}
} // namespace

class TestProcessMemory : public QObject
{
    Q_OBJECT
private slots:
    void pictureBufferIsAnOrdinaryImage_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QImage::Format>("format");
        QTest::newRow("small, RGB32") << QSize(40, 30) << QImage::Format_RGB32;
        // A row takes 1001 * 3 = 3003 bytes, no multiple of 4, so it may be padded. That is why
        // bytesPerLine() is only checked for a minimum.
        QTest::newRow("odd width, RGB888") << QSize(1001, 700) << QImage::Format_RGB888;
        QTest::newRow("1920x1080, RGB32") << QSize(1920, 1080) << QImage::Format_RGB32;
        QTest::newRow("3840x2160, ARGB32 premultiplied")
            << QSize(3840, 2160) << QImage::Format_ARGB32_Premultiplied;
    }
    void pictureBufferIsAnOrdinaryImage()
    {
        QFETCH(QSize, size);
        QFETCH(QImage::Format, format);
        QImage image = ProcessMemory::pictureBuffer(size, format);
        QCOMPARE(image.size(), size);
        QCOMPARE(image.format(), format);
        QVERIFY(image.bytesPerLine() >= size.width() * image.depth() / 8);
        image.fill(Qt::red);
        // A copy shares the pixels until either side paints; then each keeps its own.
        QImage copy = image;
        {
            QPainter p(&copy);
            p.fillRect(QRect(0, 0, 10, 10), Qt::blue);
        }
        QCOMPARE(QColor(image.pixel(5, 5)), QColor(Qt::red));
        QCOMPARE(QColor(copy.pixel(5, 5)), QColor(Qt::blue));
        // The last pixel shows that the buffer really reaches to the end of the picture.
        QCOMPARE(QColor(image.pixel(size.width() - 1, size.height() - 1)), QColor(Qt::red));
        QVERIFY(ProcessMemory::pictureBuffer(QSize(), format).isNull());
    }

    // A desktop-sized picture has a mapping of its own, advised for huge pages where the system
    // gives them on request, and the mapping goes with the last copy of the picture.
    void bigPictureHasItsOwnMapping()
    {
#if !defined(Q_OS_LINUX)
        QSKIP("Linux's process maps");
#endif
        // 3840 * 2160 * 4 bytes are about 32 MB, enough to span many huge pages of 2 MB.
        QImage image = ProcessMemory::pictureBuffer(QSize(3840, 2160), QImage::Format_RGB32);
        // The address is kept only to look it up later. It is not read through, as the memory
        // behind it is gone by the end.
        const uchar *bits = image.constBits();
        const QStringList mapping = mappingOf(bits);
        QVERIFY(!mapping.isEmpty());
        const QString mode = thpMode();
        // In mode "never", or without the kernel file, there is no promise to check.
        if (mode == QLatin1String("madvise") || mode == QLatin1String("always")) {
            QCOMPARE(field(mapping, QStringLiteral("THPeligible")), QStringLiteral("1"));
            // A huge page starts at a multiple of 2 MB, so the pixels should too.
            QCOMPARE(reinterpret_cast<quintptr>(bits) % (2 * 1024 * 1024), quintptr(0));
        }
        QImage copy = image;
        image = QImage();
        // The copy still shares the pixels, so dropping the first image must not unmap them.
        QVERIFY(!mappingOf(bits).isEmpty());
        copy = QImage();
        QVERIFY(mappingOf(bits).isEmpty());
    }
};

QTEST_APPLESS_MAIN(TestProcessMemory)
#include "tst_processmemory.moc"
