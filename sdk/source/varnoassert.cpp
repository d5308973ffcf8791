/*
 * Reports a failed check on standard error, flushes it, and aborts the process.
 */
#include "sdk/varnoassert.h"

#include <cstdio>
#include <cstdlib>

namespace VarnoSDK {

void assertFailed(const char* expr, const char* file, int line)
{
    std::fprintf(stderr, "Assertion failed: (%s), file %s, line %d\n", expr, file, line);
    std::fflush(stderr);
    std::abort();
}

} // namespace VarnoSDK
