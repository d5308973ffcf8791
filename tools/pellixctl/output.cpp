#include "pellixctl/output.h"
#include "pellixctl/words.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "sdk/printable.h"

namespace pellixctl {

// Prints `text` as it is: callers pass names and other outside text through `printable` before
// building the sentence.
void report(const std::string& text)
{
    std::fprintf(stderr, "pellixctl: %s\n", text.c_str());
}

namespace {

// Whether the terminal's characters are UTF-8, as the user's locale says (the application object
// has taken it from the environment by the time anything is printed). Asked once: the locale
// does not change while pellixctl runs.
bool localeIsUtf8()
{
    static const bool utf8 = [] {
        const char* codeset = ::nl_langinfo(CODESET);
        return codeset && std::strcmp(codeset, "UTF-8") == 0;
    }();
    return utf8;
}

} // namespace

std::string printable(const std::string& text)
{
    // A "Büro-NAS" reads as itself where the terminal shows UTF-8; only controls, overrides and
    // malformed bytes are escaped there. Elsewhere every byte outside ASCII is.
    return localeIsUtf8() ? VarnoSDK::printableUtf8Text(text) : VarnoSDK::printableText(text);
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

std::string terminalSafeJson(const std::string& dumped)
{
    std::string out;
    out.reserve(dumped.size());
    for (size_t at = 0; at < dumped.size();) {
        const unsigned char c = static_cast<unsigned char>(dumped[at]);
        uint32_t codePoint = c;
        size_t length = 1;
        // The dump is well-formed UTF-8: only the lead byte says the length.
        if (c >= 0xF0 && at + 3 < dumped.size()) {
            length = 4;
            codePoint = 0x10000; // none of the code points below
        } else if (c >= 0xE0 && at + 2 < dumped.size()) {
            length = 3;
            codePoint = (uint32_t(c & 0x0F) << 12) | (uint32_t(dumped[at + 1] & 0x3F) << 6) | uint32_t(dumped[at + 2] & 0x3F);
        } else if (c >= 0xC0 && at + 1 < dumped.size()) {
            length = 2;
            codePoint = (uint32_t(c & 0x1F) << 6) | uint32_t(dumped[at + 1] & 0x3F);
        }
        const bool obeyed = codePoint == 0x7F || (codePoint >= 0x80 && codePoint <= 0x9F)
                            || (codePoint >= 0x202A && codePoint <= 0x202E) || (codePoint >= 0x2066 && codePoint <= 0x2069);
        if (obeyed) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(codePoint));
            out += escaped;
        } else {
            out.append(dumped, at, length);
        }
        at += length;
    }
    return out;
}

OutputFile::~OutputFile()
{
    closeDescriptor();
    if (!mTemp.empty() && !mCommitted)
        ::unlink(mTemp.c_str());
}

// The temporary file lies in the destination's own folder, because a rename cannot cross file
// systems: "out/fw.pkg" is written as "out/.fw.pkg." plus six characters that mkostemp picks. The
// members are set only once that file exists, so after a failure the destructor has nothing to
// remove.
bool OutputFile::begin(const std::string& destination, std::string& why)
{
    struct stat st {};
    if (::stat(destination.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        why = say(Words::tr("%1 is a folder"), printable(destination));
        return false;
    }
    const std::filesystem::path path(destination);
    std::filesystem::path folder = path.parent_path();
    if (folder.empty())
        folder = ".";
    std::string pattern = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    // mkostemp writes the chosen name into its argument, which therefore has to be a writable,
    // terminated array.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        why = say(Words::tr("cannot create a file in %1: %2"), printable(folder.string()), std::strerror(errno));
        return false;
    }
    mDestination = destination;
    mTemp = name.data();
    mFd = fd;
    return true;
}

bool OutputFile::write(const char* data, size_t size, std::string& why)
{
    // A write may take fewer bytes than asked for; the loop goes on with the rest, and repeats a
    // call that a signal interrupted.
    while (size > 0) {
        const ssize_t n = ::write(mFd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            why = say(Words::tr("writing %1 failed: %2"), printable(mDestination), std::strerror(errno));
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
    if (mFd < 0) {
        why = say(Words::tr("writing %1 failed: the file is not open"), printable(mDestination));
        return false;
    }
    // The mode is set on the descriptor: the name in a folder someone else may write to could
    // stand for another file by now.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // mkostemp creates the file for its owner alone; this gives it `mode` less the umask, so 0644
    // under a umask of 027 becomes 0640.
    const bool moded = ::fchmod(mFd, mode_t(mode) & ~mask) == 0;
    const int modeError = errno;
    // Synced before the rename, so that the final name does not come to stand for data not yet
    // written out. errno is saved because the close may change it.
    const bool synced = moded && ::fsync(mFd) == 0;
    const int saved = errno;
    const bool closed = ::close(mFd) == 0;
    mFd = -1;
    if (!moded) {
        why = say(Words::tr("cannot put the file in place as %1: %2"), printable(mDestination), std::strerror(modeError));
        return false;
    }
    if (!synced || !closed) {
        why = say(Words::tr("writing %1 failed: %2"), printable(mDestination), std::strerror(synced ? errno : saved));
        return false;
    }
    // Without `replace`, a file that appeared since the caller looked is never overwritten.
    int renamed = replace ? ::rename(mTemp.c_str(), mDestination.c_str())
                          : ::renameat2(AT_FDCWD, mTemp.c_str(), AT_FDCWD, mDestination.c_str(),
                                        RENAME_NOREPLACE);
    if (renamed != 0 && !replace && errno == EINVAL) {
        // A file system without the no-replace rename: look, then rename.
        struct stat st {};
        // lstat also finds a symbolic link that points nowhere, which the rename would replace.
        // EEXIST selects the "exists" sentence below.
        if (::lstat(mDestination.c_str(), &st) == 0)
            errno = EEXIST;
        else
            renamed = ::rename(mTemp.c_str(), mDestination.c_str());
    }
    if (renamed != 0) {
        why = errno == EEXIST ? say(Words::tr("%1 exists"), printable(mDestination))
                              : say(Words::tr("cannot put the file in place as %1: %2"), printable(mDestination),
                                    std::strerror(errno));
        return false;
    }
    mCommitted = true;
    return true;
}

} // namespace pellixctl
