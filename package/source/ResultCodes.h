#pragma once

// How the package classes hand back an optional result code with their boolean.

#include "PackageError.h"

namespace PackageResult {

inline bool fail(packageError_t* error, packageError_t code)
{
    if (error)
        *error = code;
    return false;
}

inline bool succeed(packageError_t* error)
{
    if (error)
        *error = packageError_t::None;
    return true;
}

} // namespace PackageResult
