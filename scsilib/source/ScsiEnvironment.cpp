#include "scsilib/ScsiEnvironment.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace VarnoScsiLib {

ScsiEnvironment::ScsiEnvironment(const spDriveInfo& drive) : mDriveInfo(drive) {}

ScsiEnvironment::~ScsiEnvironment()
{
    // The connection is dropped whatever the close answers, and no caller is left to tell.
    (void)ScsiEnvironment::Close();
}

bool ScsiEnvironment::Open()
{
    if (!Close())
        return false;
    spScsiService service = GetDriveService(mDriveInfo);
    if (!service || !service->IsScsiDriver()) {
        mLastAccessError = ScsiAccessError();
        mLastAccessError.code = ScsiAccessError::NotADrive;
        return false;
    }
    spScsiConnection connection;
    if (!service->OpenConnection(connection) || !connection) {
        mLastAccessError = service->LastAccessError();
        if (mLastAccessError.code == ScsiAccessError::None)
            mLastAccessError.code = ScsiAccessError::Other;
        return false;
    }
    mLastAccessError = ScsiAccessError();
    mConnection = connection;
    if (!RegisterCommands(std::list<unsigned char>())) {
        (void)Close(); // the registration's failure is the one to report; the connection goes either way
        return false;
    }
    return true;
}

bool ScsiEnvironment::Close()
{
    if (!mConnection) {
        mConnection = spScsiConnection();
        return true;
    }
    bool ok = mConnection->Release();
    if (ok)
        ok = mConnection->Close();
    // A connection whose release failed is dropped without the close call; dropping it still
    // gives back what it holds on this platform.
    mConnection = spScsiConnection();
    return ok;
}

bool ScsiEnvironment::Eject()
{
    if (!mDriveInfo)
        return false;
    spScsiRegistry registry = GetPlatformRegistry();
    if (!registry)
        return false;
    for (const spDriveVolume& volume : mDriveInfo->volumes) {
        if (!volume || !volume->mounted)
            continue;
        if (registry->Unmount(volume->name, volume->mountPoint))
            return true;
    }
    return false;
}

void ScsiEnvironment::noteCommandOutcome(const ScsiCommandFailure& failure)
{
    mLastCommandFailure = failure;
    if (spScsiService service = GetDriveService(mDriveInfo))
        service->NoteCommandFailure(failure);
}

bool ScsiEnvironment::MaxTransferLength(uint32_t blockSize, uint64_t& bytes) const
{
    spScsiService service = GetDriveService(mDriveInfo);
    return service && service->MaxTransferLength(blockSize, bytes);
}

bool ScsiEnvironment::SendCommand(_ScsiCommand& command, _ScsiStatus& status)
{
    // A drive that let the last commands in a row run out their whole timeout is taken as not
    // answering: every later command would cost one more timeout, and nothing says it would
    // be the one to be answered.
    if (mSilentInARow >= kSilencesBeforeGivingUp) {
        ScsiCommandFailure failure;
        failure.code = ScsiCommandFailure::NotAnswering;
        noteCommandOutcome(failure);
        return false;
    }
    if (!mConnection && !Open()) {
        // A node that vanished between two commands is a drive pulled out mid-operation.
        if (mLastAccessError.code == ScsiAccessError::NoDevice) {
            ScsiCommandFailure failure;
            failure.code = ScsiCommandFailure::Unplugged;
            failure.sysError = mLastAccessError.sysError;
            noteCommandOutcome(failure);
        }
        return false;
    }

    _ClientCommand record;
    bool executed = false;
    if (BuildClientCommand(command, record)) {
        _ClientResult result;
        FillClientResult(0, nullptr, 0, result);
        executed = mConnection && mConnection->Execute(record, command.data, result);
        if (mConnection) {
            ScsiCommandFailure failure;
            if (executed)
                mSilentInARow = 0;
            if (!executed) {
                failure = mConnection->LastFailure();
                if (failure.code == ScsiCommandFailure::None)
                    failure.code = ScsiCommandFailure::Other;
                // A drive that answered CHECK CONDITION said why; the result carries its sense.
                if (failure.code == ScsiCommandFailure::Other && result.bytes[0] == kStatusCheckCondition)
                    failure.hasSense = DecodeSense(result.bytes + 4, kSenseSize, failure.senseKey, failure.asc,
                                                   failure.ascq);
                mSilentInARow = failure.code == ScsiCommandFailure::NotAnswering ? mSilentInARow + 1 : 0;
            }
            noteCommandOutcome(failure);
        }
        if (executed) {
            status.status = result.bytes[0];
            for (size_t i = 0; i < kSenseSize; ++i)
                status.sense[i] = result.bytes[4 + i];
        }
    }
    if (executed && mHoldConnection)
        return true;
    const bool closed = Close();
    return executed && closed;
}

void ScsiEnvironment::HoldConnection(bool hold)
{
    mHoldConnection = hold;
    // Whatever the system answers, the connection is dropped and nobody is left to tell.
    if (!hold)
        (void)Close();
}

bool ScsiEnvironment::RegisterCommands(const std::list<unsigned char>& opcodes)
{
    if (!mConnection && !Open())
        return false;
    // The key only varies the bytes on the wire from one registration to the next; it is not
    // a secret, so the C library's generator is enough.
    const uint8_t key = uint8_t((::random() & 0x07) | 0x01);
    _ClientOpcodeList record;
    if (!BuildClientOpcodeList(opcodes, key, record))
        return false;
    ApplyRegistrationMask(record);
    return mConnection && mConnection->RegisterOpcodes(record);
}

unsigned ScsiEnvironment::DelayTicks(unsigned long milliseconds)
{
    return unsigned(uint32_t(milliseconds) * 60u / 1000u);
}

void ScsiEnvironment::Delay(unsigned long milliseconds)
{
    const unsigned ticks = DelayTicks(milliseconds);
    if (ticks > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(uint64_t(ticks) * 1000000u / 60u));
}

} // namespace VarnoScsiLib
