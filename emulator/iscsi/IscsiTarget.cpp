/*
 * Listens for iSCSI initiators and serves each accepted connection on a thread of its own. listen
 * must succeed before serve, which accepts connections until stop, the wake descriptor or a poll
 * failure ends its loop. The serving loop and the connection threads share the stop descriptor,
 * the count of logged-in sessions and the end signal that joinSession waits on. The threads use
 * objects local to serve, so serve joins them all before it returns.
 */
#include "emulator/iscsi/IscsiTarget.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "emulator/iscsi/IscsiConnection.h"
#include "emulator/iscsi/ScsiFront.h"

namespace VarnoEmulator {

namespace {

// "address:port" of the local end of a connection, IPv6 in brackets.
std::string localPortal(int socket)
{
    sockaddr_storage local{};
    socklen_t size = sizeof local;
    // Asked of the connection's own socket, so a listener bound to a wildcard address still yields
    // the address the peer reached.
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&local), &size) != 0)
        return "";
    char text[INET6_ADDRSTRLEN] = {};
    if (local.ss_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&local);
        ::inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
        return "[" + std::string(text) + "]:" + std::to_string(ntohs(in6->sin6_port));
    }
    const auto* in4 = reinterpret_cast<const sockaddr_in*>(&local);
    ::inet_ntop(AF_INET, &in4->sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(in4->sin_port));
}

} // namespace

IscsiTarget::IscsiTarget(const spEmulatedDrive& drive, const IscsiTargetSettings& settings)
    : mDrive(drive), mSettings(settings)
{
    mStopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

IscsiTarget::~IscsiTarget()
{
    stop();
    for (Session& session : mSessions) {
        joinSession(session);
        ::close(session.socket);
    }
    if (mListenFd >= 0)
        ::close(mListenFd);
    if (mStopFd >= 0)
        ::close(mStopFd);
}

// The counter is not read back here, so the descriptor stays readable and wakes the accept loop
// and the connections alike, however often stop is called.
void IscsiTarget::stop()
{
    if (mStopFd >= 0) {
        const uint64_t one = 1;
        // Only the readability matters; a full counter is readable too.
        [[maybe_unused]] ssize_t ignored = ::write(mStopFd, &one, sizeof one);
    }
}

bool IscsiTarget::listen(IscsiListenError& error)
{
    error = IscsiListenError();
    if (!mSettings.anonymous &&
        (mSettings.chapUser.empty() || mSettings.chapSecret.size() < kMinChapSecret)) {
        error.code = IscsiListenError::NoCredentials;
        return false;
    }
    // The constructor cannot report a failed eventfd, so it surfaces here, with EMFILE standing in
    // for the lost errno.
    if (mStopFd < 0) {
        error.code = IscsiListenError::SystemError;
        error.sysError = EMFILE;
        return false;
    }
    sockaddr_storage address{};
    socklen_t size = 0;
    auto* in4 = reinterpret_cast<sockaddr_in*>(&address);
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&address);
    if (::inet_pton(AF_INET, mSettings.address.c_str(), &in4->sin_addr) == 1) {
        in4->sin_family = AF_INET;
        in4->sin_port = htons(mSettings.port);
        size = sizeof *in4;
    } else if (::inet_pton(AF_INET6, mSettings.address.c_str(), &in6->sin6_addr) == 1) {
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(mSettings.port);
        size = sizeof *in6;
    } else {
        error.code = IscsiListenError::BadAddress;
        return false;
    }

    const int fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error.code = IscsiListenError::SystemError;
        error.sysError = errno;
        return false;
    }
    // Lets the port be bound again while old connections on it are still in TIME_WAIT.
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (address.ss_family == AF_INET6)
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &yes, sizeof yes);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd, 8) != 0) {
        error.code = IscsiListenError::SystemError;
        error.sysError = errno;
        ::close(fd);
        return false;
    }
    // With port 0 in the settings the system picks one, so the real port is read back from the
    // socket.
    sockaddr_storage bound{};
    socklen_t boundSize = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundSize);
    mPort = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                              : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    mListenFd = fd;
    return true;
}

size_t IscsiTarget::pendingLogins() const
{
    size_t pending = 0;
    for (const Session& session : mSessions)
        pending += !session.loggedIn.load() && !session.ended.load();
    return pending;
}

// Claims one of maxConnections places without a lock. With a limit of 4 and 3 taken, two threads
// may both read 3; one stores 4, the other's exchange fails, reloads taken as 4 and is refused.
bool IscsiTarget::admit(Session& session)
{
    size_t taken = mLoggedIn.load();
    do {
        if (taken >= mSettings.maxConnections)
            return false;
    } while (!mLoggedIn.compare_exchange_weak(taken, taken + 1));
    // Set only after the place is counted, because the thread gives a place back exactly when this
    // flag is set.
    session.loggedIn = true;
    return true;
}

