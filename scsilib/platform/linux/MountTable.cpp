/*
 * Parses a mount table into device and mount point pairs, asks statvfs for file system sizes and
 * runs an external program to its end. The functions share no state and report failure through
 * their bool result alone. Table fields are split at blanks first and unescaped afterwards, so an
 * escaped space stays inside its field.
 */
#include "scsilib/linux/MountTable.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <spawn.h>
#include <sys/statvfs.h>
#include <sys/wait.h>

extern char** environ;

namespace VarnoScsiLib {

std::string DecodeMountField(const std::string& field)
{
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        // An escape needs three octal digits after the backslash; anything else is copied
        // unchanged. The first digit stops at 3 so that the value fits a byte: \040 gives 0 * 64 +
        // 4 * 8 + 0 = 32, a space.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const char a = field[i + 1], b = field[i + 2], c = field[i + 3];
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
                out.push_back(char((a - '0') * 64 + (b - '0') * 8 + (c - '0')));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

bool ReadMountsFile(const std::string& path, std::vector<MountRecord>& records)
{
    records.clear();
    std::ifstream in(path);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string device, mountPoint;
        if (!(fields >> device >> mountPoint))
            continue;
        records.push_back(MountRecord{DecodeMountField(device), DecodeMountField(mountPoint)});
    }
    return true;
}

bool QueryFileSystemSpace(const std::string& mountPoint, FileSystemSpace& space)
{
    struct statvfs st;
    if (mountPoint.empty() || ::statvfs(mountPoint.c_str(), &st) != 0)
        return false;
    // statvfs counts blocks in units of f_frsize, so f_bsize serves only when that is 0.
    space.blockSize = st.f_frsize ? st.f_frsize : st.f_bsize;
    space.totalBlocks = st.f_blocks;
    space.freeBlocks = st.f_bfree;
    return true;
}

bool RunProgram(const std::vector<std::string>& command, const std::string& lastArgument)
{
    if (command.empty() || command.front().empty())
        return false;
    std::vector<std::string> args(command);
    args.push_back(lastArgument);
    std::vector<char*> argv;
    // argv points into the strings of args, which must stay unchanged until the spawn.
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The program's own messages are not ours to show.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;
    int status = 0;
    // A signal may interrupt the wait; giving up then would leave the child unreaped and its
    // result unknown.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace VarnoScsiLib
