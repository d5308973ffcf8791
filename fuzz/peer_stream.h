#pragma once

// The far end of a connection for the network fronts' fuzz targets: a socket pair whose one end
// the target serves while a thread writes the input into the other and reads whatever comes
// back, until the target closes its end. Writing and reading in one poll loop, so that a target
// that answers a lot is never stuck on a full socket while the input is still being written.

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

class PeerStream {
public:
    PeerStream(const uint8_t* data, size_t size)
    {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, mFds) != 0)
            std::abort();
        mThread = std::thread([this, data, size] { pump(data, size); });
    }

    ~PeerStream()
    {
        // The target may be done before the input is: its end goes, and the pump sees it.
        if (mFds[0] >= 0)
            ::shutdown(mFds[0], SHUT_RDWR);
        mThread.join();
        if (mFds[0] >= 0)
            ::close(mFds[0]);
        ::close(mFds[1]);
    }

    // The end the target serves.
    int targetEnd() const { return mFds[0]; }
    // The target took the descriptor over and closes it itself.
    void releaseTargetEnd() { mFds[0] = -1; }

private:
    void pump(const uint8_t* data, size_t size)
    {
        size_t written = 0;
        bool writing = true;
        uint8_t sink[65536];
        for (;;) {
            if (writing && written == size) {
                ::shutdown(mFds[1], SHUT_WR);
                writing = false;
            }
            pollfd fd = {mFds[1], short(POLLIN | (writing ? POLLOUT : 0)), 0};
            if (::poll(&fd, 1, -1) < 0 && errno != EINTR)
                return;
            if (fd.revents & POLLIN) {
                const ssize_t got = ::recv(mFds[1], sink, sizeof sink, MSG_DONTWAIT);
                if (got == 0)
                    return; // the target has closed its end
                if (got < 0 && errno != EAGAIN && errno != EINTR)
                    return;
            } else if (fd.revents & (POLLHUP | POLLERR)) {
                return;
            }
            if (writing && (fd.revents & POLLOUT)) {
                const ssize_t sent = ::send(mFds[1], data + written, size - written, MSG_DONTWAIT | MSG_NOSIGNAL);
                if (sent > 0)
                    written += size_t(sent);
                else if (sent < 0 && errno != EAGAIN && errno != EINTR)
                    writing = false; // the target is gone; what it sent is still read
            }
        }
    }

    int mFds[2] = {-1, -1};
    std::thread mThread;
};
