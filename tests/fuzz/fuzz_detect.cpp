// The translation server's answer to a language detection.
#include "fuzzsupport.h"
#include "services/answerparse.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const DetectionAnswer answer = parseDetectionAnswer(fuzzBytes(data, size));
    if (answer.ok == answer.error.isEmpty()) return 0;
    __builtin_trap();
}
