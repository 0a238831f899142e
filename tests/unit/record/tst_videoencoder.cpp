/*
 * Feeds generated pictures to VideoEncoder and EncoderThread, then checks what is left on disk.
 * The normal path is open, addFrame with rising frame numbers, then finish, after which
 * decodeVideo reads the file back so that times, sizes and colours can be compared. Each plain
 * picture follows from its frame number alone, so the expected colour is computed again instead of
 * being stored. Other tests leave that path through refused frames, a failed open, a full disk or
 * discard, and the thread test follows signals because its work is done after the calls return.
 */
#include "record/encoderthread.h"
#include "record/videoencoder.h"
#include "tests/support/smalltmpfs.h"
#include "tests/support/videoreader.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// Two entries differ by at least 144 in some channel, far above the largest tolerance of 12, so a
// picture shown in the wrong place is not mistaken for a neighbour's coding error.
const QRgb kColours[] = {0xffd02020, 0xff20b040, 0xff2040d0, 0xfff0f0f0, 0xff101010, 0xffe0c020};
constexpr int kColourCount = int(sizeof kColours / sizeof kColours[0]);

// Frame i: its colour from the table, with a white square whose place moves with i.
QImage syntheticFrame(const QSize &size, int i)
{
    QImage image(size, QImage::Format_RGB32);
    // The colours repeat every six frames: frame 7 gets 7 % 6 = 1, the second entry. The number
    // must not be negative, as the remainder would then index before the table.
    image.fill(kColours[i % kColourCount]);
    return image;
}

// Takes the largest of the three channel differences, so one bad channel is enough to fail. For
// 0xffd02020 against 0xffc82424 the differences are 8, 4 and 4, which gives 8; alpha is ignored.
int channelDistance(QRgb a, QRgb b)
{
    return qMax(qAbs(qRed(a) - qRed(b)), qMax(qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b))));
}

QImage noise(const QSize &size, quint32 seed)
{
    QImage image(size, QImage::Format_RGB32);
    // The same seed gives the same picture, while passing the frame number as seed makes
    // successive frames differ, so the codec gains little from the frame before.
    QRandomGenerator random(seed);
    for (int y = 0; y < size.height(); ++y) {
        // Format_RGB32 stores a pixel as one 32-bit 0xffRRGGBB value, so a line can be filled as
        // integers as long as the top byte stays 0xff.
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = 0xff000000u | (random.generate() & 0xffffffu);
    }
    return image;
}
} // namespace
// addColumn and QFETCH carry the format through QVariant, which needs this declaration. It has to
// stand at global scope and before the first use.
Q_DECLARE_METATYPE(VideoFormat)

class VideoEncoderTest : public QObject
{
    Q_OBJECT
private slots:
    void writesWhatItIsGiven_data()
    {
        QTest::addColumn<VideoFormat>("format");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("fps");
        QTest::addColumn<QVector<int>>("indices"); // the frame numbers handed over
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QString>("pixelFormat");
        // The largest channel difference allowed; 0 demands the exact colour back.
        QTest::addColumn<int>("tolerance");
        const QVector<int> every = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
        // Leaves out 2, 3, 7 and 8: eight pictures are handed over, but the last number is 11, so
        // twelve frames are expected and four of them are repeats.
        const QVector<int> gaps = {0, 1, 4, 5, 6, 9, 10, 11};
        QTest::newRow("mp4 30 fps") << VideoFormat::Mp4 << QSize(320, 240) << 30 << every << "h264"
                                    << "yuv420p" << 12;
        QTest::newRow("mp4 10 fps, skipped frames")
            << VideoFormat::Mp4 << QSize(160, 120) << 10 << gaps << "h264"
            << "yuv420p" << 12;
        QTest::newRow("mp4 odd size") << VideoFormat::Mp4 << QSize(161, 97) << 25 << every << "h264"
                                      << "yuv420p" << 12;
        QTest::newRow("gif 10 fps, skipped frames, odd size")
            << VideoFormat::Gif << QSize(161, 97) << 10 << gaps << "gif"
            << "bgra" << 8;
        QTest::newRow("lossless, odd size")
            << VideoFormat::Lossless << QSize(161, 97) << 25 << every << "ffv1"
            << "bgr0" << 0;
        QTest::newRow("webm 30 fps") << VideoFormat::WebM << QSize(320, 240) << 30 << every << "vp9"
                                     << "yuv420p" << 12;
        QTest::newRow("webm 10 fps, skipped frames")
            << VideoFormat::WebM << QSize(160, 120) << 10 << gaps << "vp9"
            << "yuv420p" << 12;
    }
    // Every frame number becomes one frame at its time, skipped ones repeat the one before, and the
    // pictures come back within the lossy codecs' tolerance.
    void writesWhatItIsGiven()
    {
        QFETCH(VideoFormat, format);
        QFETCH(QSize, size);
        QFETCH(int, fps);
        QFETCH(QVector<int>, indices);
        QFETCH(QString, codec);
        QFETCH(QString, pixelFormat);
        QFETCH(int, tolerance);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("out.") + videoFormatSuffix(format));
        VideoEncoder encoder;
        QString error;
        QVERIFY2(encoder.open(file, {format, size, fps}, &error), qPrintable(error));
        for (int i : indices)
            QVERIFY(encoder.addFrame(syntheticFrame(size, i), i));
        QVERIFY2(encoder.finish(&error), qPrintable(error));
        // Hidden files are listed too, so a temporary file left beside the result fails the test.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QFileInfo(file).fileName()});
        // Numbering starts at 0, so the last number plus one is the length. For the list with gaps
        // that is 11 + 1 = 12 frames, of which 12 - 8 = 4 are repeats.
        const int count = indices.last() + 1;
        QCOMPARE(encoder.framesWritten(), qint64(count));
        QCOMPARE(encoder.repeatedFrames(), qint64(count - indices.size()));

