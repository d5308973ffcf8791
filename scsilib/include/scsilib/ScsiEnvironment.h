#pragma once

#include <list>

#include "scsilib/DriveInfo.h"
#include "scsilib/ScsiRecords.h"

namespace VarnoScsiLib {

// The base of every command set: one drive, and a connection to it that lives for one command.
// Every command opens the connection, registers the command set's opcodes, executes and closes
// again, so the extension sees the opcode list before each command. An operation of many
// commands (an update) may hold the connection instead: it is then opened and registered once
// and stays open from command to command until the hold ends, a command fails or Close().
class ScsiEnvironment {
public:
    explicit ScsiEnvironment(const spDriveInfo& drive);
    virtual ~ScsiEnvironment();

    ScsiEnvironment(const ScsiEnvironment&) = delete;
    ScsiEnvironment& operator=(const ScsiEnvironment&) = delete;

    // Opens the connection and registers the opcodes. False when the drive is not one of the
    // extension's, the connection does not open (LastAccessError says why) or registration
    // fails; the transport is then closed.
    [[nodiscard]] virtual bool Open();

    // Releases and closes an open connection. True when closed already, or when both calls
    // succeed; the connection is dropped either way.
    [[nodiscard]] virtual bool Close();

    // Unmounts the first mounted volume of the drive that can be unmounted. False when none.
    [[nodiscard]] virtual bool Eject();

    // Keeps the connection open after each command that succeeds (true), or goes back to one
    // connection per command (false, which also closes a connection left open). A failed
    // command still closes it, so the next command opens and registers afresh.
    void HoldConnection(bool hold);
    bool HoldsConnection() const { return mHoldConnection; }

    // Executes one command, opening the connection first when needed and closing it after
    // (unless the connection is held). After kSilencesBeforeGivingUp commands in a row that the
    // drive did not answer in time, no command is sent any more: each fails at once as not
    // answering, so that a drive that fell silent costs an operation at most that many
    // timeouts, however many commands it still had to send (its close included).
    // A command whose buffer and length disagree, or whose CDB is longer than 16 bytes, is not
    // sent (the connection is still closed). `status` is filled only when the execute call
    // succeeds. True when sent, executed and closed.
    [[nodiscard]] virtual bool SendCommand(_ScsiCommand& command, _ScsiStatus& status);

    // Sends `opcodes` as this connection's allowed set, opening the connection first when
    // needed. Command sets prepend their own opcodes and pass the list down.
    [[nodiscard]] virtual bool RegisterCommands(const std::list<unsigned char>& opcodes);

    // Waits in ticks of 1/60 s: milliseconds * 60 / 1000 of them, truncated.
    void Delay(unsigned long milliseconds);
    static unsigned DelayTicks(unsigned long milliseconds);

    // Why the last Open failed (code None after a successful one).
    const ScsiAccessError& LastAccessError() const { return mLastAccessError; }

    // Why the last command sent failed: what its connection could tell, or Unplugged when the
    // drive's node was gone before it (code None after a success). The drive's service keeps
    // the same verdict for the other users of the drive record.
    const ScsiCommandFailure& LastCommandFailure() const { return mLastCommandFailure; }

    // The longest transfer one command may carry to this drive (see
    // ScsiService::MaxTransferLength); false when the path does not say.
    [[nodiscard]] bool MaxTransferLength(uint32_t blockSize, uint64_t& bytes) const;

    const spDriveInfo& GetDriveInfo() const { return mDriveInfo; }
    bool IsConnected() const { return bool(mConnection); }

protected:
    spDriveInfo mDriveInfo;
    spScsiConnection mConnection;
    ScsiAccessError mLastAccessError;
    ScsiCommandFailure mLastCommandFailure;

    static constexpr unsigned kSilencesBeforeGivingUp = 2;

private:
    bool mHoldConnection = false;
    unsigned mSilentInARow = 0; // commands in a row that ran out their timeout

    void noteCommandOutcome(const ScsiCommandFailure& failure);
};

} // namespace VarnoScsiLib
