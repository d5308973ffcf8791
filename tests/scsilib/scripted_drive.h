#pragma once

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "scsilib/DriveInfo.h"
#include "scsilib/ScsiConstants.h"
#include "scsilib/ScsiPlatform.h"
#include "scsilib/ScsiRecords.h"

// A drive of the extension whose connection records every call and answers commands through a
// test's function, so tests see exactly what the transport hands to the platform.
struct ScriptedDrive {
    enum Kind { Open, Register, Release, Execute, Close };
    // Stays an aggregate, so a call can be made from its kind alone; fields that do not belong to
    // that kind keep their defaults.
    struct Call {
        Kind kind;
        VarnoScsiLib::_ClientOpcodeList opcodes{}; // Register: the record as received
        VarnoScsiLib::_ClientCommand command{};    // Execute: the record as received
        const void* data = nullptr;                // Execute: the buffer beside it
    };

    // Answers one executed command: fills `status` and the bytes moved; returns the verdict of
    // the execute call. The default answers GOOD with the whole length moved.
    std::function<bool(const VarnoScsiLib::ClientCommandFields&, uint8_t* data, uint8_t& status,
                       uint8_t* sense)>
        respond;

    bool refuseOpen = false;
    bool failRegister = false;
    bool failRelease = false;
    bool failClose = false;
    bool isDriver = true;
    // The path's limit for one command, in bytes, as the platform reports it; 0: not known.
    uint64_t pathLimit = 0;
    // When not 0, the system refuses every command with this errno before it reaches the drive
    // (SG_IO's answer to a node opened without write access, say).
    int refuseCommandsWith = 0;
    // The node that stands for the drive (its lock path); empty: none.
    std::string node;

    // Shared by all connections to this drive, in the order of the calls; tests clear it to look
    // at one phase.
    std::vector<Call> calls;

    size_t count(Kind kind) const
    {
        size_t n = 0;
        for (const Call& call : calls)
            n += call.kind == kind;
        return n;
    }
    std::vector<Kind> kinds() const
    {
        std::vector<Kind> out;
        for (const Call& call : calls)
            out.push_back(call.kind);
        return out;
    }
    // The opcodes executed, in order.
    std::vector<uint8_t> executedOpcodes() const
    {
        std::vector<uint8_t> out;
        for (const Call& call : calls)
            if (call.kind == Execute)
                out.push_back(call.command.bytes[0]);
        return out;
    }
    // Returns null when nothing was executed. The pointer leads into `calls`, so the next logged
    // call or a clear may invalidate it.
    const Call* lastExecute() const
    {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->kind == Execute)
                return &*it;
        return nullptr;
    }
};

class ScriptedConnection : public VarnoScsiLib::ScsiConnection {
public:
    explicit ScriptedConnection(ScriptedDrive& drive) : mDrive(drive) {}

    bool RegisterOpcodes(const VarnoScsiLib::_ClientOpcodeList& record) override
    {
        ScriptedDrive::Call call{ScriptedDrive::Register};
        call.opcodes = record;
        mDrive.calls.push_back(call);
        return !mDrive.failRegister && VarnoScsiLib::DecodeOpcodeSet(record, mAllowed);
    }
    bool Release() override
    {
        mDrive.calls.push_back({ScriptedDrive::Release});
        return !mDrive.failRelease;
    }
    bool Execute(const VarnoScsiLib::_ClientCommand& command, void* data,
                 VarnoScsiLib::_ClientResult& result) override
    {
        ScriptedDrive::Call call{ScriptedDrive::Execute};
        call.command = command;
        call.data = data;
        mDrive.calls.push_back(call);
        if (mDrive.refuseCommandsWith != 0) {
            mFailure.code = VarnoScsiLib::ScsiCommandFailure::Rejected;
            mFailure.sysError = mDrive.refuseCommandsWith;
            return false;
        }
        VarnoScsiLib::ClientCommandFields fields;
        if (!VarnoScsiLib::AcceptClientCommand(command, data, mAllowed, fields))
            return false;
        uint8_t status = 0;
        uint8_t sense[VarnoScsiLib::kSenseSize] = {};
        const bool ok = mDrive.respond
                            ? mDrive.respond(fields, static_cast<uint8_t*>(data), status, sense)
                            : true;
        VarnoScsiLib::FillClientResult(status, sense, sizeof sense, result);
        return ok;
    }
    bool Close() override
    {
        mDrive.calls.push_back({ScriptedDrive::Close});
        return !mDrive.failClose;
    }
    VarnoScsiLib::ScsiCommandFailure LastFailure() const override { return mFailure; }

private:
    ScriptedDrive& mDrive;
    VarnoScsiLib::OpcodeSet mAllowed;
    VarnoScsiLib::ScsiCommandFailure mFailure;
};

class ScriptedService : public VarnoScsiLib::ScsiService {
public:
    explicit ScriptedService(ScriptedDrive& drive) : mDrive(drive) {}

