#pragma once

#include <cstdio>
#include <string>

namespace pellixctl {

// What went wrong, as one line on standard error: "pellixctl: TEXT".
inline void report(const std::string& text)
{
    std::fprintf(stderr, "pellixctl: %s\n", text.c_str());
}

} // namespace pellixctl
