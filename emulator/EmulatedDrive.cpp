#include "emulator/EmulatedDrive.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "fs/PartitionManager.h"
#include "sdk/md5.h"
#include "scsilib/ScsiConstants.h"
#include "scsilib/ScsiVarnoVendor.h"
#include "emulator/Sense.h"

namespace VarnoEmulator {

using namespace VarnoScsiLib;

namespace {

constexpr uint32_t kInquiryLength = 96;
// READ(10) / WRITE(10) byte 1, bits 7-5: RDPROTECT / WRPROTECT.
constexpr uint8_t kProtectField = 0xE0;

bool isTransferOpcode(uint8_t opcode)
{
    return opcode == Opcode::Read10 || opcode == Opcode::Write10 || opcode == Opcode::ReadV ||
           opcode == Opcode::WriteV;
}

// The shortest CDB that carries every field the firmware reads for `opcode`.
size_t cdbLengthOf(uint8_t opcode)
{
    switch (opcode) {
    case Opcode::ReadCapacity10:
    case Opcode::Read10:
    case Opcode::Write10:
    case Opcode::CapacityV:
    case Opcode::ReadV:
    case Opcode::WriteV:
        return 10;
    // Unknown opcodes land here too, so that a six-byte one gets as far as execute and is answered
    // with invalid opcode, not invalid field.
    default:
        return 6;
    }
}

} // namespace

std::string EmulatedDrive::serialFor(const std::string& imagePath)
{
    // The canonical path: "./a.img", "a.img" and a link to it are one image. A path that does
    // not resolve (yet) is taken as written.
    std::string identity = imagePath;
    if (char* resolved = ::realpath(imagePath.c_str(), nullptr)) {
        identity = resolved;
        std::free(resolved);
    }
    std::string hex;
    VarnoSDK::md5_sum(identity, hex);
    // Six fixed characters and 14 hash digits make 20, just what the serial field of the inquiry
    // answer holds.
    std::string serial = "PLXEMU" + hex.substr(0, 14);
    std::transform(serial.begin(), serial.end(), serial.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return serial;
}

EmulatedDrive::EmulatedDrive(const std::string& imagePath, const std::string& serialNumber)
    : mImagePath(imagePath),
      mSerialNumber(serialNumber),
      mRawBlocks(0),
      mRawMode(false),
      mCartridge(1),
      mState(0),
      mUnplugged(false),
      mSilent(false),
      mPlanCommands(0),
      mHostNexus(new SenseNexus)
{
}

EmulatedDrive::~EmulatedDrive()
{
    if (mImage)
        mImage->closeDevice();
}

// On failure sysError carries an errno value: open's own, EINVAL for anything but a regular file
// of at least one block, or the file device's error, with EIO where it names none. mImage is set
// after the last check, so a failed first attach leaves a drive that refuses connections and
// commands.
bool EmulatedDrive::attach(int& sysError)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Checked here first so that a missing or read-only image gets its reason back instead of
    // the file device's own report.
    const int fd = ::open(mImagePath.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        sysError = errno;
        return false;
    }
    struct stat st;
    const bool usable = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= kBlockSize;
    ::close(fd);
    if (!usable) {
        sysError = EINVAL;
        return false;
    }
    VarnoSDK::SmartPtr<VarnoIODevice::FileIODevice> image(
        new VarnoIODevice::FileIODevice(mImagePath, kBlockSize));
    if (!image->openDevice()) {
        sysError = image->lastError() != 0 ? image->lastError() : EIO;
        return false;
    }
    mImage = image;
    // A partial last block is not part of the disk.
    mRawBlocks = uint64_t(st.st_size) / kBlockSize;
    sysError = 0;
    return true;
}

// Decides as well as counts: an unplugged drive or one without an image says no, and the attempt
// is counted as refused.
bool EmulatedDrive::noteConnectionOpened()
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mUnplugged || !mImage) {
        ++mCounters.connectionsRefused;
        return false;
    }
    ++mCounters.connectionsOpened;
    return true;
}

void EmulatedDrive::noteConnectionClosed()
{
    std::lock_guard<std::mutex> lock(mMutex);
    ++mCounters.connectionsClosed;
}

