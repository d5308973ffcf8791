#include "emulator/iscsi/IscsiTarget.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>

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

// The uid of the process on this machine that holds the other end of a TCP connection, from
// the kernel's socket table (sock_diag, which any user may ask): the peer's own socket is the
// one whose local end is our peer address and whose remote end is our local address. False
// when the peer is not on this machine (or not in our network namespace), or the kernel does
// not tell.
bool localPeerUid(int netlink, int socket, uint32_t& uid)
{
    sockaddr_storage local{}, peer{};
    socklen_t localSize = sizeof local, peerSize = sizeof peer;
    if (netlink < 0 || ::getsockname(socket, reinterpret_cast<sockaddr*>(&local), &localSize) != 0 ||
        ::getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0 || local.ss_family != peer.ss_family)
        return false;
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST;
    static std::atomic<uint32_t> sequence{1};
    message.header.nlmsg_seq = sequence++;
    inet_diag_req_v2& request = message.request;
    request.sdiag_family = uint8_t(local.ss_family);
    request.sdiag_protocol = IPPROTO_TCP;
    request.idiag_states = ~0u;
    request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    if (local.ss_family == AF_INET) {
        const auto* ours = reinterpret_cast<const sockaddr_in*>(&local);
        const auto* theirs = reinterpret_cast<const sockaddr_in*>(&peer);
        request.id.idiag_sport = theirs->sin_port;
        request.id.idiag_dport = ours->sin_port;
        std::memcpy(request.id.idiag_src, &theirs->sin_addr, sizeof theirs->sin_addr);
        std::memcpy(request.id.idiag_dst, &ours->sin_addr, sizeof ours->sin_addr);
    } else if (local.ss_family == AF_INET6) {
        const auto* ours = reinterpret_cast<const sockaddr_in6*>(&local);
        const auto* theirs = reinterpret_cast<const sockaddr_in6*>(&peer);
        request.id.idiag_sport = theirs->sin6_port;
        request.id.idiag_dport = ours->sin6_port;
        std::memcpy(request.id.idiag_src, &theirs->sin6_addr, sizeof theirs->sin6_addr);
        std::memcpy(request.id.idiag_dst, &ours->sin6_addr, sizeof ours->sin6_addr);
    } else {
        return false;
    }
    if (::send(netlink, &message, sizeof message, 0) != ssize_t(sizeof message))
        return false;
    // One answer: the socket, or an error. Older answers (a reply that came after its wait
    // ended) are read past by their sequence number.
    alignas(nlmsghdr) char buffer[8192];
    for (int reads = 0; reads < 8; ++reads) {
        pollfd ready{netlink, POLLIN, 0};
        if (::poll(&ready, 1, 200) != 1)
            return false;
        const ssize_t got = ::recv(netlink, buffer, sizeof buffer, 0);
        if (got <= 0)
            return false;
        size_t left = size_t(got);
        for (auto* reply = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(reply, left);
             reply = NLMSG_NEXT(reply, left)) {
            if (reply->nlmsg_seq != message.header.nlmsg_seq)
                continue;
            if (reply->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
                reply->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
                return false;
            const auto* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(reply));
            uid = found->idiag_uid;
            return true;
        }
    }
    return false;
}

// Who a connection comes from, for sharing the login slots: a local user by uid, anyone else by
// address.
std::string peerIdentity(int netlink, int socket)
{
    uint32_t uid = 0;
    if (localPeerUid(netlink, socket, uid))
        return "uid " + std::to_string(uid);
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    if (::getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &size) != 0)
        return "?";
    char text[INET6_ADDRSTRLEN] = {};
    if (peer.ss_family == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&peer)->sin6_addr, text, sizeof text);
    else
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&peer)->sin_addr, text, sizeof text);
    return std::string("address ") + text;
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
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (address.ss_family == AF_INET6)
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &yes, sizeof yes);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        error.code = IscsiListenError::SystemError;
        error.sysError = errno;
        ::close(fd);
        return false;
    }
    sockaddr_storage bound{};
    socklen_t boundSize = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundSize);
    mPort = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                              : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    mListenFd = fd;
    return true;
}

bool IscsiTarget::pending(const Session& session) const
{
    return !session.loggedIn.load() && !session.ended.load() && !session.evicted.load();
}

bool IscsiTarget::takeLoginSlot(const std::string& identity)
{
    std::map<std::string, size_t> held;
    size_t total = 0;
    for (const Session& session : mSessions)
        if (pending(session)) {
            ++held[session.identity];
            ++total;
        }
    if (total < mSettings.maxPendingLogins)
        return true;
    // Full. The slots are shared out among those who log in: a newcomer who holds fewer of them
    // than the greediest peer takes the oldest of that peer's, so that however many connections
    // one user keeps opening, another (the drive's owner) always gets a slot. A peer who holds
    // as many as anyone already is turned away, as before.
    const auto greediest = std::max_element(held.begin(), held.end(),
                                            [](const auto& a, const auto& b) { return a.second < b.second; });
    if (greediest == held.end() || held[identity] >= greediest->second)
        return false;
    const std::string victim = greediest->first;
    for (Session& session : mSessions) // oldest first
        if (session.identity == victim && pending(session) && evict(session))
            return true;
    return false;
}

bool IscsiTarget::evict(Session& session)
{
    std::lock_guard<std::mutex> lock(mAdmitMutex);
    if (session.loggedIn.load() || session.ended.load())
        return false;
    session.evicted = true;
    // Its thread sees the end of the stream and ends; the descriptor is closed when it is joined.
    ::shutdown(session.socket, SHUT_RDWR);
    return true;
}

bool IscsiTarget::admit(Session& session)
{
    std::lock_guard<std::mutex> lock(mAdmitMutex);
    if (session.evicted.load())
        return false;
    size_t taken = mLoggedIn.load();
    do {
        if (taken >= mSettings.maxConnections)
            return false;
    } while (!mLoggedIn.compare_exchange_weak(taken, taken + 1));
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
    if (!mSettings.anonymous) {
        offer.chapUser = mSettings.chapUser;
        offer.chapSecret = mSettings.chapSecret;
    }

    const int netlink = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_SOCK_DIAG);
    for (;;) {
        pollfd fds[3] = {{mListenFd, POLLIN, 0}, {mStopFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        const int ready = ::poll(fds, wakeFd >= 0 ? 3 : 2, 1000);
        reapFinished();
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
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
        const std::string identity = peerIdentity(netlink, socket);
        if (!takeLoginSlot(identity)) {
            ::close(socket);
            continue;
        }
        const int yes = 1;
        ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        Iscsi::ConnectionContext context;
        context.front = &front;
        context.offer = offer;
        uint16_t tsih = mNextTsih++;
        if (tsih == 0)
            tsih = mNextTsih++;
        context.tsih = tsih;
        context.portal = localPortal(socket);
        context.loginTimeout = mSettings.loginTimeout;
        Session& session = mSessions.emplace_back();
        session.socket = socket;
        session.identity = identity;
        context.admit = [this, &session] { return admit(session); };
        session.thread = std::thread([&session, context, this] {
            {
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
                std::lock_guard<std::mutex> ended(mEndMutex);
                session.done = true;
            }
            mSessionEnded.notify_all();
        });
    }

    if (netlink >= 0)
        ::close(netlink);
    stop(); // every connection watches the same signal
    // Connections still waiting in the backlog are refused rather than left hanging.
    ::close(mListenFd);
    mListenFd = -1;
    for (Session& session : mSessions) {
        joinSession(session);
        ::close(session.socket);
    }
    mSessions.clear();
    return true;
}

} // namespace VarnoEmulator
