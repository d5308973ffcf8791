#pragma once

// Words for the package library's result codes, as a firmware engineer reads them.

#include <string>

#include "updater/core/OperationFailure.h"

#include "package/PackageError.h"

class cQCompressedStream;

namespace pellixctl {

// What failed, in a short sentence without the file or image name (callers add those).
using ::describePackageError; // the failure record's words, shared with the window

// Where in an image's stream a read failed: "chunk K of N (index K-1, at file offset X)" for
// chunk errors, "stream at file offset X" for the others; in the user's language, or in English
// for what --json prints.
std::string describeStreamPosition(const cQCompressedStream& stream, packageError_t error, bool english = false);

} // namespace pellixctl
