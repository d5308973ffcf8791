// in_journal_namespace FOLDER PROGRAM ARGS...: runs PROGRAM where /run/systemd/journal is FOLDER,
// so that a test's own socket there (or none, or a dead one) is the journal the program finds,
// and nothing of the machine's own journal is reached. A private mount namespace does it: a fresh
// /run, the folder bound onto /run/systemd/journal in it; root gets one as it is, another user
// inside a user namespace of its own (same uid and gid). Where neither can be made the exit
// status is 77 with the reason on standard error, for the test to skip.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kCannot = 77;

int cannot(const char* what)
{
    std::fprintf(stderr, "in_journal_namespace: %s: %s\n", what, std::strerror(errno));
    return kCannot;
}

bool writeFile(const char* path, const std::string& text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::close(fd);
    return written;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: in_journal_namespace FOLDER PROGRAM [ARGS...]\n");
        return 2;
    }
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (uid == 0) {
        if (::unshare(CLONE_NEWNS) != 0)
            return cannot("a mount namespace");
    } else {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return cannot("a user and mount namespace");
        const std::string uidMap = std::to_string(uid) + " " + std::to_string(uid) + " 1\n";
        const std::string gidMap = std::to_string(gid) + " " + std::to_string(gid) + " 1\n";
        if (!writeFile("/proc/self/setgroups", "deny") || !writeFile("/proc/self/uid_map", uidMap) ||
            !writeFile("/proc/self/gid_map", gidMap))
            return cannot("the user namespace's maps");
    }
    // Nothing mounted here may reach the machine's own mounts.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return cannot("private mounts");
    if (::mount("tmpfs", "/run", "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") != 0)
        return cannot("a tmpfs on /run");
    if (::mkdir("/run/systemd", 0755) != 0 || ::mkdir("/run/systemd/journal", 0755) != 0)
        return cannot("/run/systemd/journal");
    if (::mount(argv[1], "/run/systemd/journal", nullptr, MS_BIND, nullptr) != 0)
        return cannot("the folder bound onto /run/systemd/journal");
    ::execv(argv[2], argv + 2);
    std::fprintf(stderr, "in_journal_namespace: %s: %s\n", argv[2], std::strerror(errno));
    return 126;
}
