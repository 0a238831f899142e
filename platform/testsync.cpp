/*
 * Prints sign lines to stderr, looking up the environment variable only on the first call.
 */
#include "platform/testsync.h"

#include <QtGlobal>

#include <cstdio>

namespace TestSync
{
void sign(const char *what)
{
    static const bool asked = qEnvironmentVariableIsSet("SNIPORA_TEST_SYNC");
    if (!asked) return;
    std::fprintf(stderr, "snipora: sign: %s\n", what);
    std::fflush(stderr);
}
} // namespace TestSync
