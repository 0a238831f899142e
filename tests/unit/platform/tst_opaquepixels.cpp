/*
 * Checks copyOpaque() against the plain rule "source pixel with its top byte set to ff", with
 * buffers larger than the copied range so that stray writes show up.
 */
#include "platform/opaquepixels.h"

#include <QtTest>
#include <vector>

class OpaquePixelsTest : public QObject
{
    Q_OBJECT
private slots:
    // Lengths around the 4-pixel steps, at every alignment, copied and in place: each pixel gets its
    // top byte set and keeps its colour, and nothing past the end is touched.
    void everyPixelAndNoMore()
    {
        for (const bool inPlace : {false, true}) {
            for (int offset = 0; offset < 4; ++offset) {
                for (const qsizetype count : {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 33}) {
                    // The 8 spare pixels leave at least 5 behind the range even at offset 3. The
                    // fill value in dst reveals any write outside it.
                    std::vector<quint32> src(size_t(count) + 8), dst(size_t(count) + 8, 0x12345678u);
                    // The masks keep the top byte from being ff already: odd pixels get 00, even
                    // ones at most 7f. A pixel that was skipped therefore cannot pass as done.
                    for (size_t i = 0; i < src.size(); ++i)
                        src[i] = quint32(i * 0x01030507u) & (i % 2 ? 0x00ffffffu : 0x7fffffffu);
                    // Kept because an in-place run overwrites src, which is then also the result
                    // being checked.
                    const std::vector<quint32> original = src;
                    quint32 *out = inPlace ? src.data() + offset : dst.data() + offset;
                    copyOpaque(out, src.data() + offset, count);
                    const std::vector<quint32> &result = inPlace ? src : dst;
                    const QByteArray where = QByteArray("count ") + QByteArray::number(qlonglong(count)) +
                                             " offset " + QByteArray::number(offset) +
                                             (inPlace ? " in place" : " copied");
                    for (size_t i = 0; i < result.size(); ++i) {
                        // Count 0 makes this false for every index, so the whole buffer must be
                        // unchanged.
                        const bool inside = i >= size_t(offset) && i < size_t(offset + count);
                        const quint32 expected = inside ? original[i] | 0xff000000u
                                                 : inPlace ? original[i]
                                                           : 0x12345678u;
                        QVERIFY2(result[i] == expected, (where + " index " + QByteArray::number(qulonglong(i))).constData());
                    }
                }
            }
        }
    }
};

QTEST_APPLESS_MAIN(OpaquePixelsTest)
#include "tst_opaquepixels.moc"
