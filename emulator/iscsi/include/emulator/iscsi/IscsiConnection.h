#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "emulator/iscsi/IscsiLogin.h"
#include "emulator/iscsi/IscsiPdu.h"
#include "emulator/iscsi/ScsiFront.h"

namespace VarnoEmulator::Iscsi {

// A connected socket and the target's stop signal: every wait also watches `stopFd`, so that a
// stop ends a connection even while the peer says nothing.
class Channel {
public:
    Channel(int socket, int stopFd) : mSocket(socket), mStopFd(stopFd) {}

    enum Result { Ok, Closed, Stopped, TooLong, TimedOut };

    // Every wait from now on ends by `deadline` (TimedOut); none clears it.
    void setDeadline(std::optional<std::chrono::steady_clock::time_point> deadline) { mDeadline = deadline; }

    // Reads one PDU whose AHS and data segment are at most `maxData` bytes each; a longer one is
    // refused before anything is allocated for it (TooLong). Closed on end of stream or error.
    [[nodiscard]] Result readPdu(Pdu& pdu, uint32_t maxData);

    // Sends one PDU. False when the peer is gone or the target stops.
    [[nodiscard]] bool writePdu(const Pdu& pdu);

private:
    [[nodiscard]] Result readExact(uint8_t* buffer, size_t length);
    [[nodiscard]] Result waitFor(short events);

    int mSocket;
    int mStopFd;
    std::optional<std::chrono::steady_clock::time_point> mDeadline;
    std::vector<uint8_t> mWire;
};

// What one connection needs from its target.
struct ConnectionContext {
    ScsiFront* front = nullptr;
    TargetOffer offer;
    uint16_t tsih = 1;  // this session's identifying handle, never 0
    std::string portal; // "address:port" the connection came in on, for SendTargets
    // How long the whole login may take; a peer that has not logged in by then is dropped.
    std::chrono::milliseconds loginTimeout{10000};
    // Asked once the login has succeeded: false when the target has no room for another
    // session (the login is then refused, out of resources). None: always room.
    std::function<bool()> admit;
};

// One connection: login (authenticated when the offer has a CHAP secret, and within the login
// deadline), then the full feature phase, until logout, disconnect, stop or a
// protocol error. Each connection is a session of its own (MaxConnections=1). SCSI commands
// run in the order they arrived; data for a write is asked for with one R2T at a time.
class Connection {
public:
    Connection(int socket, int stopFd, const ConnectionContext& context);

    // Serves the connection; returns when it ends. The socket is left open for the caller.
    void run();

    // The number of commands queued at once that this target allows.
    static constexpr uint32_t kCommandWindow = 32;

private:
    struct Task {
        uint32_t itt = 0;
        uint8_t lun[8] = {};
        uint8_t cdb[16] = {};
        bool read = false;
        bool write = false;
        uint32_t expectedLength = 0;
        std::vector<uint8_t> immediate; // immediate data until the buffer exists
        std::vector<uint8_t> buffer;    // the whole transfer, once the task is at the head
        uint32_t received = 0;          // write data received so far
        std::optional<CdbAnswer> verdict; // answered without execution (refused at arrival)
        bool r2tOutstanding = false;
        uint32_t r2tTag = 0;
        uint32_t r2tOffset = 0;
        uint32_t r2tLength = 0;
        uint32_t r2tReceived = 0;
        uint32_t r2tDataSN = 0; // the next Data-Out of the current R2T
        uint32_t r2tCount = 0;
        bool sequenceBroken = false; // a Data-Out came out of sequence (the verdict says so)
    };

    [[nodiscard]] bool login();
    [[nodiscard]] bool loginExchange();
    [[nodiscard]] bool sendLoginResponse(const Pdu& request, uint8_t flags, uint16_t status, const TextKeys& keys);
    void fullFeaturePhase();

    // Each returns false when the connection must end.
    [[nodiscard]] bool onNopOut(const Pdu& pdu);
    [[nodiscard]] bool onCommand(const Pdu& pdu);
    [[nodiscard]] bool onDataOut(const Pdu& pdu);
    [[nodiscard]] bool onTaskManagement(const Pdu& pdu);
    [[nodiscard]] bool onText(const Pdu& pdu);
    [[nodiscard]] bool onLogout(const Pdu& pdu);
    [[nodiscard]] bool reject(const Pdu& pdu, uint8_t reason);

    [[nodiscard]] bool processQueue();
    [[nodiscard]] bool sendR2T(Task& task);
    // What the status PDU says of the bytes the task did not move: underflow (fewer than
    // the initiator expected) or overflow (the command needed more than it expected).
    struct Residual {
        uint8_t flag = 0; // kUnderflowBit, kOverflowBit or 0
        uint32_t count = 0;
        // Underflow when fewer than the task's expected bytes moved.
        static Residual of(const Task& task, uint32_t moved);
    };

    [[nodiscard]] bool complete(Task& task);
    // A READ(10)/WRITE(10) (or raw pair) whose CDB length differs from the expected length.
    [[nodiscard]] bool completeMismatched(Task& task, uint32_t cdbLength, bool toDevice);
    // Data-In of the first `dataIn` bytes of the buffer (reads), then the status.
    [[nodiscard]] bool finish(Task& task, const CdbAnswer& answer, const Residual& residual, uint32_t dataIn);
    [[nodiscard]] bool sendDataIn(Task& task, const CdbAnswer& answer, const Residual& residual, uint32_t total,
                                  uint32_t& dataInCount);
    [[nodiscard]] bool sendResponse(const Task& task, const CdbAnswer& answer, const Residual& residual,
                                    uint32_t expDataSN);

    // False for a numbered request outside the command window, which is dropped unanswered.
    [[nodiscard]] bool acceptCmdSN(const Pdu& pdu);
    // Fills StatSN (status-bearing PDUs take the next one), ExpCmdSN and MaxCmdSN.
    void stampSequence(Pdu& pdu, bool advancesStatSN);
    uint32_t maxCmdSN() const;

    Channel mChannel;
    ConnectionContext mContext;
    LoginNegotiation mNegotiation;
    SessionParameters mParameters;
    uint32_t mStatSN = 0;
    uint32_t mExpCmdSN = 0;
    uint32_t mNextTag = 1;
    std::deque<Task> mQueue;
    SenseNexus mSense; // this session's path to the drive (one connection a session)
    std::vector<uint8_t> mTextRequest; // a text request that continues over several PDUs
};

} // namespace VarnoEmulator::Iscsi
