#pragma once

#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

struct RunResult {
    int status = -1; // exit status, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// How pellixctl is started besides its arguments.
struct RunOptions {
    std::vector<std::string> env; // NAME=VALUE entries added to the test's environment
    std::string cwd;              // working directory; empty: the test's own
};

// Starts the built pellixctl with `args` and the file actions given (its standard streams);
// the process id, or -1.
inline pid_t spawnPellixctl(const std::vector<std::string>& args, const RunOptions& options,
                            posix_spawn_file_actions_t* actions)
{
    std::vector<std::string> argv{PELLIXCTL_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& a : argv)
        pointers.push_back(a.data());
    pointers.push_back(nullptr);

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.insert(env.end(), options.env.begin(), options.env.end());
    std::vector<char*> envPointers;
    for (std::string& e : env)
        envPointers.push_back(e.data());
    envPointers.push_back(nullptr);

    if (!options.cwd.empty())
        posix_spawn_file_actions_addchdir_np(actions, options.cwd.c_str());
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0].c_str(), actions, nullptr, pointers.data(), envPointers.data()) != 0)
        return -1;
    return pid;
}

// Waits for the process; its exit status, or -1 when it did not exit normally.
inline int waitExitStatus(pid_t pid)
{
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Runs the built pellixctl with `args`, its standard input empty (not a terminal) and its
// standard output and error caught in files of `dir`.
inline RunResult runPellixctl(const std::string& dir, const std::vector<std::string>& args,
                              const RunOptions& options = {})
{
    const std::string outPath = dir + "/stdout.txt";
    const std::string errPath = dir + "/stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    RunResult result;
    result.status = waitExitStatus(spawnPellixctl(args, options, &actions));
    posix_spawn_file_actions_destroy(&actions);
    auto slurp = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    result.out = slurp(outPath);
    result.err = slurp(errPath);
    ::unlink(outPath.c_str());
    ::unlink(errPath.c_str());
    return result;
}
