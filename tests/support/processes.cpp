/*
 * Starts helper programs for tests and collects how they ended. runProgram is the whole path:
 * spawnToFiles redirects the child's three standard streams, spawnProgram builds its arguments and
 * environment and launches it, waitExitStatus waits within a limit, and the captured files are
 * then read into the result. Output goes through files rather than pipes, so a child cannot block
 * on a full pipe while the parent waits. A failed start travels as pid -1 and ends as status -1.
 */
#include "support/processes.h"
#include "support/temp_dir.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

extern char** environ;

// Takes argv by value because posix_spawn wants mutable char pointers, which point into this copy.
// argv must hold at least the program's path, which is used as given, without a search of PATH.
pid_t spawnProgram(std::vector<std::string> argv, const RunOptions& options, posix_spawn_file_actions_t* actions)
{
    std::vector<char*> pointers;
    for (std::string& a : argv)
        pointers.push_back(a.data());
    pointers.push_back(nullptr);

    // An entry given replaces the inherited one of the same name.
    auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        bool replaced = false;
        for (const std::string& given : options.env)
            replaced = replaced || nameOf(given) == nameOf(entry);
        if (!replaced)
            env.push_back(entry);
    }
    env.insert(env.end(), options.env.begin(), options.env.end());
    // The pointers refer into env, so env must not change from here on.
    std::vector<char*> envPointers;
    for (std::string& e : env)
        envPointers.push_back(e.data());
    envPointers.push_back(nullptr);

    // File actions run in the order they were added, so output files opened by spawnToFiles still
    // resolve against the parent's directory, while a relative program path resolves against cwd.
    if (!options.cwd.empty())
        posix_spawn_file_actions_addchdir_np(actions, options.cwd.c_str());
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0].c_str(), actions, nullptr, pointers.data(), envPointers.data()) != 0)
        return -1;
    return pid;
}

bool waitForProcess(pid_t pid, int& status, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid)
            return true;
        if (ended < 0 && errno != EINTR)
            return false; // not a child of ours, or already reaped
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

int waitExitStatus(pid_t pid, std::chrono::milliseconds limit)
{
    if (pid <= 0)
        return -1;
    int status = 0;
    if (!waitForProcess(pid, status, limit)) {
        ADD_FAILURE() << "process " << pid << " still running after " << limit.count() << " ms: killed";
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0); // a killed child ends at once
        return -1;
    }
    // Death by a signal has no exit code and gives -1, the same as a failed start or a timeout.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

pid_t spawnToFiles(const std::vector<std::string>& argv, const RunOptions& options, const std::string& outPath,
                   const std::string& errPath)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const pid_t pid = spawnProgram(argv, options, &actions);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

RunResult runProgram(const std::string& dir, const std::vector<std::string>& argv, const RunOptions& options)
{
    const std::string outPath = dir + "/stdout.txt";
    const std::string errPath = dir + "/stderr.txt";
    RunResult result;
    result.status = waitExitStatus(spawnToFiles(argv, options, outPath, errPath));
    result.out = readWholeFile(outPath);
    result.err = readWholeFile(errPath);
    ::unlink(outPath.c_str());
    ::unlink(errPath.c_str());
    return result;
}
