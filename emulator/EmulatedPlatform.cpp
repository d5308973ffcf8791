/*
 * Puts emulated drives behind the SCSI access interfaces and builds them from environment
 * settings. A registry keeps numbered slots of drives, attached by path or taken from a followed
 * folder, and hands them out as services; a service opens connections, and a connection checks
 * each command, passes it to the drive and turns the answer into a client result or a host-side
 * failure. The slots, the folder and the plan for new drives share one mutex, and the methods
 * whose names end in Locked need it held by the caller. The parsing half reads fault and rate
 * settings into plans. A plan is given to a drive as it is attached, so it must be set before
 * that.
 */
#include "emulator/EmulatedPlatform.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <cctype>
#include <optional>
#include <csignal>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <system_error>
#include <unistd.h>

#include "emulator/EmulatedChangeMonitor.h"
#include "sdk/printable.h"

namespace VarnoEmulator {

using namespace VarnoScsiLib;

EmulatedConnection::EmulatedConnection(const spEmulatedDrive& drive) : mDrive(drive), mOpen(true) {}

EmulatedConnection::~EmulatedConnection() = default;

// The registration is counted before the record is decoded, so one that does not decode still
// shows in the drive's counters. The decoded set is what Execute checks commands against.
bool EmulatedConnection::RegisterOpcodes(const _ClientOpcodeList& record)
{
    if (!mOpen)
        return false;
    mDrive->noteRegistration();
    return DecodeOpcodeSet(record, mAllowed);
}

// Drops the allowed opcodes but leaves the connection open, so the client can register again on
// it.
bool EmulatedConnection::Release()
{
    if (!mOpen)
        return false;
    mDrive->noteRelease();
    mAllowed.reset();
    return true;
}

// Returns true only for GOOD status with a complete transfer. On false there are three cases: the
// command was refused before reaching the drive, the host side failed and mLastFailure says how,
// or the drive answered and the result carries its status and sense.
bool EmulatedConnection::Execute(const _ClientCommand& command, void* data, _ClientResult& result)
{
    // Both outputs are reset first, so that an early return below leaves nothing of the previous
    // command in them.
    FillClientResult(0, nullptr, 0, result);
    mLastFailure = ScsiCommandFailure();
    ClientCommandFields fields;
    if (!mOpen || !AcceptClientCommand(command, data, mAllowed, fields)) {
        mDrive->noteRefusedCommand();
        return false;
    }
    // Read from the drive's plan for each command, so a plan changed meanwhile applies at once.
    // Zero means no limit; with a limit of 65536 a transfer of exactly 65536 bytes passes and
    // 65537 is rejected.
    const uint64_t limit = mDrive->faultPlan().maxTransferLength;
    if (limit != 0 && fields.length > limit) {
        // Nothing reaches the drive: the host's queue takes no request that long.
        mDrive->noteRefusedCommand();
        mLastFailure.code = ScsiCommandFailure::Rejected;
        mLastFailure.sysError = EINVAL;
        return false;
    }
    const DataDirection direction = fields.direction == kDirectionNone       ? DataDirection::None
                                    : fields.direction == kDirectionToDevice ? DataDirection::ToDevice
                                                                             : DataDirection::FromDevice;
    // This overload keeps sense data in the drive's own host nexus, so connections to the same
    // drive share it.
    const CdbAnswer answer = mDrive->executeCdb(fields.cdb, fields.cdbLength, direction,
                                                static_cast<uint8_t*>(data), fields.length);
    if (!answer.answered) {
        // What the host sees when its timeout ends the command.
        mLastFailure.code = ScsiCommandFailure::NotAnswering;
        mLastFailure.hostStatus = 0x03; // DID_TIME_OUT
        return false;
    }
    // An unplugged drive answers with a sense code, but a host would see the device vanish, so the
    // answer is replaced by ENODEV. A command that ends with GOOD just as the drive goes still
    // counts: with unplug-after=3 the third command can succeed and the fourth fails here.
    if (answer.status != kStatusGood && mDrive->isUnplugged()) {
        mLastFailure.code = ScsiCommandFailure::Unplugged;
        mLastFailure.sysError = ENODEV;
        return false;
    }
    FillClientResult(answer.status, answer.sense, sizeof answer.sense, result);
    // GOOD alone is not enough: a drive that moved fewer bytes than asked can make this false
    // while the result still shows GOOD.
    return answer.status == kStatusGood &&
           IsCompleteTransfer(fields.cdb[0], fields.length, answer.transferred);
}

// Closing twice is harmless and is counted once. Afterwards RegisterOpcodes, Release and Execute
// all fail.
bool EmulatedConnection::Close()
{
    if (!mOpen)
        return true;
    mOpen = false;
    mAllowed.reset();
    mDrive->noteConnectionClosed();
    return true;
}

namespace {

// One drive as a listing shows it. It holds its own handle to the drive, so it can outlast the
// registry's slot; since removal unplugs the drive first, opening a connection through a leftover
// service then fails with ENODEV.
class EmulatedService : public ScsiService {
public:
    EmulatedService(const spEmulatedDrive& drive, const std::string& name)
        : mDrive(drive), mName(name)
    {
    }