    bool IsScsiDriver() const override { return mDrive.isDriver; }
    bool OpenConnection(VarnoScsiLib::spScsiConnection& connection) override
    {
        mError = VarnoScsiLib::ScsiAccessError();
        if (mDrive.refuseOpen) {
            mError.code = VarnoScsiLib::ScsiAccessError::PermissionDenied;
            return false;
        }
        mDrive.calls.push_back({ScriptedDrive::Open});
        connection = VarnoScsiLib::spScsiConnection(new ScriptedConnection(mDrive));
        return true;
    }
    VarnoScsiLib::ScsiAccessError LastAccessError() const override { return mError; }
    bool WholeDiskName(std::string& name) const override
    {
        name = "sdz";
        return true;
    }
    bool LockPath(std::string& path) const override
    {
        path = mDrive.node;
        return !path.empty();
    }
    bool UsbSerialNumber(std::string&) const override { return false; }
    bool Guid(long long&) const override { return false; }
    bool Partitions(std::vector<VarnoScsiLib::spScsiService>& partitions) const override
    {
        partitions.clear();
        return true;
    }
    bool PartitionName(std::string&) const override { return false; }
    bool MaxTransferLength(uint32_t, uint64_t& bytes) override
    {
        if (mDrive.pathLimit == 0)
            return false;
        bytes = mDrive.pathLimit;
        return true;
    }

private:
    ScriptedDrive& mDrive;
    VarnoScsiLib::ScsiAccessError mError;
};

// A drive record whose entry leads to `drive`.
inline VarnoScsiLib::spDriveInfo makeScriptedDriveInfo(ScriptedDrive& drive)
{
    // The record and its service are held by smart pointers, while `drive` is merely referenced
    // and must live longer than the result.
    return VarnoScsiLib::spDriveInfo(new VarnoScsiLib::DriveInfo(new VarnoScsiLib::DriveEntryLinux(
        "sdz", VarnoScsiLib::spScsiService(new ScriptedService(drive)))));
}

// A small disk in memory for the scripted drive: standard and raw capacity, READ(10),
// WRITE(10), the vendor read and write in raw mode, raw mode switching and volume info.
struct MemoryDisk {
    // A standardBlocks of 0 lets the standard commands see the whole image.
    explicit MemoryDisk(uint32_t blocks, uint32_t standardBlocks = 0)
        : image(size_t(blocks) * 512), standard(standardBlocks ? standardBlocks : blocks)
    {
        // i * 13 repeats every 256 bytes, so by itself it would make all blocks alike. Adding the
        // block number tells them apart: block 0 starts with 0, block 1 with 1, block 9 with 9.
        for (size_t i = 0; i < image.size(); ++i)
            image[i] = uint8_t(i * 13 + i / 512);
    }

    std::vector<uint8_t> image;
    uint32_t standard; // blocks the standard commands see (from block 0)
    bool raw = false;
    bool refuseRaw = false;
    uint8_t state = 0;

    // Plugs the disk into `drive`.
    void attach(ScriptedDrive& drive)
    {
        // Captures this disk by address, so it must neither move nor go away while the drive can
        // still be asked.
        drive.respond = [this](const VarnoScsiLib::ClientCommandFields& f, uint8_t* data,
                               uint8_t& status, uint8_t*) { return answer(f, data, status); };
    }

    bool answer(const VarnoScsiLib::ClientCommandFields& f, uint8_t* data, uint8_t& status)
    {
        using namespace VarnoScsiLib;
        // The vendor commands reach the whole image, the standard ones just its first part.
        const uint32_t blocks = (f.cdb[0] == Opcode::CapacityV || f.cdb[0] == Opcode::ReadV ||
                                 f.cdb[0] == Opcode::WriteV)
                                    ? uint32_t(image.size() / 512)
                                    : standard;
        const bool rawCommand = f.cdb[0] == Opcode::CapacityV || f.cdb[0] == Opcode::ReadV ||
                                f.cdb[0] == Opcode::WriteV;
        // Until raw mode is on, the vendor capacity, read and write are refused with CHECK
        // CONDITION.
        if (rawCommand && !raw) {
            status = kStatusCheckCondition;
            return false;
        }
        switch (f.cdb[0]) {
        case Opcode::ReadCapacity10:
        case Opcode::CapacityV:
            // The answer gives the last block address, not the count: 16 blocks are reported as
            // 15. Block size follows, both big-endian.
            VarnoSDK::storeBE32(data, blocks - 1);
            VarnoSDK::storeBE32(data + 4, 512);
            return true;
        case Opcode::Read10:
        case Opcode::ReadV:
        case Opcode::Write10:
        case Opcode::WriteV: {
            const uint32_t lba = VarnoSDK::loadBE32(f.cdb + 2), count = VarnoSDK::loadBE16(f.cdb + 7);
            // The sum is made in 64 bits, so a start near the 32-bit limit cannot wrap round and
            // pass. On 10 blocks, start 9 with count 1 fits, with count 2 it does not. The data
            // length must match the count exactly.
            if (uint64_t(lba) + count > blocks || uint64_t(count) * 512 != f.length) {
                status = kStatusCheckCondition;
                return false;
            }
            uint8_t* at = image.data() + size_t(lba) * 512;
            // The record's direction decides which way the bytes go, not the opcode.
            if (f.direction == kDirectionToDevice)
                std::memcpy(at, data, f.length);
            else
                std::memcpy(data, at, f.length);
            return true;
        }
        case Opcode::EnableRaw:
            // refuseRaw blocks switching on; switching off still works.
            if ((f.cdb[1] & kEnableRawOnBit) && refuseRaw) {
                status = kStatusCheckCondition;
                return false;
            }
            raw = (f.cdb[1] & kEnableRawOnBit) != 0;
            return true;
        case Opcode::QueryVolumeInfo:
            data[0] = 1;
            // The lowest bit reports raw mode; `state` supplies the other bits.
            data[1] = uint8_t(state | (raw ? 1 : 0));
            return true;
        default:
            // Other opcodes succeed with status GOOD and leave the data untouched.
            return true;
        }
    }
};
