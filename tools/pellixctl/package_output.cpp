/*
 * Builds the output in a temporary file beside the destination and renames it into place once
 * complete, so a failed run leaves an existing destination untouched. A successful begin must come
 * first, then the writes, then commit; the destructor deletes the temporary file unless commit
 * succeeded.
 */
#include "package_output.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace pellixctl {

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
    // Sharing the destination's folder keeps the later rename within one directory: "out/a.bin"
    // gives "out/.a.bin.XXXXXX". mkstemp fills in the X's in place, hence the writable,
    // null-terminated copy.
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
        // A write may accept fewer bytes than asked: if 60 of 100 go out, the next pass sends the
        // remaining 40.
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

bool OutputFile::commit(std::string& why)
{
    if (mFd >= 0) {
        const bool synced = ::fsync(mFd) == 0;
        // close may overwrite errno, so the fsync error is kept for the message.
        const int saved = errno;
        const bool closed = ::close(mFd) == 0;
        mFd = -1;
        if (!synced || !closed) {
            why = "writing " + mDestination + " failed: " + std::strerror(synced ? errno : saved);
            return false;
        }
    }
    // The mask can only be read by setting it, so it is put back at once. mkstemp creates
    // owner-only files; a mask of 022 makes this one 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::chmod(mTemp.c_str(), 0666 & ~mask) != 0 || ::rename(mTemp.c_str(), mDestination.c_str()) != 0) {
        why = "cannot put the file in place as " + mDestination + ": " + std::strerror(errno);
        return false;
    }
    mCommitted = true;
    return true;
}

} // namespace pellixctl
