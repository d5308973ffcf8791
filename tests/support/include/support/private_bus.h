#pragma once

// A private message bus started for a test, with a stand-in service on it: the stand-in logind
// (tests/tools/fake_logind: what a program asks of logind, and when it lets its lock go, without
// the machine's logind; a suite that starts it defines FAKE_LOGIND_PATH and depends on the
// fake_logind target), or another stand-in of tests/tools (startWith).

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/processes.h"

class PrivateBus {
public:
#ifdef FAKE_LOGIND_PATH
    // Starts the bus and the stand-in in `folder`; with `refuse`, the stand-in refuses every lock
    // whose kinds contain that text. Whether both came up.
    bool start(const std::string& folder, const std::string& refuse = {})
    {
        std::vector<std::string> extra;
        if (!refuse.empty())
            extra.push_back(refuse);
        return startWith(folder, FAKE_LOGIND_PATH, "logind.log", extra);
    }
#endif
    // Starts the bus in `folder` and, unless `program` is empty, the stand-in `program` on it
    // (started as PROGRAM BUS_ADDRESS LOG_FILE EXTRA..., logging "ready" once it serves). Whether
    // they came up.
    bool startWith(const std::string& folder, const std::string& program, const std::string& logName,
                   const std::vector<std::string>& extra = {})
    {
        const std::string config = folder + "/bus.conf";
        const std::string socket = folder + "/bus";
        mLog = folder + "/" + logName;
        std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
                                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                 "<busconfig><type>custom</type><listen>unix:path="
                              << socket
                              << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                                 "<allow user=\"*\"/><allow own=\"*\"/><allow send_destination=\"*\"/>"
                                 "<allow receive_sender=\"*\"/></policy></busconfig>\n";
        mAddress = "unix:path=" + socket;
        mDaemon = spawn({"/usr/bin/dbus-daemon", "--config-file=" + config, "--nofork", "--nopidfile"});
        if (mDaemon <= 0 || !waitUntil([&] { return std::filesystem::exists(socket); }, std::chrono::seconds(20)))
            return false;
        if (program.empty())
            return true;
        std::vector<std::string> argv{program, mAddress, mLog};
        argv.insert(argv.end(), extra.begin(), extra.end());
        mLogind = spawn(argv);
        return mLogind > 0
               && waitUntil([&] { return log().find("ready") != std::string::npos; }, std::chrono::seconds(20));
    }
    ~PrivateBus()
    {
        for (pid_t pid : {mLogind, mDaemon})
            if (pid > 0) {
                ::kill(pid, SIGTERM);
                waitExitStatus(pid);
            }
    }

    const std::string& address() const { return mAddress; }
    // The stand-in's log (see fake_logind.cpp), as it stands.
    std::string log() const
    {
        std::ifstream in(mLog, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    static pid_t spawn(const std::vector<std::string>& argv)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        const pid_t pid = spawnProgram(argv, {}, &actions);
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

    pid_t mDaemon = -1;
    pid_t mLogind = -1;
    std::string mAddress;
    std::string mLog;
};
