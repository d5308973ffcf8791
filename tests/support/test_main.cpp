// The main of every test program. The environment is set here rather than through ctest so that
// a test program started by hand is kept as apart from the machine as under ctest: operations
// keep their history in the build tree, never reach the machine's logind or the developer's
// desktop, never write to the journal, and speak English whatever the developer's locale. The user's folders (home, configuration, cache, data) are
// folders of the build tree too, so that nobody's own trusted certificates, saved choices or
// cache reach a test, and the programs' own settings that a developer may have exported are
// dropped: a test that wants one sets it. Programs the tests start inherit all of it. The
// administrator's policy (/etc/pellix-updater) is no environment: the window tests name their
// own through SignatureSettings (support/window_fixture.h), and every program sees an empty
// folder in its place (hideMachinePolicy).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool writeProcFile(const char* path, const std::string& text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::close(fd);
    return written;
}

// The administrator's folder of the machine the tests run on, whose policy may require signed
// packages, is read by its fixed path, and no environment may weaken it: so the tests, and every
// program they start, see an empty folder in its place, in a mount namespace of their own (as
// root, or as the user where user namespaces are allowed). The machine's folder is untouched.
// Before any thread is started: a process with threads cannot enter a new user namespace.
void hideMachinePolicy()
{
    const char* const folder = "/etc/pellix-updater";
    struct stat st {};
    if (::lstat(folder, &st) != 0 || !S_ISDIR(st.st_mode))
        return; // nothing of the machine's to reach the tests
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    bool entered = ::unshare(CLONE_NEWNS) == 0;
    if (!entered && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0) {
        entered = writeProcFile("/proc/self/setgroups", "deny")
                  && writeProcFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1\n")
                  && writeProcFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1\n");
    }
    if (entered && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
        && ::mount("tmpfs", folder, "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "mode=0755,size=16k") == 0)
        return;
    std::fprintf(stderr, "test main: %s cannot be hidden from the tests (%s): the machine's policy reaches them\n", folder,
                 std::strerror(errno));
}

} // namespace

int main(int argc, char** argv)
{
    hideMachinePolicy();
    ::setenv("LANGUAGE", "en", 1);
    ::setenv("XDG_STATE_HOME", PELLIX_TEST_STATE_HOME, 1);
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" PELLIX_TEST_STATE_HOME "/no-system-bus", 1);
    // Nor the developer's desktop: a window that ends an operation unseen would notify it.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" PELLIX_TEST_STATE_HOME "/no-session-bus", 1);
    const char* const folders[][2] = {{"HOME", PELLIX_TEST_STATE_HOME "/home"},
                                      {"XDG_CONFIG_HOME", PELLIX_TEST_STATE_HOME "/config"},
                                      {"XDG_CACHE_HOME", PELLIX_TEST_STATE_HOME "/cache"},
                                      {"XDG_DATA_HOME", PELLIX_TEST_STATE_HOME "/data"},
                                      {"XDG_CONFIG_DIRS", PELLIX_TEST_STATE_HOME "/system-config"}};
    for (const auto& folder : folders) {
        std::error_code ignored; // a folder that cannot be made is met by the test that needs it
        std::filesystem::create_directories(folder[1], ignored);
        ::setenv(folder[0], folder[1], 1);
    }
    for (const char* setting : {"PELLIX_TRUST_DIR", "PELLIX_POLICY_DIR", "PELLIX_EMULATE", "PELLIX_EMULATE_DIR",
                                "PELLIX_EMULATE_FAULTS", "PELLIX_EMULATE_RATE", "PELLIX_PACKAGE_COPY_DIR",
                                "PELLIX_WORKER_END_DEADLINE_MS", "PELLIX_SERVE_LOGIN_TIMEOUT_MS"})
        ::unsetenv(setting);
    ::setenv("PELLIX_NO_JOURNAL", "1", 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