    bool IsScsiDriver() const override { return true; }

    bool OpenConnection(spScsiConnection& connection) override
    {
        // Started afresh for each attempt, so that a success does not leave the error of an
        // earlier failure behind.
        mLastError = ScsiAccessError();
        mLastError.node = mDrive->imagePath();
        // Asks and counts in one step under the drive's lock, so the drive cannot be unplugged
        // between the check and the count.
        if (!mDrive->noteConnectionOpened()) {
            mLastError.code = ScsiAccessError::NoDevice;
            mLastError.sysError = ENODEV;
            return false;
        }
        // The drive has already counted this connection as opened; EmulatedConnection::Close
        // counts its end.
        connection = spScsiConnection(new EmulatedConnection(mDrive));
        return true;
    }

    ScsiAccessError LastAccessError() const override { return mLastError; }

    // The image, so that an emulated drive and --image on the same file exclude each other.
    bool LockPath(std::string& path) const override
    {
        path = mDrive->imagePath();
        return true;
    }

    bool WholeDiskName(std::string& name) const override
    {
        name = mName;
        return true;
    }

    bool UsbSerialNumber(std::string& serial) const override
    {
        serial = mDrive->serialNumber();
        return !serial.empty();
    }

    bool Guid(long long&) const override { return false; }

    // The image's partitions in table order, named as the kernel names them ("emu0p1").
    bool Partitions(std::vector<spScsiService>& partitions) const override
    {
        partitions.clear();
        // The table is read from the image on each call, so partitions rewritten since the last
        // listing show up. Numbers start at 1: two partitions on emu0 become emu0p1 and emu0p2.
        size_t count = 0;
        if (!mDrive->partitionCount(count))
            return true; // a disk without a table has no partitions
        for (size_t number = 1; number <= count; ++number)
            partitions.push_back(
                spScsiService(new PartitionService(mName + "p" + std::to_string(number))));
        return true;
    }

    bool PartitionName(std::string&) const override { return false; }

    // False means the plan sets no limit. The value is the same one Execute enforces, so a caller
    // that keeps to it is not rejected for length.
    bool MaxTransferLength(uint32_t, uint64_t& bytes) override
    {
        const uint64_t limit = mDrive->faultPlan().maxTransferLength;
        if (limit == 0)
            return false;
        bytes = limit;
        return true;
    }

private:
    spEmulatedDrive mDrive;
    std::string mName;
    ScsiAccessError mLastError;
};

} // namespace

EmulatorRegistry::EmulatorRegistry() : mChanges(std::make_shared<EmulatedChangeSignal>()) {}

// The watcher must be woken and joined before anything else goes: it polls mStopWatch and uses the
// slots and the mutex, and destroying a std::thread that is still joinable ends the program.
EmulatorRegistry::~EmulatorRegistry()
{
    if (mWatcher.joinable()) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(mStopWatch, &one, sizeof one);
        mWatcher.join();
    }
    // Closed outside the branch above because the descriptor can exist without a thread, when
    // adding the folder watch failed.
    if (mStopWatch >= 0)
        ::close(mStopWatch);
}

std::string EmulatorRegistry::driveName(size_t index)
{
    return "emu" + std::to_string(index);
}

// The empty folder entry marks the drive as attached by hand, so following a folder never removes
// it. The change is announced after the lock is released, so that whoever it wakes can list the
// drives without waiting for this call.
bool EmulatorRegistry::attachImage(const std::string& imagePath, int& sysError)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (!attachLocked(imagePath, std::string(), sysError))
            return false;
    }
    mChanges->notify();
    return true;
}

