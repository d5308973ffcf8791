#pragma once

// Looking at files as another user would, for the tests of who may read or change what.
//
// FilesAsAnotherUser: while it lives, the calling thread opens and looks at files as the user
// and group nobody (65534), with no other groups, and without root's right to pass over modes.
// Its file-system user and group and its groups are changed with raw system calls, which act
// on the calling thread alone (glibc's wrappers would change every thread), and are put back
// when it goes. Only root can do this; elsewhere active() is false and nothing changes.
//
// endsWithoutAWriter: runs `work` on a thread of its own. When it has not returned in two
// seconds it is taken to be waiting to open the FIFO `fifo` for reading, which a writer opened
// here then releases; false then, and the test should fail.

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/syscall.h>
#include <unistd.h>

class FilesAsAnotherUser {
public:
    static constexpr uid_t kUser = 65534;
    static constexpr gid_t kGroup = 65534;

    FilesAsAnotherUser()
    {
        if (::geteuid() != 0)
            return;
        const int count = ::getgroups(0, nullptr);
        mGroups.resize(size_t(count > 0 ? count : 0));
        if (count > 0 && ::getgroups(count, mGroups.data()) != count)
            mGroups.clear();
        ::syscall(SYS_setgroups, 0, nullptr);
        ::syscall(SYS_setfsgid, kGroup);
        ::syscall(SYS_setfsuid, kUser);
        // An id that cannot be taken leaves it as it is and answers what it is.
        mActive = ::syscall(SYS_setfsuid, uid_t(-1)) == long(kUser);
        mChanged = true;
    }
    ~FilesAsAnotherUser()
    {
        if (!mChanged)
            return;
        ::syscall(SYS_setfsuid, 0);
        ::syscall(SYS_setfsgid, 0);
        ::syscall(SYS_setgroups, mGroups.size(), mGroups.data());
    }
    FilesAsAnotherUser(const FilesAsAnotherUser&) = delete;
    FilesAsAnotherUser& operator=(const FilesAsAnotherUser&) = delete;

    bool active() const { return mActive; }

private:
    std::vector<gid_t> mGroups;
    bool mChanged = false;
    bool mActive = false;
};

template <class Work>
bool endsWithoutAWriter(const std::string& fifo, Work work)
{
    std::future<void> done = std::async(std::launch::async, work);
    if (done.wait_for(std::chrono::seconds(2)) == std::future_status::ready)
        return true;
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0)
        ::close(writer);
    done.wait();
    return false;
}