void EmulatedDrive::noteRegistration()
{
    std::lock_guard<std::mutex> lock(mMutex);
    ++mCounters.registrations;
}

void EmulatedDrive::noteRelease()
{
    std::lock_guard<std::mutex> lock(mMutex);
    ++mCounters.releases;
}

void EmulatedDrive::noteRefusedCommand()
{
    std::lock_guard<std::mutex> lock(mMutex);
    ++mCounters.refusedCommands;
}

// Starts a new plan with its command counts at zero, so occurrences are counted from here; the
// statistics in mCounters run on. A drive that is already unplugged or silent stays so until
// replug.
void EmulatedDrive::setFaultPlan(const FaultPlan& plan)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mPlan = plan;
    mPlanCommands = 0;
    mPlanOpcodeCommands.clear();
    mPlanWrites = 0;
    // executeCdb compares these limits after a command has run, which would let one command
    // through; a limit of 0 has to take effect now.
    if (mPlan.unplugAfter && *mPlan.unplugAfter == 0)
        mUnplugged = true;
    if (mPlan.stopAnsweringAfter && *mPlan.stopAnsweringAfter == 0)
        mSilent = true;
}

FaultPlan EmulatedDrive::faultPlan() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mPlan;
}

DriveCounters EmulatedDrive::counters() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mCounters;
}

void EmulatedDrive::resetCounters()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mCounters = DriveCounters();
}

bool EmulatedDrive::isUnplugged() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mUnplugged;
}

bool EmulatedDrive::isSilent() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mSilent;
}

// Brings the drive back as after a new plug-in: it answers again and raw mode is off, while
// cartridge and volume state are kept.
void EmulatedDrive::replug()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mUnplugged = false;
    mSilent = false;
    mRawMode = false;
    // mPlanCommands is not reset, so a limit left in place would be reached again by the next
    // command. The opcode triggers can stay: they need an exact count, and one that has fired does
    // not match again.
    mPlan.unplugAfter.reset();
    mPlan.stopAnsweringAfter.reset();
}

void EmulatedDrive::unplug()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mUnplugged = true;
}

bool EmulatedDrive::rawMode() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mRawMode;
}

uint8_t EmulatedDrive::cartridge() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mCartridge;
}

uint8_t EmulatedDrive::volumeState() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return uint8_t(mState | (mRawMode ? kVolumeStateRaw : 0));
}

uint64_t EmulatedDrive::rawBlocks() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mRawBlocks;
}

bool EmulatedDrive::dataPartition(uint64_t& firstBlock, uint64_t& nbBlocks)
{
    std::lock_guard<std::mutex> lock(mMutex);
    Window window;
    if (!findDataPartition(window))
        return false;
    firstBlock = window.first;
    nbBlocks = window.blocks;
    return true;
}

bool EmulatedDrive::partitionCount(size_t& count)
{
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<Window> partitions;
    if (!readPartitions(partitions))
        return false;
    count = partitions.size();
    return true;
}

// False means no image or no readable table; a readable table without entries gives true and an
// empty list.
bool EmulatedDrive::readPartitions(std::vector<Window>& partitions)
{
    partitions.clear();
    if (!mImage)
        return false;
    VarnoFS::PartitionManager manager(GetImpl(mImage));
    if (!manager.readPartitionTable())
        return false;
    for (const VarnoFS::PartitionType* partition : manager.getPartitionList()) {
        if (!partition)
            continue;
        Window window;
        window.first = partition->getStartBlock();
        window.blocks = partition->getNbBlocks();
        partitions.push_back(window);
    }
    return true;
}

// Finds what plain reads and writes see as the disk: the partition with the highest start block,
// cut to the end of the image. With partitions at 2048 and 10240, the latter 50000 blocks long,
// and an image of 40000 blocks, the window starts at 10240 and has 29760 blocks. The result is
// cached in mDataPartition until a WriteV drops it; failures are not cached.
bool EmulatedDrive::findDataPartition(Window& window)
{
    if (!mDataPartition) {
        std::vector<Window> partitions;
        if (!readPartitions(partitions) || partitions.empty())
            return false;
        Window last = partitions.front();
        for (const Window& partition : partitions)
            if (partition.first > last.first)
                last = partition;
        if (last.first >= mRawBlocks)
            return false;
        last.blocks = std::min<uint64_t>(last.blocks, mRawBlocks - last.first);
        mDataPartition = last;
    }
    window = *mDataPartition;
    return true;
}

