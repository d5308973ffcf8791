// Installs the Pellix updater's system component: the udev rules that give the seated user
// access to a Pellix disk's SCSI generic node, and the modules-load.d entry that loads sg.
//
// Started by the updater through pkexec with no arguments; it takes its files from its own
// directory, so nothing a caller passes can change what is copied where. --destdir DIR installs
// under DIR instead of / (for packaging and tests) and then leaves the running system alone.
#include <sys/stat.h>
#include <sys/wait.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const kRulesName = "60-varno-scsi.rules";
const char* const kModulesName = "varno-sg.conf";

bool readFile(const fs::path& path, std::string& content)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    content = buffer.str();
    return in.good() || in.eof();
}

// Writes beside the target and renames over it, so that udev never reads half a file.
bool installFile(const fs::path& source, const fs::path& target)
{
    std::string content;
    if (!readFile(source, content)) {
        std::fprintf(stderr, "install-varno-component: cannot read %s\n", source.c_str());
        return false;
    }
    std::error_code error;
    fs::create_directories(target.parent_path(), error);
    if (error) {
        std::fprintf(stderr, "install-varno-component: cannot create %s: %s\n",
                     target.parent_path().c_str(), error.message().c_str());
        return false;
    }
    const fs::path temporary = target.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << content;
        out.close();
        if (!out) {
            std::fprintf(stderr, "install-varno-component: cannot write %s\n", temporary.c_str());
            fs::remove(temporary, error);
            return false;
        }
    }
    ::chmod(temporary.c_str(), 0644);
    fs::rename(temporary, target, error);
    if (error) {
        std::fprintf(stderr, "install-varno-component: cannot install %s: %s\n", target.c_str(),
                     error.message().c_str());
        fs::remove(temporary, error);
        return false;
    }
    return true;
}

// Runs a system tool with a fixed argument vector and an empty environment; true on exit 0.
bool run(std::vector<std::string> argv)
{
    std::vector<char*> args;
    for (std::string& arg : argv)
        args.push_back(arg.data());
    args.push_back(nullptr);
    char* environment[] = {nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environment) != 0)
        return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

const char* firstExisting(std::initializer_list<const char*> candidates)
{
    for (const char* candidate : candidates) {
        if (::access(candidate, X_OK) == 0)
            return candidate;
    }
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    fs::path root = "/";
    bool reload = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--destdir") == 0 && i + 1 < argc) {
            root = argv[++i];
            reload = false;
        } else {
            std::fprintf(stderr, "usage: install-varno-component [--destdir DIR]\n");
            return 2;
        }
    }

    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error) {
        std::fprintf(stderr, "install-varno-component: cannot find its own directory\n");
        return 1;
    }
    const fs::path here = self.parent_path();

    if (!installFile(here / kRulesName, root / "etc/udev/rules.d" / kRulesName)
        || !installFile(here / kModulesName, root / "etc/modules-load.d" / kModulesName))
        return 1;

    if (reload) {
        // The rules are in place either way; these make them apply to a disk already attached.
        // A failure is reported and leaves the next boot or plug-in to apply them.
        bool applied = true;
        if (const char* modprobe = firstExisting({"/usr/sbin/modprobe", "/sbin/modprobe"}))
            applied = run({modprobe, "sg"}) && applied;
        if (const char* udevadm = firstExisting({"/usr/bin/udevadm", "/bin/udevadm", "/sbin/udevadm"})) {
            applied = run({udevadm, "control", "--reload-rules"}) && applied;
            applied = run({udevadm, "trigger", "--subsystem-match=scsi_generic", "--action=add"})
                      && applied;
        } else {
            applied = false;
        }
        if (!applied)
            std::fprintf(stderr, "install-varno-component: installed; unplug and replug the "
                                 "Pellix disk to apply the new rules\n");
    }
    return 0;
}