// The image is opened before a slot is made, so a failed attach uses up no drive number. sysError
// then holds the drive's reason.
bool EmulatorRegistry::attachLocked(const std::string& imagePath, const std::string& folderEntry, int& sysError)
{
    spEmulatedDrive drive(new EmulatedDrive(imagePath, EmulatedDrive::serialFor(imagePath)));
    if (!drive->attach(sysError))
        return false;
    // The drive gets the plan as it is now; a later setFaultPlanForNewDrives does not reach it.
    if (mNewDrivePlan)
        drive->setFaultPlan(*mNewDrivePlan);
    insertLocked(drive, folderEntry);
    return true;
}

void EmulatorRegistry::insertLocked(const spEmulatedDrive& drive, const std::string& folderEntry)
{
    Slot slot;
    slot.drive = drive;
    slot.folderEntry = folderEntry;
    // The lowest free number; the slots stay in the order of their numbers.
    auto at = mSlots.begin();
    // With slots 0, 1 and 3 the loop stops at slot 3 with number 2, and inserting there keeps the
    // order the search relies on. A number freed by a removed drive is therefore given out again.
    while (at != mSlots.end() && at->number == slot.number) {
        ++slot.number;
        ++at;
    }
    mSlots.insert(at, slot);
}

// The caller brings a finished drive, so the plan for new drives is not applied to it.
void EmulatorRegistry::addDrive(const spEmulatedDrive& drive)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        insertLocked(drive, std::string());
    }
    mChanges->notify();
}

// Paths are compared as text, so another spelling of the same file does not match. A drive taken
// from the folder comes back with the next listing if its file is still there, as its slot no
// longer marks it as known.
bool EmulatorRegistry::detachImage(const std::string& imagePath)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        const auto slot = std::find_if(mSlots.begin(), mSlots.end(),
                                       [&](const Slot& s) { return s.drive->imagePath() == imagePath; });
        if (slot == mSlots.end())
            return false;
        // A command on its way sees the drive gone, as with a pulled cable.
        slot->drive->unplug();
        mSlots.erase(slot);
    }
    mChanges->notify();
    return true;
}

// Attaches what the folder holds now, then starts a thread that notices removals. If the watch
// cannot be set up nothing is reported, and the folder is still followed whenever MatchDrives
// runs.
void EmulatorRegistry::takeDrivesFrom(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mFolder = folder;
    followFolderLocked();
    if (mWatcher.joinable())
        return; // the first folder is the one watched
    // Removals only: a file that appears is attached when the drives are next listed, as
    // before, so that an image still being copied in is not taken half-written.
    const int inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify < 0)
        return;
    // The destructor writes to this descriptor to end the watcher's otherwise endless poll.
    mStopWatch = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (mStopWatch < 0 ||
        ::inotify_add_watch(inotify, folder.c_str(), IN_DELETE | IN_MOVED_FROM | IN_ONLYDIR) < 0) {
        ::close(inotify);
        return;
    }
    // Signals are not this thread's to take: a program that waits for SIGTERM on a descriptor
    // blocks it in its own threads only after the platform is installed.
    sigset_t all, previous;
    // A new thread inherits the mask of the one that creates it, so everything is blocked before
    // the start and the caller's own mask is put back right after.
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    // The inotify descriptor belongs to the thread from here on; watchFolder closes it when it
    // ends.
    mWatcher = std::thread([this, inotify] { watchFolder(inotify); });
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

// Sleeps until the folder loses an entry or the destructor asks for the end. An event serves only
// as a wake-up: the folder is listed again and compared with the slots, so names in the events, or
// events lost to a full queue, do not matter.
void EmulatorRegistry::watchFolder(int inotify)
{
    for (;;) {
        pollfd fds[2] = {{inotify, POLLIN, 0}, {mStopWatch, POLLIN, 0}};
        // A signal only restarts the wait. Any other error ends the watching, and removals are
        // then noticed at the next listing.
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[1].revents & POLLIN)
            break;
        alignas(inotify_event) char buffer[4096];
        // Reads until the non-blocking descriptor has nothing left. Events left unread would make
        // the next poll return at once.
        while (::read(inotify, buffer, sizeof buffer) > 0) {
        }
        bool dropped = false;
        {
            // The lock ends with this block, before the notification. A folder that cannot be read
            // drops no drives.
            std::lock_guard<std::mutex> lock(mMutex);
            std::vector<std::string> present;
            if (folderEntriesLocked(present))
                dropped = dropGoneLocked(present);
        }
        if (dropped)
            mChanges->notify();
    }
    ::close(inotify);
}