void IscsiTarget::joinSession(Session& session)
{
    if (!session.thread.joinable())
        return;
    std::unique_lock<std::mutex> lock(mEndMutex);
    // The signal is shared by all sessions, so the predicate picks out this one. The deadline only
    // triggers the message; the join below still waits for as long as it takes.
    if (!mSessionEnded.wait_for(lock, mSettings.sessionEndDeadline, [&session] { return session.done.load(); })) {
        std::fprintf(stderr,
                     "iSCSI target: a connection is still serving a command %lld ms after the stop; waiting for it "
                     "to end, since it uses the drive and the target\n",
                     static_cast<long long>(mSettings.sessionEndDeadline.count()));
    }
    // The thread takes mEndMutex to set done, so joining with the lock held would deadlock once
    // the deadline has passed.
    lock.unlock();
    session.thread.join();
}

void IscsiTarget::reapFinished()
{
    for (auto it = mSessions.begin(); it != mSessions.end();) {
        if (it->done.load()) {
            // done is the thread's last state change, so this join is brief.
            it->thread.join();
            ::close(it->socket);
            it = mSessions.erase(it);
        } else {
            ++it;
        }
    }
}

bool IscsiTarget::serve(int wakeFd)
{
    if (mListenFd < 0)
        return false;
    Iscsi::ScsiFront front(mDrive);
    Iscsi::TargetOffer offer;
    offer.targetName = mSettings.targetName;
    offer.targetAlias = mSettings.targetAlias;
    offer.maxRecvDataSegmentLength = mSettings.maxRecvDataSegmentLength;
    offer.maxBurstLength = mSettings.maxBurstLength;
    offer.firstBurstLength = mSettings.firstBurstLength;
    // An anonymous target leaves chapSecret empty, which LoginNegotiation takes as no
    // authentication.
    if (!mSettings.anonymous) {
        offer.chapUser = mSettings.chapUser;
        offer.chapSecret = mSettings.chapSecret;
    }

    for (;;) {
        pollfd fds[3] = {{mListenFd, POLLIN, 0}, {mStopFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        // The timeout of one second lets finished sessions be reaped even when nothing arrives. A
        // negative wakeFd leaves the third entry out.
        const int ready = ::poll(fds, wakeFd >= 0 ? 3 : 2, 1000);
        reapFinished();
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        // Tested before the listener, so a waiting connection is not accepted once a stop is
        // signalled.
        if (fds[1].revents & POLLIN)
            break;
        if (wakeFd >= 0 && (fds[2].revents & POLLIN)) {
            stop();
            break;
        }
        if (!(fds[0].revents & POLLIN))
            continue;
        const int socket = ::accept4(mListenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0)
            continue;
        ++mAccepted;
        // Only connections still logging in count here: they end by the login deadline, and a
        // peer that holds them cannot take a logged-in session's place.
        if (pendingLogins() >= mSettings.maxPendingLogins) {
            ::close(socket);
            continue;
        }
        const int yes = 1;
        ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        Iscsi::ConnectionContext context;
        context.front = &front;
        context.offer = offer;
        // 0 is skipped when the counter wraps, since a TSIH of 0 in a login asks for a new
        // session.
        uint16_t tsih = mNextTsih++;
        if (tsih == 0)
            tsih = mNextTsih++;
        context.tsih = tsih;
        context.portal = localPortal(socket);
        context.loginTimeout = mSettings.loginTimeout;
        // The thread and the admit callback keep a reference to this element, so mSessions must
        // not move its elements when others are added or erased.
        Session& session = mSessions.emplace_back();
        session.socket = socket;
        context.admit = [this, &session] { return admit(session); };
        // context is copied into the thread, but context.front still points at the local front
        // above.
        session.thread = std::thread([&session, context, this] {
            {
                // The inner block destroys the connection before its place is released and before
                // done allows the socket to be closed.
                Iscsi::Connection connection(session.socket, mStopFd, context);
                connection.run();
            }
            // The slot is free before the peer learns of the end, so that it may come straight back.
            if (session.loggedIn.load())
                --mLoggedIn;
            session.ended = true;
            // Tell the peer at once; the descriptor itself is closed when the thread is joined.
            ::shutdown(session.socket, SHUT_RDWR);
            {
                // Setting done under the mutex keeps joinSession from missing the notification
                // between its test and its wait.
                std::lock_guard<std::mutex> ended(mEndMutex);
                session.done = true;
            }
            mSessionEnded.notify_all();
        });
    }

    // A poll failure leaves the loop without a stop signal, and the joins below would then wait on
    // connections nobody told to end.
    stop(); // every connection watches the same signal
    // Connections still waiting in the backlog are refused rather than left hanging.
    ::close(mListenFd);
    mListenFd = -1;
    for (Session& session : mSessions) {
        joinSession(session);
        ::close(session.socket);
    }
    // Leaves the destructor no session to join or socket to close a second time.
    mSessions.clear();
    return true;
}

} // namespace VarnoEmulator
