#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "emulator/EmulatedDrive.h"

// An emulated Pellix drive served as an iSCSI target (one target, logical unit 0), so that an
// operating system's own SCSI stack can reach the drive: a virtual machine's disk, libiscsi's
// tools, the kernel's initiator.
namespace VarnoEmulator {

struct IscsiTargetSettings {
    // Loopback unless asked otherwise: whoever reaches the port can rewrite the image.
    std::string address = "127.0.0.1";
    uint16_t port = 3260; // 0: any free port (see IscsiTarget::port)
    std::string targetName = "iqn.2024-01.com.varno:pellix";
    std::string targetAlias = "Pellix (emulated)";
    size_t maxConnections = 8;          // logged-in sessions; a login beyond them is refused
    // Connections still logging in. They are shared out among the peers (a local user by uid, a
    // remote peer by address): when all are taken, a newcomer who holds fewer than the peer who
    // holds most takes that peer's oldest; one who holds as many is closed at once.
    size_t maxPendingLogins = 8;
    // A connection that has not logged in by then is dropped, so that a peer that says nothing
    // (or never finishes) cannot keep the slots.
    std::chrono::milliseconds loginTimeout{10000};
    // How long serve() and the destructor wait, after the stop, for a connection's thread
    // before they say so on standard error. Every wait of a connection watches the stop signal,
    // so a connection ends as soon as the command it serves returns from the drive, which
    // serves one command at a time: with the emulator's delays and write rate that is well under
    // a second. Past the deadline the wait goes on all the same: the thread still uses the
    // drive, the target's command front and its socket, which a target that gave up would free
    // under it.
    std::chrono::milliseconds sessionEndDeadline{10000};
    uint32_t maxRecvDataSegmentLength = 262144;
    uint32_t maxBurstLength = 1048576;
    uint32_t firstBurstLength = 65536;
    // Every login must prove with CHAP (MD5) that the initiator knows `chapSecret`, sent as the
    // name `chapUser`: whoever else reaches the port, another local user included, gets no data.
    std::string chapUser = "pellix";
    std::string chapSecret; // at least kMinChapSecret characters
    // No authentication at all, for tests and fuzzing: listen() refuses an empty secret without it.
    bool anonymous = false;
};

// RFC 7143's least length of a CHAP secret (96 bits).
constexpr size_t kMinChapSecret = 12;

// Why the target could not start listening.
struct IscsiListenError {
    enum Code { None = 0, BadAddress, SystemError, NoCredentials };
    Code code = None;
    int sysError = 0;
};

class IscsiTarget {
public:
    IscsiTarget(const spEmulatedDrive& drive, const IscsiTargetSettings& settings);
    ~IscsiTarget();

    IscsiTarget(const IscsiTarget&) = delete;
    IscsiTarget& operator=(const IscsiTarget&) = delete;

    // Binds and listens. False with the reason when the address is not an IPv4 or IPv6 literal,
    // the socket cannot be bound, or the settings have neither a CHAP user and a secret of
    // kMinChapSecret characters nor `anonymous`.
    [[nodiscard]] bool listen(IscsiListenError& error);

    // The port listened on (the one chosen when the settings asked for 0); 0 before listen.
    uint16_t port() const { return mPort; }

    // Accepts and serves connections, each on its own thread, until stop() is called or
    // `wakeFd` (when not -1) becomes readable. Every connection is then ended and its thread
    // joined before it returns, and the listening socket is closed: a target serves once.
    // False when listen() has not succeeded.
    [[nodiscard]] bool serve(int wakeFd = -1);

    // Asks serve() to return. Safe from any thread and from a signal handler.
    void stop();

    // Connections accepted so far (closed ones included).
    uint64_t acceptedConnections() const { return mAccepted.load(); }

private:
    struct Session {
        std::thread thread;
        int socket = -1;
        std::atomic<bool> loggedIn{false}; // holds one of maxConnections
        std::atomic<bool> ended{false};    // the connection is over; its slots are free
        std::atomic<bool> done{false};     // the thread may be joined
        std::atomic<bool> evicted{false};  // its login slot went to another peer; it is ending
        std::string identity;              // who it comes from
    };

    void reapFinished();
    // Joins a session's thread, within sessionEndDeadline or, said on standard error, after it.
    void joinSession(Session& session);
    // Whether a connection holds one of the login slots: still logging in, not ended or evicted.
    bool pending(const Session& session) const;
    // Finds a login slot for a new connection from `identity`, evicting another peer's
    // connection when all are taken and that peer holds more; false when it gets none.
    bool takeLoginSlot(const std::string& identity);
    // Ends a connection still logging in to free its slot; false when it logged in meanwhile.
    bool evict(Session& session);
    // Takes a session slot for a connection whose login succeeded; false when all are taken or
    // the connection was evicted.
    bool admit(Session& session);

    spEmulatedDrive mDrive;
    IscsiTargetSettings mSettings;
    int mListenFd = -1;
    int mStopFd = -1; // an eventfd: readable once stop() was called
    uint16_t mPort = 0;
    std::atomic<uint64_t> mAccepted{0};
    std::atomic<uint16_t> mNextTsih{1};
    std::atomic<size_t> mLoggedIn{0};
    std::list<Session> mSessions; // stable addresses for the threads
    std::mutex mAdmitMutex;        // a login's admission against its eviction
    std::mutex mEndMutex;          // with mSessionEnded: a session's `done` became true
    std::condition_variable mSessionEnded;
};

} // namespace VarnoEmulator