void EmulatorRegistry::setFaultPlanForNewDrives(const FaultPlan& plan)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mNewDrivePlan = plan;
}

// Fills in the full paths, sorted, leaving out names that start with a dot. dropGoneLocked
// searches the list by halves and needs that order, which also makes new files get their drive
// numbers in path order.
bool EmulatorRegistry::folderEntriesLocked(std::vector<std::string>& present) const
{
    present.clear();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(mFolder, error)) {
        const std::string name = entry.path().filename().string();
        if (!name.empty() && name[0] != '.')
            present.push_back(entry.path().string());
    }
    // Without this check a folder that could not be opened would look empty, and every drive taken
    // from it would be dropped.
    if (error)
        return false; // an unreadable folder changes nothing
    std::sort(present.begin(), present.end());
    return true;
}

// Expects the sorted list from folderEntriesLocked. Slots with an empty folder entry were attached
// by hand and are left alone.
bool EmulatorRegistry::dropGoneLocked(const std::vector<std::string>& present)
{
    bool dropped = false;
    for (auto slot = mSlots.begin(); slot != mSlots.end();) {
        if (!slot->folderEntry.empty() &&
            !std::binary_search(present.begin(), present.end(), slot->folderEntry)) {
            // A command on its way sees the drive gone, as with a pulled cable.
            slot->drive->unplug();
            slot = mSlots.erase(slot);
            dropped = true;
        } else {
            ++slot;
        }
    }
    return dropped;
}

void EmulatorRegistry::followFolderLocked()
{
    if (mFolder.empty())
        return;
    std::vector<std::string> present;
    if (!folderEntriesLocked(present))
        return;
    dropGoneLocked(present);
    for (const std::string& path : present) {
        const bool known = std::any_of(mSlots.begin(), mSlots.end(),
                                       [&](const Slot& s) { return s.folderEntry == path; });
        int sysError = 0;
        // A file that is not a disk image (yet) is tried again the next time.
        if (!known)
            (void)attachLocked(path, path, sysError);
    }
}

// Gives the slots as they stand, without looking at the folder; MatchDrives is the call that
// brings it up to date.
std::vector<spEmulatedDrive> EmulatorRegistry::drives() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<spEmulatedDrive> drives;
    for (const Slot& slot : mSlots)
        drives.push_back(slot.drive);
    return drives;
}

// Follows the folder before listing, which is how new files become drives. Names come from the
// slot number and not the list position, so emu1 stays emu1 when emu0 is removed.
bool EmulatorRegistry::MatchDrives(std::vector<spScsiService>& drives)
{
    drives.clear();
    std::lock_guard<std::mutex> lock(mMutex);
    followFolderLocked();
    for (const Slot& slot : mSlots)
        drives.push_back(spScsiService(new EmulatedService(slot.drive, driveName(slot.number))));
    return true;
}

spScsiChangeMonitor EmulatorRegistry::WatchDrives()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return spScsiChangeMonitor(new EmulatedChangeMonitor(mChanges, mFolder));
}

// Success with no records: nothing on an emulated drive counts as mounted, which is also why the
// space query and unmount below have nothing to act on and return false.
bool EmulatorRegistry::ReadMountTable(std::vector<MountRecord>& records)
{
    records.clear();
    return true;
}

bool EmulatorRegistry::QuerySpace(const std::string&, FileSystemSpace&)
{
    return false;
}

bool EmulatorRegistry::Unmount(const std::string&, const std::string&)
{
    return false;
}

// Empty parts are skipped, so "a.img::b.img:" gives two images. The colon always separates, so a
// path containing one cannot be written in the list.
std::vector<std::string> splitImageList(const std::string& value)
{
    std::vector<std::string> images;
    size_t start = 0;
    while (start <= value.size()) {
        size_t end = value.find(':', start);
        if (end == std::string::npos)
            end = value.size();
        if (end > start)
            images.push_back(value.substr(start, end - start));
        // With no colon left, end is the text's size and start becomes one more, which ends the
        // loop.
        start = end + 1;
    }
    return images;
}

