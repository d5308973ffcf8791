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

// Starts `argv` (its first entry a path to the program) with the file actions given (its
// standard streams); the process id, or -1.
inline pid_t spawnProgram(std::vector<std::string> argv, const RunOptions& options,
                          posix_spawn_file_actions_t* actions)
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

#ifdef PELLIXCTL_PATH
// The same for the built pellixctl with `args`.
inline pid_t spawnPellixctl(const std::vector<std::string>& args, const RunOptions& options,
                            posix_spawn_file_actions_t* actions)
{
    std::vector<std::string> argv{PELLIXCTL_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return spawnProgram(argv, options, actions);
}
#endif

// Starts `argv` with its standard input empty and its standard output and error going to the
// files `outPath` and `errPath`; the process id, or -1.
inline pid_t spawnToFiles(const std::vector<std::string>& argv, const RunOptions& options,
                          const std::string& outPath, const std::string& errPath)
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

// Runs `argv` with its standard input empty and its standard output and error caught in files
// of `dir`.
inline RunResult runProgram(const std::string& dir, const std::vector<std::string>& argv,
                            const RunOptions& options = {})
{
    const std::string outPath = dir + "/stdout.txt";
    const std::string errPath = dir + "/stderr.txt";
    RunResult result;
    result.status = waitExitStatus(spawnToFiles(argv, options, outPath, errPath));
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

#ifdef PELLIXCTL_PATH
// Runs the built pellixctl with `args`, its standard input empty (not a terminal) and its
// standard output and error caught in files of `dir`.
inline RunResult runPellixctl(const std::string& dir, const std::vector<std::string>& args,
                              const RunOptions& options = {})
{
    std::vector<std::string> argv{PELLIXCTL_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(dir, argv, options);
}
#endif
