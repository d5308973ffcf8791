#pragma once

// Programs started from a test as a user or a script starts them: an argument vector, never a
// shell; every wait for one ends by a deadline, after which the program is killed and the test
// fails with its name.

#include <chrono>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/waits.h"

struct RunResult {
    int status = -1; // exit status, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// How a program is started besides its arguments.
struct RunOptions {
    std::vector<std::string> env; // NAME=VALUE entries added to the test's environment
    std::string cwd;              // working directory; empty: the test's own
};

// Starts `argv` (its first entry a path to the program) with the file actions given (its
// standard streams); the process id, or -1.
pid_t spawnProgram(std::vector<std::string> argv, const RunOptions& options, posix_spawn_file_actions_t* actions);

// Waits for the process for at most `limit`; its exit status, or -1 when it did not exit
// normally. A process still running at the deadline is killed, and the test fails.
int waitExitStatus(pid_t pid, std::chrono::milliseconds limit = kWaitLimit);

// True when the process has ended within `limit`; its raw wait status in `status`. A process
// still running is left running (the caller decides what to do with it).
bool waitForProcess(pid_t pid, int& status, std::chrono::milliseconds limit);

// Starts `argv` with its standard input empty and its standard output and error going to the
// files `outPath` and `errPath`; the process id, or -1.
pid_t spawnToFiles(const std::vector<std::string>& argv, const RunOptions& options, const std::string& outPath,
                   const std::string& errPath);

// Runs `argv` with its standard input empty and its standard output and error caught in files
// of `dir`.
RunResult runProgram(const std::string& dir, const std::vector<std::string>& argv, const RunOptions& options = {});

#ifdef PELLIXCTL_PATH
// The same for the built pellixctl with `args`.
inline pid_t spawnPellixctl(const std::vector<std::string>& args, const RunOptions& options,
                            posix_spawn_file_actions_t* actions)
{
    std::vector<std::string> argv{PELLIXCTL_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return spawnProgram(argv, options, actions);
}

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