namespace {

// A whole decimal or 0x-prefixed hexadecimal number that fits 64 bits.
bool parseCount(const std::string& text, uint64_t& value)
{
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    // Checked before strtoull, which would itself accept leading spaces and a sign and turn "-1"
    // into a huge number. A bare "0x" is too short to count as hexadecimal and fails here on its
    // x.
    if (digits.empty() ||
        digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos)
        return false;
    // strtoull reports overflow only through errno and never clears it, so an older ERANGE would
    // otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(digits.c_str(), &end, hex ? 16 : 10);
    if (errno == ERANGE || *end != '\0')
        return false;
    value = parsed;
    return true;
}

} // namespace

// A delay longer than any SCSI timeout tells nothing more and would only hang a test.
constexpr uint64_t kMaxDelayMs = 10 * 60 * 1000;

// Reads comma-separated items into a local plan and copies it out only when all are good, so a
// failure leaves the caller's plan untouched and puts the offending item in error. Empty items are
// skipped, and when an item is repeated the last one counts.
bool parseFaultPlan(const std::string& text, FaultPlan& plan, std::string& error)
{
    FaultPlan parsed;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string item = text.substr(start, end - start);
        start = end + 1;
        if (item.empty())
            continue;
        const size_t equals = item.find('=');
        const std::string name = item.substr(0, equals);
        const std::string value = equals == std::string::npos ? "" : item.substr(equals + 1);
        // Kept apart from the value's text so that a bare switch such as "short-answers" is
        // accepted while "short-answers=" is not.
        const bool hasValue = equals != std::string::npos;
        uint64_t number = 0;
        // Stays false for a name no branch knows, so a misspelled item is refused and not ignored.
        bool ok = false;
        if (name == "fail-command") {
            ok = hasValue && parseCount(value, number) && number > 0;
            parsed.failCommand = number;
        } else if (name == "fail-opcode" || name == "unplug-at" || name == "stop-answering-at") {
            // The value is OPCODE:OCCURRENCE, counted from 1: "fail-opcode=0x2A:3" fails the third
            // command with opcode 0x2A since the plan was set. Occurrence 0 is refused because the
            // drive takes it as switched off.
            const size_t colon = value.find(':');
            uint64_t opcode = 0;
            ok = hasValue && colon != std::string::npos && parseCount(value.substr(0, colon), opcode) &&
                 opcode <= 0xFF && parseCount(value.substr(colon + 1), number) && number > 0;
            uint8_t& planOpcode = name == "fail-opcode"  ? parsed.failOpcode
                                  : name == "unplug-at" ? parsed.unplugOpcode
                                                        : parsed.silentOpcode;
            uint64_t& occurrence = name == "fail-opcode"  ? parsed.failOpcodeOccurrence
                                   : name == "unplug-at" ? parsed.unplugOpcodeOccurrence
                                                         : parsed.silentOpcodeOccurrence;
            planOpcode = uint8_t(opcode);
            occurrence = number;
        } else if (name == "fail-sense") {
            // KEY:ASC or KEY:ASC:ASCQ, each a byte (the sense key four bits).
            uint64_t fields[3] = {0, 0, 0};
            size_t count = 0, from = 0;
            ok = hasValue;
            while (ok && from <= value.size()) {
                size_t colon = value.find(':', from);
                if (colon == std::string::npos)
                    colon = value.size();
                // The count is tested first, so a fourth part fails before fields is indexed past
                // its end. "3:0x11" gives key 3, ASC 0x11 and ASCQ 0, while "3" alone is refused
                // below for having fewer than two parts.
                ok = count < 3 && parseCount(value.substr(from, colon - from), fields[count]) &&
                     fields[count] <= (count == 0 ? 0x0F : 0xFF);
                ++count;
                from = colon + 1;
            }
            ok = ok && count >= 2;
            parsed.failSenseKey = uint8_t(fields[0]);
            parsed.failAsc = uint8_t(fields[1]);
            parsed.failAscq = uint8_t(fields[2]);
        } else if (name == "unplug-after") {
            // Zero is allowed here and for stop-answering-after, unlike most counts: the drive is
            // then gone, or silent, as soon as it gets the plan.
            ok = hasValue && parseCount(value, number);
            parsed.unplugAfter = number;
        } else if (name == "drop-write") {
            ok = hasValue && parseCount(value, number) && number > 0;
            parsed.dropWrite = number;
        } else if (name == "max-transfer") {
            ok = hasValue && parseCount(value, number);
            parsed.maxTransferLength = number;
        } else if (name == "stop-answering-after") {
            ok = hasValue && parseCount(value, number);
            parsed.stopAnsweringAfter = number;
        } else if (name == "replug-after-ms") {
            ok = hasValue && parseCount(value, number) && number > 0;
            parsed.replugAfterMs = number;
        } else if (name == "delay") {
            ok = hasValue && parseCount(value, number) && number > 0 && number <= kMaxDelayMs;
            parsed.delayMs = number;
        } else if (name == "bandwidth") {
            // Paces the bus only. PELLIX_EMULATE_RATE sets the medium's write rate as well.
            ok = hasValue && parseCount(value, number) && number > 0;
            parsed.bandwidth = number;
        } else if (name == "short-answers") {
            ok = !hasValue;
            parsed.shortAnswers = true;
        } else if (name == "corrupt-reads") {
            ok = !hasValue;
            parsed.corruptReadData = true;
        } else if (name == "refuse-raw") {
            ok = !hasValue;
            parsed.refuseRawMode = true;
        }
        if (!ok) {
            error = item;
            return false;
        }
    }
    plan = parsed;
    return true;
}