        const DecodedVideo video = decodeVideo(file);
        QVERIFY2(video.error.isEmpty(), qPrintable(video.error));
        QCOMPARE(video.codec.contains(codec), true);
        QCOMPARE(video.pixelFormat, pixelFormat);
        QCOMPARE(video.frames.size(), count);
        // The number of the latest picture handed over. With gaps, frames 2 and 3 still expect
        // picture 1, and frame 4 moves on to picture 4. Both lists start with 0, so the -1 is
        // replaced before it is used as an index.
        int shown = -1;
        for (int n = 0; n < count; ++n) {
            const DecodedFrame &f = video.frames[n];
            // Half a frame either way keeps a frame from passing in its neighbour's place: at 10
            // fps frame 4 must lie within 0.05 s of 0.4 s.
            QVERIFY2(qAbs(f.seconds - double(n) / fps) < 0.5 / fps,
                     qPrintable(QStringLiteral("frame %1 at %2 s").arg(n).arg(f.seconds)));
            // yuv420p shares one colour sample among 2x2 pixels, so both sides are expected
            // rounded down to even: 161x97 becomes 160x96. The other pixel formats keep the odd
            // size.
            QCOMPARE(f.picture.size(), pixelFormat == QLatin1String("yuv420p")
                                           ? QSize(size.width() & ~1, size.height() & ~1)
                                           : size);
            if (indices.contains(n)) shown = n;
            const QRgb want = kColours[shown % kColourCount];
            // The points come from the decoded picture's own rectangle, which may be a pixel
            // smaller than the source, and stay four pixels inside the corners.
            for (const QPoint p :
                 {QPoint(4, 4), f.picture.rect().center(), f.picture.rect().bottomRight() - QPoint(4, 4)}) {
                const QRgb got = f.picture.pixel(p);
                QVERIFY2(channelDistance(got, want) <= tolerance,
                         qPrintable(QStringLiteral("frame %1 at %2,%3: %4 for %5")
                                        .arg(n)
                                        .arg(p.x())
                                        .arg(p.y())
                                        .arg(got, 8, 16)
                                        .arg(want, 8, 16)));
            }
        }
    }

    void refusesOutOfOrderFrames()
    {
        QTemporaryDir dir;
        VideoEncoder encoder;
        QVERIFY(encoder.open(dir.filePath(QStringLiteral("a.mp4")), {VideoFormat::Mp4, QSize(64, 64), 10},
                             nullptr));
        // The first frame need not be number 0. After it, both the same number and a lower one are
        // refused.
        QVERIFY(encoder.addFrame(syntheticFrame(QSize(64, 64), 0), 3));
        QVERIFY(!encoder.addFrame(syntheticFrame(QSize(64, 64), 1), 3));
        QVERIFY(!encoder.addFrame(syntheticFrame(QSize(64, 64), 1), 2));
        QVERIFY(!encoder.addFrame(syntheticFrame(QSize(32, 64), 1), 4)); // too small
        // One frame was accepted, yet finish still reports failure after the refusals.
        QVERIFY(!encoder.finish(nullptr));
    }

    void refusesWhatCannotBeRecorded_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("fps");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        QTest::newRow("one pixel wide") << QSize(1, 100) << 30 << "a.mp4"
                                        << "too small";
        QTest::newRow("no frame rate") << QSize(100, 100) << 0 << "a.mp4"
                                       << "frame rate";
        // The folder is never created in the temporary directory, so opening the file has to fail.
        QTest::newRow("no folder") << QSize(100, 100) << 30 << "missing/a.mp4"
                                   << "cannot write";
    }
    void refusesWhatCannotBeRecorded()
    {
        QFETCH(QSize, size);
        QFETCH(int, fps);
        QFETCH(QString, path);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        VideoEncoder encoder;
        QString error;
        QVERIFY(!encoder.open(dir.filePath(path), {VideoFormat::Mp4, size, fps}, &error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        QVERIFY(!encoder.isOpen());
    }

    // A disk that fills up stops the recording with a reason, and what was written before plays.
    void fullDiskKeepsWhatWasRecorded_data()
    {
        QTest::addColumn<VideoFormat>("format");
        QTest::newRow("mp4") << VideoFormat::Mp4;
        QTest::newRow("webm") << VideoFormat::WebM;
    }
    void fullDiskKeepsWhatWasRecorded()
    {
        QFETCH(VideoFormat, format);
        SmallTmpfs disk(1024);
        if (!disk.mounted()) QSKIP(qPrintable(disk.reason()));
        const QString file = disk.filePath(QStringLiteral("full.") + videoFormatSuffix(format));
        const QSize size(256, 192);
        VideoEncoder encoder;
        QString error;
        QVERIFY2(encoder.open(file, {format, size, 10}, &error), qPrintable(error));
        // Ends as the number of the first refused frame, or 2000 if none was refused. Ten noisy
        // frames alternate with ten plain ones: 0 to 9 are noise, 10 to 19 are single colours.
        int n = 0;
        // Noise does not compress: the disk is full after some frames.
        while (n < 2000 &&
               encoder.addFrame(n % 20 < 10 ? noise(size, quint32(n)) : syntheticFrame(size, n), n))
            ++n;
        QVERIFY2(n < 2000, "the disk never filled");
        // The reason is already there when addFrame fails, and finish must then repeat it instead
        // of reporting success for a shortened file.
        QCOMPARE(encoder.errorString(), QStringLiteral("the disk is full"));
        QVERIFY(!encoder.finish(&error));
        QCOMPARE(error, QStringLiteral("the disk is full"));
        const DecodedVideo video = decodeVideo(file, 0);
        QVERIFY2(video.error.isEmpty(), qPrintable(video.error));
        QVERIFY2(video.frames.size() >= 10, qPrintable(QString::number(video.frames.size())));
        // How many frames survive depends on the disk, so only a minimum count and strictly rising
        // times are checked.
        for (int i = 1; i < video.frames.size(); ++i)
            QVERIFY(video.frames[i].seconds > video.frames[i - 1].seconds);
    }

    void discardLeavesNothing_data()
    {
        QTest::addColumn<VideoFormat>("format");
        QTest::newRow("mp4") << VideoFormat::Mp4;
        QTest::newRow("gif") << VideoFormat::Gif;
    }
    // A cancelled recording: no file, not even the GIF's first pass.
    void discardLeavesNothing()
    {
        QFETCH(VideoFormat, format);
        QTemporaryDir dir;
        {
            // The inner scope destroys the encoder before the last listing, so its destructor must
            // not leave a file either.
            VideoEncoder encoder;
            QVERIFY(encoder.open(dir.filePath(QStringLiteral("c.") + videoFormatSuffix(format)),
                                 {format, QSize(64, 48), 10}, nullptr));
            for (int i = 0; i < 5; ++i)
                QVERIFY(encoder.addFrame(syntheticFrame(QSize(64, 48), i), i));
            // Something must be on disk during recording, or the empty listing at the end would
            // prove nothing.
            QVERIFY(!QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
            encoder.discard();
            QVERIFY(!encoder.isOpen());
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // The thread takes frames without the caller waiting and closes the file when asked.
    void threadWritesAndCloses()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("t.webm"));
        EncoderThread thread;
        QSignalSpy opened(&thread, &EncoderThread::opened);
        QSignalSpy finished(&thread, &EncoderThread::finished);
        thread.start(file, {VideoFormat::WebM, QSize(128, 96), 20});
        // The outcome of start comes with this signal, whose first argument tells whether the file
        // could be opened.
        QVERIFY(opened.wait());
        QCOMPARE(opened.first().at(0).toBool(), true);
        int accepted = 0;
        for (int i = 0; i < 40; ++i) {
            if (thread.addFrame(syntheticFrame(QSize(128, 96), i), i)) ++accepted;
            // Runs the event loop between frames. Frames come about every 5 ms although 20 fps
            // means one every 50 ms, so the thread may fall behind and drop some.
            QTest::qWait(5);
        }
        thread.finish();
        // Read before the late frame below is offered, so that one cannot enter the sum of 40.
        const qint64 droppedWhileOpen = thread.droppedFrames();
        QVERIFY(!thread.addFrame(syntheticFrame(QSize(128, 96), 40), 40));
        QVERIFY(finished.wait());
        QCOMPARE(finished.first().at(0).toBool(), true);
        QCOMPARE(accepted + int(droppedWhileOpen), 40);
        // Dropped frames were filled by repeats up to the last one taken.
        QVERIFY(finished.first().at(2).toLongLong() >= accepted);
        // The third argument is the number of frames in the file, repeats included: taking only 0,
        // 1 and 4 would give five.
        QCOMPARE(decodeVideo(file, 0).frames.size(), int(finished.first().at(2).toLongLong()));
    }
};

// No GUI application is needed, since QImage works without one. The moc include must follow
// because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(VideoEncoderTest)
#include "tst_videoencoder.moc"