// The counts include the current command, so the first one is number 1 and 0 can mean that the
// fault is off. The match is exact: one command fails and a retry goes through.
bool EmulatedDrive::injectedFailure(uint8_t opcode)
{
    const bool nth = mPlan.failCommand != 0 && mPlanCommands == mPlan.failCommand;
    const bool nthOfOpcode = mPlan.failOpcodeOccurrence != 0 && opcode == mPlan.failOpcode &&
                             mPlanOpcodeCommands[opcode] == mPlan.failOpcodeOccurrence;
    return nth || nthOfOpcode;
}

// Holds the calling thread until the emulated bus and medium would have taken the bytes. The lock
// is given up during the sleep and held again on return, so the drive's state may have changed
// meanwhile and the answer must be settled before the call. At a bandwidth of 1000000 bytes per
// second, 65536 bytes book 65.536 ms.
void EmulatedDrive::paceBus(uint32_t bytes, bool written, std::chrono::steady_clock::time_point arrival,
                            std::unique_lock<std::mutex>& lock)
{
    if (bytes == 0 || (mPlan.bandwidth == 0 && (!written || mPlan.writeRate == 0)))
        return;
    // Time is booked while the lock is held, so that commands from several threads queue up
    // behind each other as on one bus. The host was ready when the command arrived, less what
    // this emulator overslept after the previous command: a real bus does not wait for the
    // emulator's timer, but it does wait for every moment the host spends between commands.
    const auto now = arrival - mSleepOvershoot;
    mSleepOvershoot = std::chrono::nanoseconds(0);
    auto until = now;
    if (mPlan.bandwidth != 0) {
        // The transfer itself: the command ends when its bytes have crossed the bus, reads and
        // writes alike on one budget, as on a USB 2.0 bus. A host that comes back later than
        // the bus was free leaves it idle for that time.
        const auto cost = std::chrono::nanoseconds(uint64_t(bytes) * 1000000000ull / mPlan.bandwidth);
        // Starts at the later of host ready and bus free. With the bus booked until 30 ms and a
        // cost of 5 ms, a command from 10 ms ends at 35 ms, one from 40 ms at 45 ms.
        mBusFreeAt = std::max(now, mBusFreeAt) + cost;
        mCounters.busTime += cost;
        until = mBusFreeAt;
    }
    if (written && mPlan.writeRate != 0) {
        // The medium behind the drive's write cache: a write is taken in as soon as the cache
        // has room for it and is written out while the host goes on, so a host that is late
        // for a moment does not leave the medium idle. The medium's time is booked from when
        // it is free, never from when this thread wakes up.
        const auto perByte = [this](uint64_t n) { return std::chrono::nanoseconds(n * 1000000000ull / mPlan.writeRate); };
        mMediumFreeAt = std::max(now, mMediumFreeAt) + perByte(bytes);
        // The host waits until the backlog has shrunk to the cache's size; while the backlog is
        // smaller than that, this time lies in the past and the medium adds no wait.
        until = std::max(until, mMediumFreeAt - perByte(kWriteCacheSize));
    }
    lock.unlock();
    // The kernel's default timer slack (50 us) would add to every command's sleep.
    static thread_local const bool preciseTimers = ::prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0) == 0;
    (void)preciseTimers;
    std::this_thread::sleep_until(until);
    const auto woke = std::chrono::steady_clock::now();
    lock.lock();
    // Clamped at zero and taken off the next command's start, so that late wake-ups do not add up
    // over a long run.
    mSleepOvershoot = std::max(std::chrono::steady_clock::duration(0), woke - until);
}

CdbAnswer EmulatedDrive::executeCdb(const uint8_t* cdb, size_t cdbLength, DataDirection direction,
                                    uint8_t* data, uint32_t length)
{
    // The host's path is the drive's own state: it is touched under the drive's lock only.
    return executeCdb(cdb, cdbLength, direction, data, length, *mHostNexus);
}

