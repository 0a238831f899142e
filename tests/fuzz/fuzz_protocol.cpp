// A request as the running instance receives it from its socket, and a reply as a command reads it.
#include "command/commandprotocol.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    CaptureRequest request;
    QString error;
    if (CommandProtocol::decodeRequest(bytes, &request, &error)) {
        // What was accepted is within the ranges the instance computes with, and travels unchanged.
        const QRect r = request.region;
        if (qAbs(qint64(r.x())) > kMaxCoordinate || qAbs(qint64(r.y())) > kMaxCoordinate || r.width() < 0 ||
            r.height() < 0 || r.width() > kMaxCoordinate || r.height() > kMaxCoordinate ||
            request.delayMs < 0 || request.delayMs > kMaxDelayMs || request.path.contains(QChar(0)))
            __builtin_trap();
        CaptureRequest again;
        if (!CommandProtocol::decodeRequest(CommandProtocol::encodeRequest(request), &again, &error) ||
            !(again == request))
            __builtin_trap();
    } else if (error.isEmpty()) {
        __builtin_trap();
    }
    CommandReply reply;
    if (CommandReply::decode(bytes, QByteArray(), &reply) &&
        (reply.status < CommandDone || reply.status > CommandUsage))
        __builtin_trap();
    return 0;
}