// Reads the common settings only, not those for a single drive. With neither variable set the
// result is a default plan and success; on failure the caller's plan is left as it was.
bool planFromEnvironment(FaultPlan& plan, AttachFailure* failure)
{
    FaultPlan parsed;
    if (const char* value = std::getenv("PELLIX_EMULATE_FAULTS")) {
        std::string bad;
        if (!parseFaultPlan(value, parsed, bad)) {
            if (failure) {
                failure->sysError = EINVAL;
                failure->faultPlanError = bad;
            }
            return false;
        }
    }
    if (const char* value = std::getenv("PELLIX_EMULATE_RATE")) {
        uint64_t rate = 0;
        // Zero is refused because the drive reads a rate of 0 as no pacing at all.
        if (!parseCount(value, rate) || rate == 0) {
            if (failure) {
                failure->sysError = EINVAL;
                failure->rateError = value;
            }
            return false;
        }
        // Applied after the fault items, so it replaces a bandwidth given among them.
        parsed.bandwidth = rate;
        parsed.writeRate = rate;
    }
    plan = parsed;
    return true;
}

// Reads every setting before attaching an image, and installs the registry only once all images
// are attached, so a failure leaves the platform as it was. Returns true without installing
// anything when neither images nor a folder are named.
bool installPlatformFromEnvironment(const std::vector<std::string>& extraImages,
                                    AttachFailure* failure, uint64_t defaultWriteRate)
{
    std::vector<std::string> images;
    if (const char* value = std::getenv("PELLIX_EMULATE"))
        images = splitImageList(value);
    // The order decides the names: images from the environment come first and take emu0 onwards,
    // the caller's follow.
    images.insert(images.end(), extraImages.begin(), extraImages.end());
    std::string folder;
    if (const char* value = std::getenv("PELLIX_EMULATE_DIR"))
        folder = value;
    if (images.empty() && folder.empty())
        return true; // the Linux backend serves by default
    if (!folder.empty()) {
        std::error_code error;
        if (!std::filesystem::is_directory(folder, error)) {
            if (failure) {
                failure->image.clear();
                // is_directory can return false without an error, when the path exists but is
                // something else; ENOTDIR then gives the message a reason.
                failure->sysError = error ? error.value() : ENOTDIR;
                failure->folderError = folder;
            }
            return false;
        }
    }

    // Each image's plan: the common settings, or for the drive named emuN (the Nth image, as
    // they are attached in order) PELLIX_EMULATE_FAULTS_EMUN and PELLIX_EMULATE_RATE_EMUN in
    // their place, so that one of several drives can fail or be paced on its own.
    const auto planFor = [&](const std::string& suffix, std::optional<FaultPlan>& plan) {
        // Names the drive's own variable when that supplied the value and stays empty for the
        // common one, so the failure message can point at the right setting.
        std::string ownName;
        const auto setting = [&suffix, &ownName](const std::string& name) -> const char* {
            ownName.clear();
            if (!suffix.empty())
                if (const char* own = std::getenv((name + "_" + suffix).c_str())) {
                    ownName = name + "_" + suffix;
                    return own;
                }
            // Each variable falls back on its own: a drive with its own faults but no rate of its
            // own still gets the common rate.
            return std::getenv(name.c_str());
        };
        plan.reset();
        if (const char* value = setting("PELLIX_EMULATE_FAULTS")) {
            FaultPlan parsed;
            std::string bad;
            if (!parseFaultPlan(value, parsed, bad)) {
                if (failure) {
                    failure->image.clear();
                    failure->sysError = EINVAL;
                    failure->faultPlanError = bad;
                    failure->setting = ownName;
                }
                return false;
            }
            plan = parsed;
        }
        if (const char* value = setting("PELLIX_EMULATE_RATE")) {
            uint64_t rate = 0;
            if (!parseCount(value, rate) || rate == 0) {
                if (failure) {
                    failure->image.clear();
                    failure->sysError = EINVAL;
                    failure->rateError = value;
                    failure->setting = ownName;
                }
                return false;
            }
            if (!plan)
                plan = FaultPlan();
            // The bus carries reads and writes on one budget; the medium behind it takes writes
            // as fast as the bus brings them, so the bus is what an update waits for.
            plan->bandwidth = rate;
            // The default applies only where no rate variable is set, yet it also replaces a
            // bandwidth from the fault items. With a default of 0 that bandwidth stands.
            plan->writeRate = rate;
        } else if (defaultWriteRate != 0) {
            if (!plan)
                plan = FaultPlan();
            plan->bandwidth = defaultWriteRate;
            plan->writeRate = defaultWriteRate;
        }
        return true;
    };

    std::optional<FaultPlan> plan;
    // The common settings are checked even if each image has its own, so a mistake in them is
    // always reported.
    if (!planFor(std::string(), plan))
        return false;
    std::vector<std::optional<FaultPlan>> plans(images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        // The first image gives "emu0", then "EMU0", and so reads PELLIX_EMULATE_FAULTS_EMU0. The
        // index matches the later drive number because a new registry hands out 0, 1, 2 in attach
        // order.
        std::string suffix = EmulatorRegistry::driveName(i);
        for (char& c : suffix)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        if (!planFor(suffix, plans[i]))
            return false;
    }

    spEmulatorRegistry registry(new EmulatorRegistry);
    for (size_t i = 0; i < images.size(); ++i) {
        // Set for each image, with an empty plan where there is none; otherwise the previous
        // image's faults would carry over.
        registry->setFaultPlanForNewDrives(plans[i] ? *plans[i] : FaultPlan());
        int sysError = 0;
        if (!registry->attachImage(images[i], sysError)) {
            if (failure) {
                failure->image = images[i];
                failure->sysError = sysError;
            }
            return false;
        }
    }
    // The drives that come from the folder later get the common plan.
    registry->setFaultPlanForNewDrives(plan ? *plan : FaultPlan());
    if (!folder.empty())
        registry->takeDrivesFrom(folder);
    SetPlatformRegistry(spScsiRegistry(registry));
    return true;
}

