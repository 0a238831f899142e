// The length-prefixed frames of the command socket, arriving in arbitrary pieces: the first byte
// picks the piece size, the rest is the stream.
#include "command/commandprotocol.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) return 0;
    const int piece = 1 + data[0] % 64;
    const QByteArray stream = fuzzBytes(data + 1, size - 1);
    const qint64 limit = 1024;
    FrameReader inPieces(limit);
    FrameReader whole(limit);
    whole.append(stream);
    QList<QByteArray> a, b;
    QByteArray frame;
    for (int i = 0; i < stream.size(); i += piece) {
        inPieces.append(stream.mid(i, piece));
        while (inPieces.next(&frame)) {
            if (frame.size() > limit) __builtin_trap();
            a << frame;
        }
    }
    while (whole.next(&frame))
        b << frame;
    // However the bytes arrive, the same frames come out, and a broken stream stays broken.
    if (a != b || inPieces.broken() != whole.broken()) __builtin_trap();
    if (whole.broken() && whole.next(&frame)) __builtin_trap();
    return 0;
}