CdbAnswer EmulatedDrive::executeCdb(const uint8_t* cdb, size_t cdbLength, DataDirection direction,
                                    uint8_t* data, uint32_t length, SenseNexus& nexus)
{
    std::unique_lock<std::mutex> lock(mMutex, std::defer_lock);
    if (cdb != nullptr && cdbLength >= 6 && cdb[0] == kOpcodeRequestSense) {
        lock.lock();
        if (mSilent) {
            ++mCounters.unansweredCommands;
            CdbAnswer silence;
            silence.answered = false;
            return silence;
        }
        if ((length != 0 && data == nullptr) || (direction == DataDirection::None) != (length == 0)) {
            const CdbAnswer refused = checkCondition(kSenseIllegalRequest, kAscInvalidField);
            nexus.note(refused);
            return refused;
        }
        // Nothing kept: the drive's state is the answer, as its next command would meet it.
        const bool gone = mUnplugged || !mImage;
        return nexus.requestSense(cdb, direction, data, length,
                                  gone ? checkCondition(kSenseNotReady, kAscMediumNotPresent) : CdbAnswer());
    }
    const CdbAnswer answer = executeLocked(cdb, cdbLength, direction, data, length, lock);
    nexus.note(answer);
    return answer;
}

CdbAnswer EmulatedDrive::executeLocked(const uint8_t* cdb, size_t cdbLength, DataDirection direction,
                                       uint8_t* data, uint32_t length, std::unique_lock<std::mutex>& lock)
{
    // A slow disk holds each command before it answers; the drive's state stays reachable
    // meanwhile, as a bus is free while a disk thinks.
    lock.lock();
    if (const uint64_t delay = mPlan.delayMs) {
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        lock.lock();
    }
    const auto arrival = std::chrono::steady_clock::now();
    if (mUnplugged || !mImage)
        return checkCondition(kSenseNotReady, kAscMediumNotPresent);
    if (mSilent) {
        ++mCounters.unansweredCommands;
        CdbAnswer silence;
        silence.answered = false;
        return silence;
    }
    if (cdb == nullptr || cdbLength == 0 || (length != 0 && data == nullptr) ||
        (direction == DataDirection::None) != (length == 0))
        return checkCondition(kSenseIllegalRequest, kAscInvalidField);

    const uint8_t opcode = cdb[0];
    ++mCounters.commands;
    ++mCounters.commandsByOpcode[opcode];
    ++mPlanCommands;
    ++mPlanOpcodeCommands[opcode];
    mCounters.longestTransfer = std::max(mCounters.longestTransfer, length);
    // Pulled out, or fallen silent, as this command arrives: it never executes.
    if (mPlan.unplugOpcodeOccurrence != 0 && opcode == mPlan.unplugOpcode &&
        mPlanOpcodeCommands[opcode] == mPlan.unplugOpcodeOccurrence) {
        mUnplugged = true;
        return checkCondition(kSenseNotReady, kAscMediumNotPresent);
    }
    if (mPlan.silentOpcodeOccurrence != 0 && opcode == mPlan.silentOpcode &&
        mPlanOpcodeCommands[opcode] == mPlan.silentOpcodeOccurrence) {
        mSilent = true;
        ++mCounters.unansweredCommands;
        CdbAnswer silence;
        silence.answered = false;
        return silence;
    }

    CdbAnswer answer;
    if (injectedFailure(opcode)) {
        answer = checkCondition(mPlan.failSenseKey, mPlan.failAsc, mPlan.failAscq);
    } else {
        answer = execute(cdb, cdbLength, direction, data, length);
        if (mPlan.shortAnswers && !isTransferOpcode(opcode))
            answer.transferred /= 2;
    }
    if (mPlan.unplugAfter && mPlanCommands >= *mPlan.unplugAfter)
        mUnplugged = true;
    if (mPlan.stopAnsweringAfter && mPlanCommands >= *mPlan.stopAnsweringAfter)
        mSilent = true;
    paceBus(answer.transferred, direction == DataDirection::ToDevice, arrival, lock);
    return answer;
}

