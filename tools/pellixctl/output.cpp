#include "pellixctl/output.h"

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "sdk/printable.h"

namespace pellixctl {

void report(const std::string& text)
{
    std::fprintf(stderr, "pellixctl: %s\n", text.c_str());
}

std::string printable(const std::string& text)
{
    return VarnoSDK::printableText(text);
}

// Built by appending: GCC 12 at -O3 mistakes `"\"" + text + "\""` for an overlapping copy
// (-Wrestrict, -Warray-bounds), and the release build keeps warnings as errors.
std::string inQuotes(std::string_view text)
{
    const std::string shown = printable(std::string(text));
    std::string quoted;
    quoted.reserve(shown.size() + 2);
    quoted += '"';
    quoted += shown;
    quoted += '"';
    return quoted;
}

OutputFile::~OutputFile()
{
    closeDescriptor();
    if (!mTemp.empty() && !mCommitted)
        ::unlink(mTemp.c_str());
}

bool OutputFile::begin(const std::string& destination, std::string& why)
{
    struct stat st {};
    if (::stat(destination.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        why = destination + " is a folder";
        return false;
    }
    const std::filesystem::path path(destination);
    std::filesystem::path folder = path.parent_path();
    if (folder.empty())
        folder = ".";
    std::string pattern = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        why = "cannot create a file in " + folder.string() + ": " + std::strerror(errno);
        return false;
    }
    mDestination = destination;
    mTemp = name.data();
    mFd = fd;
    return true;
}

bool OutputFile::write(const char* data, size_t size, std::string& why)
{
    while (size > 0) {
        const ssize_t n = ::write(mFd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            why = "writing " + mDestination + " failed: " + std::strerror(errno);
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

void OutputFile::closeDescriptor()
{
    if (mFd >= 0) {
        ::close(mFd);
        mFd = -1;
    }
}

bool OutputFile::commit(std::string& why, bool replace, unsigned mode)
{
    if (mFd >= 0) {
        const bool synced = ::fsync(mFd) == 0;
        const int saved = errno;
        const bool closed = ::close(mFd) == 0;
        mFd = -1;
        if (!synced || !closed) {
            why = "writing " + mDestination + " failed: " + std::strerror(synced ? errno : saved);
            return false;
        }
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::chmod(mTemp.c_str(), mode_t(mode) & ~mask) != 0) {
        why = "cannot put the file in place as " + mDestination + ": " + std::strerror(errno);
        return false;
    }
    // Without `replace`, a file that appeared since the caller looked is never overwritten.
    int renamed = replace ? ::rename(mTemp.c_str(), mDestination.c_str())
                          : ::renameat2(AT_FDCWD, mTemp.c_str(), AT_FDCWD, mDestination.c_str(),
                                        RENAME_NOREPLACE);
    if (renamed != 0 && !replace && errno == EINVAL) {
        // A file system without the no-replace rename: look, then rename.
        struct stat st {};
        if (::lstat(mDestination.c_str(), &st) == 0)
            errno = EEXIST;
        else
            renamed = ::rename(mTemp.c_str(), mDestination.c_str());
    }
    if (renamed != 0) {
        why = errno == EEXIST ? mDestination + " exists"
                              : "cannot put the file in place as " + mDestination + ": " + std::strerror(errno);
        return false;
    }
    mCommitted = true;
    return true;
}

} // namespace pellixctl
