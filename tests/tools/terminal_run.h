#pragma once

// pellixctl started the ways a person and a script start it: on a pseudo-terminal with answers
// typed in, or with its output read line by line while it runs.

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <gtest/gtest.h>

#include "support/processes.h"

// Runs pellixctl with its standard input, output and error on one pseudo-terminal of 100
// columns, types `input` into it (the terminal echoes it) and collects everything it shows until
// it exits.
inline RunResult runOnTerminal(const std::vector<std::string>& args, const std::string& input,
                               RunOptions options = {})
{
    RunResult result;
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        if (master >= 0)
            ::close(master);
        return result;
    }
    struct winsize size {};
    size.ws_row = 24;
    size.ws_col = 100;
    ::ioctl(master, TIOCSWINSZ, &size);
    const std::string slave = ::ptsname(master);

    options.env.push_back("TERM=xterm");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, slave.c_str(), O_RDWR | O_NOCTTY, 0);
    posix_spawn_file_actions_adddup2(&actions, 0, 1);
    posix_spawn_file_actions_adddup2(&actions, 0, 2);
    const pid_t pid = spawnPellixctl(args, options, &actions);
    posix_spawn_file_actions_destroy(&actions);
    if (pid < 0) {
        ::close(master);
        return result;
    }
    // The terminal keeps typed lines until the program reads them.
    if (!input.empty() && ::write(master, input.data(), input.size()) != ssize_t(input.size())) {
        ::kill(pid, SIGKILL);
    }

    bool exited = false;
    int status = 0;
    char buffer[4096];
    const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
    for (;;) {
        if (!exited && std::chrono::steady_clock::now() >= deadline) {
            ADD_FAILURE() << "pellixctl on a terminal still running at the deadline: killed";
            ::kill(pid, SIGKILL);
            waitExitStatus(pid);
            ::close(master);
            return result; // status -1
        }
        struct pollfd ready {master, POLLIN, 0};
        if (::poll(&ready, 1, 100) > 0) {
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0) {
                result.out.append(buffer, size_t(n));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
        }
        if (exited)
            break; // exited, and everything it wrote has been read
        if (::waitpid(pid, &status, WNOHANG) == pid)
            exited = true;
    }
    ::close(master);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// A pellixctl run whose standard output is read while it runs.
class LiveRun {
public:
    LiveRun(const std::vector<std::string>& args, const std::string& errPath, const RunOptions& options = {})
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        mPid = spawnPellixctl(args, options, &actions);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        mOut = fds[0];
    }
    ~LiveRun()
    {
        if (mOut >= 0)
            ::close(mOut);
        if (mPid > 0 && !mWaited) {
            ::kill(mPid, SIGKILL);
            waitExitStatus(mPid);
        }
    }

    pid_t pid() const { return mPid; }

    // Reads until a line containing `text` has arrived; false at the end of the output or at the
    // deadline.
    bool waitForLine(const std::string& text)
    {
        for (;;) {
            const size_t found = mText.find(text);
            if (found != std::string::npos && mText.find('\n', found) != std::string::npos)
                return true;
            if (!readSome())
                return false;
        }
    }

    // Reads the rest of the output and the exit status.
    int finish()
    {
        while (readSome()) {
        }
        mWaited = true;
        return waitExitStatus(mPid);
    }

    const std::string& output() const { return mText; }

private:
    // Reads what has come; false at the end of the output, or when nothing more came by the
    // deadline of the whole run.
    bool readSome()
    {
        char buffer[4096];
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(mDeadline - std::chrono::steady_clock::now());
            struct pollfd ready {mOut, POLLIN, 0};
            const int polled = left.count() > 0 ? ::poll(&ready, 1, int(left.count())) : 0;
            if (polled < 0 && errno == EINTR)
                continue;
            if (polled <= 0) {
                ADD_FAILURE() << "pellixctl wrote nothing more within the deadline";
                return false;
            }
            const ssize_t n = ::read(mOut, buffer, sizeof buffer);
            if (n > 0) {
                mText.append(buffer, size_t(n));
                return true;
            }
            if (n < 0 && errno == EINTR)
                continue;
            return false;
        }
    }

    pid_t mPid = -1;
    int mOut = -1;
    std::chrono::steady_clock::time_point mDeadline = std::chrono::steady_clock::now() + kWaitLimit;
    bool mWaited = false;
    std::string mText;
};

// pellixctl on a pseudo-terminal of 100 columns, answered line by line while it runs: a test
// waits for a question, does what it must while the question waits, and types the answer.
class TerminalSession {
public:
    TerminalSession(const std::vector<std::string>& args, RunOptions options = {})
    {
        mMaster = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (mMaster < 0 || ::grantpt(mMaster) != 0 || ::unlockpt(mMaster) != 0)
            return;
        struct winsize size {};
        size.ws_row = 24;
        size.ws_col = 100;
        ::ioctl(mMaster, TIOCSWINSZ, &size);
        const std::string slave = ::ptsname(mMaster);
        options.env.push_back("TERM=xterm");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, slave.c_str(), O_RDWR | O_NOCTTY, 0);
        posix_spawn_file_actions_adddup2(&actions, 0, 1);
        posix_spawn_file_actions_adddup2(&actions, 0, 2);
        mPid = spawnPellixctl(args, options, &actions);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~TerminalSession()
    {
        if (mPid > 0 && !mExited) {
            ::kill(mPid, SIGKILL);
            waitExitStatus(mPid);
        }
        if (mMaster >= 0)
            ::close(mMaster);
    }
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    // Reads what it shows until `text` has appeared (after what was waited for before); false
    // when it ended first or at the deadline.
    bool waitFor(const std::string& text)
    {
        for (;;) {
            const size_t found = mText.find(text, mSeen);
            if (found != std::string::npos) {
                mSeen = found + text.size();
                return true;
            }
            if (!readSome(true))
                return false;
        }
    }
    void type(const std::string& line)
    {
        if (::write(mMaster, line.data(), line.size()) != ssize_t(line.size()))
            ADD_FAILURE() << "could not type into the terminal";
    }
    // Reads everything until it has exited; its exit status (-1 at the deadline or on a signal).
    int finish()
    {
        while (readSome(false)) {
        }
        return mStatus;
    }
    const std::string& output() const { return mText; }

private:
    // Reads what has come. False once it has exited and everything it wrote has been read
    // (or, with `untilText`, as soon as it has exited), or at the deadline.
    bool readSome(bool untilText)
    {
        char buffer[4096];
        for (;;) {
            if (std::chrono::steady_clock::now() >= mDeadline) {
                ADD_FAILURE() << "pellixctl on a terminal: nothing more by the deadline";
                return false;
            }
            struct pollfd ready {mMaster, POLLIN, 0};
            if (::poll(&ready, 1, 100) > 0) {
                const ssize_t n = ::read(mMaster, buffer, sizeof buffer);
                if (n > 0) {
                    mText.append(buffer, size_t(n));
                    return true;
                }
                if (n < 0 && errno == EINTR)
                    continue;
            }
            if (mExited)
                return false;
            int status = 0;
            if (::waitpid(mPid, &status, WNOHANG) == mPid) {
                mExited = true;
                mStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                if (untilText)
                    continue; // what it wrote last may still be there to read
            }
        }
    }

    int mMaster = -1;
    pid_t mPid = -1;
    bool mExited = false;
    int mStatus = -1;
    size_t mSeen = 0;
    std::string mText;
    std::chrono::steady_clock::time_point mDeadline = std::chrono::steady_clock::now() + kWaitLimit;
};