CdbAnswer EmulatedDrive::execute(const uint8_t* cdb, size_t cdbLength, DataDirection direction,
                                 uint8_t* data, uint32_t length)
{
    const uint8_t opcode = cdb[0];
    if (cdbLength < cdbLengthOf(opcode))
        return checkCondition(kSenseIllegalRequest, kAscInvalidField);

    switch (opcode) {
    case Opcode::Inquiry:
        return inquiry(cdb, direction, data, length);

    case Opcode::StartStopUnit:
    case Opcode::PreventAllowMediumRemoval:
        return CdbAnswer();

    case Opcode::ReadCapacity10:
    case Opcode::Read10:
    case Opcode::Write10: {
        Window window;
        if (!findDataPartition(window))
            return checkCondition(kSenseMediumError, kAscMediumFormatCorrupted);
        if (opcode == Opcode::ReadCapacity10)
            return capacity(window, direction, data, length);
        // RDPROTECT / WRPROTECT ask for protection information, which this disk does not keep
        // (its standard INQUIRY says so: no PROTECT bit). DPO and FUA are hints it honours as
        // given: it has no cache to bypass, and every write is on the image before GOOD.
        if ((cdb[1] & kProtectField) != 0)
            return checkCondition(kSenseIllegalRequest, kAscInvalidField);
        return transfer(window, opcode == Opcode::Write10, cdb, direction, data, length);
    }

    case Opcode::QueryVolumeInfo: {
        if (direction != DataDirection::FromDevice)
            return checkCondition(kSenseIllegalRequest, kAscInvalidField);
        const uint8_t info[2] = {mCartridge, uint8_t(mState | (mRawMode ? kVolumeStateRaw : 0))};
        return answerWith(info, sizeof info, sizeof info, data, length);
    }

    case Opcode::EnableRaw: {
        const uint8_t bits = cdb[1];
        if (!CheckGuardedCdb(cdb) || (bits & ~kEnableRawOnBit) != kEnableRawBits)
            return checkCondition(kSenseIllegalRequest, kAscInvalidField);
        const bool enable = (bits & kEnableRawOnBit) != 0;
        if (enable && mPlan.refuseRawMode)
            return checkCondition(kSenseIllegalRequest, kAscInvalidField);
        mRawMode = enable;
        return CdbAnswer();
    }

    case Opcode::SwapCartridge: {
        const uint8_t bits = cdb[1];
        if (!CheckGuardedCdb(cdb) || (bits & kSwapCartridgeBits) != kSwapCartridgeBits ||
            (bits & 0xF0) != 0)
            return checkCondition(kSenseIllegalRequest, kAscInvalidField);
        mCartridge = (bits & kSwapNotFirstBit) ? 2 : 1;
        mState = (bits & kSwapSecondBit) ? 0 : kVolumeStateNotSecond;
        return CdbAnswer();
    }

    case Opcode::CapacityV:
    case Opcode::ReadV:
    case Opcode::WriteV: {
        if (!mRawMode)
            return checkCondition(kSenseIllegalRequest, kAscSequenceError);
        Window whole;
        whole.blocks = mRawBlocks;
        if (opcode == Opcode::CapacityV)
            return capacity(whole, direction, data, length);
        if (opcode == Opcode::WriteV)
            mDataPartition.reset(); // the partition table may change under it
        return transfer(whole, opcode == Opcode::WriteV, cdb, direction, data, length);
    }

    default:
        return checkCondition(kSenseIllegalRequest, kAscInvalidOpcode);
    }
}

