#pragma once

// Checks for programming errors that must never happen. Unlike assert(), these stay on in
// release builds: a broken ownership or open count on a disk tool must stop the program
// before it writes anything more.
namespace VarnoSDK {

// Prints "Assertion failed: (expr), file FILE, line LINE" to standard error and aborts.
[[noreturn]] void assertFailed(const char* expr, const char* file, int line);

} // namespace VarnoSDK

// `file` is the source name to report: the documented names ("include/smartpointer",
// "source/BaseIODevice") rather than the build machine's path.
#define VARNO_ASSERT(expr, file) \
    ((expr) ? static_cast<void>(0) : ::VarnoSDK::assertFailed(#expr, file, __LINE__))