namespace {

std::string quoted(const std::string& text)
{
    return "\"" + VarnoSDK::printableText(text, "\"") + "\"";
}

} // namespace

// The first filled field decides the message, so the caller should pass a failure record that
// holds nothing from an earlier attempt. An empty setting means the common variable was at fault.
// EINVAL gets its own words because EmulatedDrive::attach uses it for anything that is not a
// regular file of at least one block.
std::string describeAttachFailure(const AttachFailure& failure)
{
    if (!failure.faultPlanError.empty())
        return (failure.setting.empty() ? std::string("PELLIX_EMULATE_FAULTS") : failure.setting) + ": cannot read " + quoted(failure.faultPlanError) +
               " (see pellixctl(1) for the fault items)";
    if (!failure.folderError.empty())
        return "PELLIX_EMULATE_DIR: " + quoted(failure.folderError) + " is not a folder (" +
               std::strerror(failure.sysError) + ")";
    if (!failure.rateError.empty())
        return (failure.setting.empty() ? std::string("PELLIX_EMULATE_RATE") : failure.setting) + ": " +
               quoted(failure.rateError) +
               " is not a positive number of bytes per second";
    return "cannot attach " + quoted(failure.image) + " as an emulated drive: " +
           (failure.sysError == EINVAL ? std::string("not a disk image file") : std::string(std::strerror(failure.sysError)));
}

} // namespace VarnoEmulator