// Answers with the standard inquiry data; a request with the low bit of byte 1 set, which asks for
// a vital product data page, is refused.
CdbAnswer EmulatedDrive::inquiry(const uint8_t* cdb, DataDirection direction, uint8_t* data,
                                 uint32_t length)
{
    if ((cdb[1] & 0x01) != 0 || (length != 0 && direction != DataDirection::FromDevice))
        return checkCondition(kSenseIllegalRequest, kAscInvalidField);
    uint8_t answer[kInquiryLength] = {};
    answer[0] = 0x00; // direct-access block device
    answer[1] = 0x00; // not removable
    answer[2] = 0x05;
    answer[3] = 0x02;
    answer[4] = kInquiryLength - 5;
    std::memcpy(answer + 8, kPellixVendor, 8);
    std::memcpy(answer + 16, kPellixProduct, 16);
    std::memcpy(answer + 32, "0100", 4);
    // A shorter serial is padded with spaces and a longer one cut at 20 bytes, so the field ends
    // before byte 56.
    const size_t serial = std::min<size_t>(mSerialNumber.size(), 20);
    std::memset(answer + 36, ' ', 20);
    std::memcpy(answer + 36, mSerialNumber.data(), serial);
    return answerWith(answer, kInquiryLength, uint32_t(cdb[3]) << 8 | cdb[4], data, length);
}

// Gives the number of the last block, not the count: a window of 2048 blocks answers 2047. An
// empty window is refused, as 0 - 1 would wrap around to a huge disk.
CdbAnswer EmulatedDrive::capacity(const Window& window, DataDirection direction, uint8_t* data,
                                  uint32_t length)
{
    if (direction != DataDirection::FromDevice || length < 8 || window.blocks == 0)
        return checkCondition(kSenseIllegalRequest, kAscInvalidField);
    const uint64_t last = window.blocks - 1;
    // The answer has 32 bits for this number; a larger one is reported as 0xFFFFFFFF.
    VarnoSDK::storeBE32(data, last > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(last));
    VarnoSDK::storeBE32(data + 4, kBlockSize);
    CdbAnswer answer;
    answer.transferred = 8;
    return answer;
}

CdbAnswer EmulatedDrive::transfer(const Window& window, bool write, const uint8_t* cdb,
                                  DataDirection direction, uint8_t* data, uint32_t length)
{
    const uint64_t lba = VarnoSDK::loadBE32(cdb + 2);
    const uint32_t count = VarnoSDK::loadBE16(cdb + 7);
    // The sum is taken in 64 bits, so an address near 0xFFFFFFFF plus a count cannot wrap past
    // this check. An address equal to the window's size passes with a count of 0.
    if (lba + count > window.blocks)
        return checkCondition(kSenseIllegalRequest, kAscLbaOutOfRange);
    if (uint64_t(count) * kBlockSize != length)
        return checkCondition(kSenseIllegalRequest, kAscInvalidField);
    // Tested before the direction, since a command without data comes with direction None.
    if (count == 0)
        return CdbAnswer();
    if (direction != (write ? DataDirection::ToDevice : DataDirection::FromDevice))
        return checkCondition(kSenseIllegalRequest, kAscInvalidField);

    // A short answer moves the first half of the blocks and says nothing about the rest.
    const uint32_t blocks = mPlan.shortAnswers ? count / 2 : count;
    CdbAnswer answer;
    // With short answers a one-block command moves nothing: 1 / 2 = 0, so it ends with 0 bytes
    // transferred and no error.
    if (blocks > 0) {
        uint32_t moved = 0;
        const uint64_t first = window.first + lba;
        if (write) {
            // A drive whose cache lies: the write is acknowledged and the medium keeps its bytes.
            const bool dropped = mPlan.dropWrite != 0 && ++mPlanWrites == mPlan.dropWrite;
            if (!dropped && (!mImage->writeBlocks(first, blocks, data, &moved) || moved != blocks))
                return checkCondition(kSenseMediumError, kAscWriteError);
            mCounters.bytesWritten += uint64_t(blocks) * kBlockSize;
        } else {
            if (!mImage->readBlocks(first, blocks, data, &moved) || moved != blocks)
                return checkCondition(kSenseMediumError, kAscReadError);
            mCounters.bytesRead += uint64_t(blocks) * kBlockSize;
            // Inverts one byte in the middle of what was read and reports no error, so a
            // comparison of the data is what can reveal it.
            if (mPlan.corruptReadData)
                data[(uint64_t(blocks) * kBlockSize) / 2] ^= 0xFF;
        }
    }
    answer.transferred = blocks * kBlockSize;
    return answer;
}

} // namespace VarnoEmulator
