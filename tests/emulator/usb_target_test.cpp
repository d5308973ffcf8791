// The emulated drive as a USB 2.0 mass-storage device over usbredir, reached on loopback by a
// small usb-guest peer that enumerates it and sends Bulk-Only command blocks as usb-storage does.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

#include "scsilib/ScsiConstants.h"
#include "scsilib/ScsiVarnoVendor.h"
#include "emulator/usb/UsbRedirTarget.h"
#include "emulator/factory.h"
#include "support/emulated_fixture.h"
#include "support/waits.h"
#include "usb_guest.h"

using namespace VarnoEmulator;
using namespace VarnoScsiLib;

namespace {

class UsbTarget : public EmulatedPellix {
protected:
    // The order matters: the fault plan is in place before any command, and listen() has bound the
    // socket before the guest connects. A failed ASSERT in here leaves start() but not the test
    // that called it.
    void start(const FaultPlan& plan = FaultPlan())
    {
        emulated->setFaultPlan(plan);
        UsbTargetSettings settings;
        settings.socketPath = socketPath;
        settings.serialNumber = "PLXTEST42";
        target = std::make_unique<UsbRedirTarget>(emulated, settings);
        UsbListenError error;
        ASSERT_TRUE(target->listen(error));
        // serve() needs its own thread because the guest does its reading and writing on the
        // test's thread.
        server = TestThread([this] { EXPECT_TRUE(target->serve()); });
        ASSERT_TRUE(guest.connect(socketPath));
        ASSERT_TRUE(guest.waitFor([this] { return guest.connects == 1; }));
        // Sends the request without waiting for its status. Later commands travel on the same
        // stream, so they reach the target after it.
        ASSERT_EQ(guest.setConfiguration(1) != 0, true);
    }

    void TearDown() override
    {
        // The target is null when a test has already shut it down itself. stop() has to come
        // before join(), which waits for serve() to return.
        if (target) {
            target->stop();
            server.join();
        }
    }

    // Declared before socketPath, whose initialiser uses it; members are initialised in the order
    // they are declared.
    TempDir sockets;
    std::string socketPath = sockets.file("usb.sock");
    std::unique_ptr<UsbRedirTarget> target;
    TestThread server;
    UsbGuest guest;
};

// Both numbers are big-endian, as SCSI wants them: block 4000 (0x0FA0) puts 0F A0 in bytes 4 and
// 5, and 240 blocks put 00 F0 in bytes 7 and 8.
std::vector<uint8_t> cdb10(uint8_t opcode, uint32_t lba, uint16_t blocks)
{
    return {opcode, 0, uint8_t(lba >> 24), uint8_t(lba >> 16), uint8_t(lba >> 8), uint8_t(lba), 0,
            uint8_t(blocks >> 8), uint8_t(blocks), 0};
}

TEST_F(UsbTarget, AnnouncesAHighSpeedBulkOnlyDisk)
{
    start();
    EXPECT_EQ(guest.connectHeader.speed, usb_redir_speed_high);
    EXPECT_EQ(guest.connectHeader.vendor_id, kUsbVendorId);
    EXPECT_EQ(guest.interfaces.interface_count, 1u);
    // Class 8, subclass 6 and protocol 0x50 together mean mass storage, SCSI command set,
    // Bulk-Only transport.
    EXPECT_EQ(guest.interfaces.interface_class[0], 0x08);
    EXPECT_EQ(guest.interfaces.interface_subclass[0], 0x06);
    EXPECT_EQ(guest.interfaces.interface_protocol[0], 0x50);
    for (int slot = 0; slot < 32; ++slot) {
        // usbredir gives OUT endpoints slots 0 to 15 and IN endpoints slots 16 to 31, so endpoint
        // 0x81 is slot 17 and 0x02 is slot 2. The control endpoint takes slots 0 and 16.
        const uint8_t expected = slot == 0 || slot == 16 ? usb_redir_type_control
                                 : slot == 17 || slot == 2 ? usb_redir_type_bulk
                                                           : usb_redir_type_invalid;
        EXPECT_EQ(guest.endpoints.type[slot], expected) << slot;
    }
    EXPECT_EQ(guest.endpoints.max_packet_size[17], 512);
    EXPECT_EQ(guest.endpoints.max_packet_size[2], 512);

    // `starts` is the expected beginning of the reply and is empty for a stall. For descriptors
    // the high byte of `value` is the type and the low byte the index. The serial number's first
    // byte is 20: two header bytes plus nine characters of two bytes each.
    struct Case {
        const char* name;
        uint8_t type, request;
        uint16_t value, index, length;
        uint8_t status;
        std::vector<uint8_t> starts;
    } cases[] = {
        {"device descriptor", 0x80, 6, 0x0100, 0, 18, usb_redir_success, {18, 1, 0x00, 0x02}},
        {"configuration, first 9", 0x80, 6, 0x0200, 0, 9, usb_redir_success, {9, 2, 32, 0}},
        {"configuration, whole", 0x80, 6, 0x0200, 0, 255, usb_redir_success, {9, 2, 32, 0, 1, 1}},
        {"languages", 0x80, 6, 0x0300, 0, 255, usb_redir_success, {4, 3, 0x09, 0x04}},
        {"serial number", 0x80, 6, 0x0303, 0x0409, 255, usb_redir_success, {20, 3, 'P', 0, 'L', 0, 'X', 0}},
        {"no such string", 0x80, 6, 0x0309, 0x0409, 255, usb_redir_stall, {}},
        {"max LUN", 0xA1, 0xFE, 0, 0, 1, usb_redir_success, {0}},
        {"unknown class request", 0xA1, 0xFC, 0, 0, 1, usb_redir_stall, {}},
    };
    for (const Case& c : cases) {
        const UsbGuest::Answer a = guest.control(c.type, c.request, c.value, c.index, c.length);
        ASSERT_TRUE(a.arrived) << c.name;
        EXPECT_EQ(a.status, c.status) << c.name;
        // Has to stop the test when the reply is too short, because the comparison below reads as
        // many bytes as `starts` has.
        ASSERT_GE(a.data.size(), c.starts.size()) << c.name;
        EXPECT_TRUE(std::equal(c.starts.begin(), c.starts.end(), a.data.begin())) << c.name;
        // A device may return less than was asked for but never more; the 9-byte configuration
        // request tests the cut.
        EXPECT_LE(a.data.size(), c.length) << c.name;
    }
    // The size must match the total length of 32 that the descriptor states itself: 9 for the
    // configuration, 9 for the interface and 7 for each of two endpoints.
    EXPECT_EQ(guest.control(0x80, 6, 0x0200, 0, 255).data.size(), 32u);
}

TEST_F(UsbTarget, CommandsOfEveryLengthArriveIntactInBothDirections)
{
    start();
    // 6-byte standard, 10-byte standard, 16-byte scan, 12-byte scan; 6- and 10-byte vendor.
    UsbGuest::Command inquiry = guest.command({0x12, 0, 0, 0, 96, 0}, 96, true);
    ASSERT_TRUE(inquiry.statusArrived);
    EXPECT_EQ(inquiry.status, 0);
    ASSERT_GE(inquiry.data.size(), 32u);
    EXPECT_EQ(std::string(inquiry.data.begin() + 8, inquiry.data.begin() + 16), kPellixVendor);
    EXPECT_EQ(std::string(inquiry.data.begin() + 16, inquiry.data.begin() + 32), kPellixProduct);

    UsbGuest::Command luns = guest.command({0xA0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0}, 16, true);
    EXPECT_EQ(luns.status, 0);
    EXPECT_EQ(luns.data.size(), 16u);

    // The block limits page tells the host the USB 2.0 limit.
    UsbGuest::Command limits = guest.command({0x12, 1, 0xB0, 0, 64, 0}, 64, true);
    ASSERT_EQ(limits.data.size(), 16u); // the page's first length: no later block commands are claimed
    EXPECT_EQ(UsbGuest::le32(limits.data.data() + 8), 0xF0000000u) << "240 blocks, big-endian";

    // Raw mode on with the guarded vendor command, then a vendor write and read of 120 KiB.
    uint8_t enable[6] = {};
    BuildGuardedCdb(Opcode::EnableRaw, kEnableRawBits | kEnableRawOnBit, enable);
    EXPECT_EQ(guest.command(std::vector<uint8_t>(enable, enable + 6), 0, false).status, 0);
    std::vector<uint8_t> written(240 * 512);
    for (size_t i = 0; i < written.size(); ++i)
        written[i] = uint8_t(i * 31 + 7);
    UsbGuest::Command write = guest.command(cdb10(Opcode::WriteV, 4000, 240), uint32_t(written.size()), false, written);
    EXPECT_EQ(write.status, 0);
    EXPECT_EQ(write.residue, 0u);
    EXPECT_EQ(imageBytes(4000, 240), written);
    UsbGuest::Command read = guest.command(cdb10(Opcode::ReadV, 4000, 240), uint32_t(written.size()), true);
    EXPECT_EQ(read.status, 0);
    EXPECT_EQ(read.data, written);
}

// Sends the phases one by one instead of using command(), which cannot choose a logical unit.
TEST_F(UsbTarget, BulkOnlyErrorCases)
{
    start();
    // `status` is the one in the status block: 0 for passed, 1 for failed. `residue` is what the
    // host expected minus what the device delivered, so 96 bytes for a request of 1024 leave 928.
    struct Case {
        const char* name;
        std::vector<uint8_t> cdb;
        uint32_t length;
        bool toHost;
        uint8_t lun;
        uint8_t status;
        uint32_t residue;
    } cases[] = {
        {"failing command, no data", {0xFF, 0, 0, 0, 0, 0}, 0, false, 0, 1, 0},
        {"host expects data the command does not have", {0x00, 0, 0, 0, 0, 0}, 512, true, 0, 0, 512},
        {"short answer", {0x12, 0, 0, 0, 96, 0}, 1024, true, 0, 0, 1024 - 96},
        {"read that fails before its data", cdb10(0x28, 0xFFFFFF00, 1), 512, true, 0, 1, 512},
        {"a logical unit that does not exist", {0x00, 0, 0, 0, 0, 0}, 0, false, 1, 1, 0},
    };
    for (const Case& c : cases) {
        // One tag can serve all the cases because each status is read before the next command goes
        // out.
        const uint32_t tag = 7000;
        ASSERT_EQ(guest.bulkOut(UsbGuest::cbw(tag, c.length, c.toHost, c.cdb, c.lun)).status, usb_redir_success) << c.name;
        if (c.length > 0) {
            const UsbGuest::Answer in = guest.bulkIn(c.length);
            // A device may end a short data phase with a stall or with a short packet, and both
            // are accepted. After a stall the halt must be cleared before the status can be read.
            if (in.status == usb_redir_stall) {
                EXPECT_EQ(guest.control(0x02, 0x01, 0, 0x81, 0).status, usb_redir_success) << c.name;
            }
        }
        const UsbGuest::Answer csw = guest.bulkIn(13);
        ASSERT_EQ(csw.data.size(), 13u) << c.name;
        // The little-endian value of 'USBS', the signature of a status block.
        EXPECT_EQ(UsbGuest::le32(csw.data.data()), 0x53425355u) << c.name;
        EXPECT_EQ(UsbGuest::le32(csw.data.data() + 4), tag) << c.name;
        EXPECT_EQ(UsbGuest::le32(csw.data.data() + 8), c.residue) << c.name;
        EXPECT_EQ(csw.data[12], c.status) << c.name;
    }

    // A command block that is not valid halts both endpoints until the reset recovery; clearing
    // the halts alone does not end it.
    EXPECT_EQ(guest.bulkOut({'U', 'S', 'B', 'X', 1, 2, 3}).status, usb_redir_stall);
    EXPECT_EQ(guest.bulkIn(13).status, usb_redir_stall);
    guest.control(0x02, 0x01, 0, 0x81, 0);
    guest.control(0x02, 0x01, 0, 0x02, 0);
    // A well-formed command block is still refused here, which shows that clearing the halts was
    // not enough.
    EXPECT_EQ(guest.bulkOut(UsbGuest::cbw(1, 0, false, {0, 0, 0, 0, 0, 0})).status, usb_redir_stall);
    // GET_STATUS for endpoint 0x81 returns two bytes, with bit 0 of the first set while the
    // endpoint is halted.
    EXPECT_EQ(guest.control(0x82, 0x00, 0, 0x81, 2).data, (std::vector<uint8_t>{1, 0}));
    // The Bulk-Only reset. Recovery takes it first and then clears the halt on each endpoint, and
    // the command after that has to work.
    EXPECT_EQ(guest.control(0x21, 0xFF, 0, 0, 0).status, usb_redir_success);
    guest.control(0x02, 0x01, 0, 0x81, 0);
    guest.control(0x02, 0x01, 0, 0x02, 0);
    EXPECT_EQ(guest.command({0x00, 0, 0, 0, 0, 0}, 0, false).status, 0);

    // Data out while the device has a status to give is a host out of step: the endpoint halts.
    ASSERT_EQ(guest.bulkOut(UsbGuest::cbw(9, 0, false, {0, 0, 0, 0, 0, 0})).status, usb_redir_success);
    EXPECT_EQ(guest.bulkOut({1, 2, 3}).status, usb_redir_stall);
    // Only the OUT endpoint halted, so the status of the command before it can still be read.
    EXPECT_EQ(guest.bulkIn(13).data.size(), 13u);
}

// Bulk-Only carries no sense: usb-storage asks for it with REQUEST SENSE after every failed
// command, and the kernel takes empty sense for a transport error.
TEST_F(UsbTarget, RequestSenseAfterAFailedCommandReportsItsSenseOnce)
{
    FaultPlan plan;
    plan.failOpcode = Opcode::WriteV;
    plan.failOpcodeOccurrence = 1;
    start(plan);
    uint8_t raw[6];
    BuildGuardedCdb(Opcode::EnableRaw, kEnableRawBits | kEnableRawOnBit, raw);
    ASSERT_EQ(guest.command(std::vector<uint8_t>(raw, raw + 6), 0, false).status, 0);
    const std::vector<uint8_t> requestSense = {0x03, 0, 0, 0, 18, 0};
    struct Case {
        const char* name;
        std::vector<uint8_t> cdb;
        uint32_t length;
        bool toHost;
        uint8_t key;
        uint8_t asc;
    } cases[] = {
        {"a refused vendor write", cdb10(Opcode::WriteV, 0, 1), 512, false, 0x04, 0x44},
        {"an unknown opcode", {0xC7, 0, 0, 0, 0, 0}, 0, false, 0x05, 0x20},
        {"a read beyond the disk", cdb10(Opcode::ReadV, 0xFFFFFF00, 1), 512, true, 0x05, 0x21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(guest.command(c.cdb, c.length, c.toHost,
                                c.toHost ? std::vector<uint8_t>() : std::vector<uint8_t>(c.length, 0x5A))
                      .status,
                  1);
        const auto first = guest.command(requestSense, 18, true);
        EXPECT_EQ(first.status, 0);
        ASSERT_EQ(first.data.size(), 18u);
        EXPECT_EQ(first.data[0], 0x70);
        EXPECT_EQ(first.data[2] & 0x0F, c.key);
        EXPECT_EQ(first.data[12], c.asc);
        const auto again = guest.command(requestSense, 18, true);
        ASSERT_EQ(again.data.size(), 18u);
        EXPECT_EQ(again.data[2] & 0x0F, 0);
        EXPECT_EQ(again.data[12], 0);
    }
    // The refused write wrote nothing.
    EXPECT_EQ(emulated->counters().bytesWritten, 0u);
}

TEST_F(UsbTarget, UnpluggedThenPluggedBackIn)
{
    FaultPlan plan;
    // The first READ CAPACITY below is answered, and the second one triggers the unplug.
    plan.unplugAfter = 2;
    plan.replugAfterMs = 100;
    start(plan);
    // Commands the drive itself answers count; the scan commands in front of it do not.
    const std::vector<uint8_t> capacity = {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(guest.command(capacity, 8, true).status, 0);
    // Sent as a bare command block because command() would go on to wait for data and status that
    // the unplug takes away.
    ASSERT_EQ(guest.bulkOut(UsbGuest::cbw(55, 8, true, capacity)).status, usb_redir_success);
    // The second command pulls the drive out: the device vanishes instead of its data.
    const uint64_t statusRequest = guest.sendBulkIn(8);
    ASSERT_TRUE(guest.waitFor([this] { return guest.disconnects == 1; }));
    // A request that crossed the unplug is answered as failed, never with a later command's data.
    const UsbGuest::Answer crossed = guest.await(statusRequest, 1000);
    EXPECT_TRUE(!crossed.arrived || crossed.status == usb_redir_ioerror);
    ASSERT_TRUE(guest.waitFor([this] { return guest.connects == 2; }, 10000));
    EXPECT_FALSE(emulated->isUnplugged());
    // The guest has kept its socket throughout: the replug is announced on the same connection,
    // and commands work on it again.
    EXPECT_EQ(guest.command(capacity, 8, true).status, 0);
}

TEST_F(UsbTarget, ADeviceThatStopsAnsweringLeavesRequestsPendingUntilCancelled)
{
    FaultPlan plan;
    // The first command is answered and the read after it is not, although its command block is
    // still accepted.
    plan.stopAnsweringAfter = 1;
    start(plan);
    EXPECT_EQ(guest.command({0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 8, true).status, 0);
    ASSERT_EQ(guest.bulkOut(UsbGuest::cbw(3, 512, true, cdb10(0x28, 0, 1))).status, usb_redir_success);
    const uint64_t id = guest.sendBulkIn(512);
    // Silence is the expected result, so the wait is kept to 300 ms. The same id can be awaited
    // again after the cancel.
    EXPECT_FALSE(guest.await(id, 300).arrived);
    guest.cancel(id);
    const UsbGuest::Answer cancelled = guest.await(id);
    ASSERT_TRUE(cancelled.arrived);
    EXPECT_EQ(cancelled.status, usb_redir_cancelled);
}

// ---- Who reaches the device ---------------------------------------------------------------------

// What a process of another user (nobody) gets from the socket: run in a child that drops to
// that user. 0: connect refused for lack of permission; 1: connected and closed by the target
// before a single byte; 2: connected and given data; 3: something else.
int otherUserAttempt(const std::string& socketPath)
{
    // Giving up root for all three user ids cannot be undone, so it is done in a child and the
    // test process keeps its rights.
    const pid_t child = ::fork();
    if (child == 0) {
        // The group has to change first; once the user id is dropped, the process may no longer
        // change its group.
        if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)
            ::_exit(3);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
        // _exit leaves at once, without running the exit handlers or flushing the output buffers
        // copied from the test process.
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            ::_exit(errno == EACCES ? 0 : 3);
        // Limits the wait for a target that accepts the connection but neither closes it nor
        // sends: recv then fails and the result is 3.
        timeval guard{10, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
        char byte;
        const ssize_t got = ::recv(fd, &byte, 1, 0);
        ::_exit(got == 0 ? 1 : got > 0 ? 2 : 3);
    }
    int status = 0;
    // A child killed by a signal has no exit code and counts as something else too.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return 3;
    return WEXITSTATUS(status);
}

TEST_F(UsbTarget, TheSocketIsTheOwnersAlone)
{
    start();
    struct stat info;
    // lstat does not follow links, so a symbolic link to a socket would fail the next check.
    ASSERT_EQ(::lstat(socketPath.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(info.st_uid, ::geteuid());

    // The checks above need no special rights and have run by now; only the part below is skipped.
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's attempt needs root to become that user";
    // The mode keeps another user out (the folder too, were it open); with both opened up, the
    // target itself refuses them.
    ASSERT_EQ(::chmod(sockets.path().c_str(), 0711), 0);
    // The folder can be passed through now, so this refusal comes from the socket's own 0600 mode.
    EXPECT_EQ(otherUserAttempt(socketPath), 0);
    ASSERT_EQ(::chmod(socketPath.c_str(), 0666), 0);
    // With mode 0666 the kernel lets the connection through, and a result of 1 means that the
    // target closed it without sending anything.
    EXPECT_EQ(otherUserAttempt(socketPath), 1);
    // Still 1, the guest from start(): the refused connection is not counted as accepted.
    EXPECT_EQ(target->acceptedConnections(), 1u);
    // The owner's guest was not disturbed.
    EXPECT_EQ(guest.command({0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 8, true).status, 0);
}

TEST_F(UsbTarget, StoppingRemovesTheSocket)
{
    start();
    target->stop();
    server.join();
    // Leaves the pointer null, so TearDown() does not stop and join a second time.
    target.reset();
    struct stat info;
    EXPECT_NE(::lstat(socketPath.c_str(), &info), 0);
}

TEST(UsbTargetListen, RefusesPathsThatCannotBeSockets)
{
    TempDir dir;
    const std::string image = dir.file("disk.img");
    ASSERT_EQ(makeFactoryImage(image, FactorySettings()), frOk);
    spEmulatedDrive drive(new EmulatedDrive(image, "PLXTEST42"));
    struct Case {
        const char* name;
        std::string path;
        UsbListenError::Code code;
    };
    const std::string taken = dir.file("taken");
    std::FILE* f = std::fopen(taken.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    // Folders where someone else could swap the socket for a link once it is bound. Another
    // user's folder needs root to make; without root the target cannot even bind in it.
    const std::string open = dir.file("open"), shared = dir.file("shared"), others = dir.file("others");
    for (const auto& [folder, mode] : {std::pair{open, 01777}, std::pair{shared, 0770}, std::pair{others, 0700}}) {
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(::chmod(folder.c_str(), mode_t(mode)), 0);
    }
    if (::geteuid() == 0)
        ASSERT_EQ(::chown(others.c_str(), 65534, 65534), 0);
    else
        ASSERT_EQ(::chmod(others.c_str(), 0500), 0);
    const Case cases[] = {
        {"empty", "", UsbListenError::BadPath},
        {"too long for sun_path", dir.file(std::string(120, 'x')), UsbListenError::BadPath},
        {"a file is there already", taken, UsbListenError::SystemError},
        {"no such folder", dir.file("none/usb.sock"), UsbListenError::SystemError},
        {"a folder anyone may change", open + "/usb.sock", UsbListenError::UnsafeFolder},
        {"a folder the group may change", shared + "/usb.sock", UsbListenError::UnsafeFolder},
        {"another user's folder", others + "/usb.sock",
         ::geteuid() == 0 ? UsbListenError::UnsafeFolder : UsbListenError::SystemError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UsbTargetSettings settings;
        settings.socketPath = c.path;
        UsbRedirTarget target(drive, settings);
        UsbListenError error;
        EXPECT_FALSE(target.listen(error));
        EXPECT_EQ(error.code, c.code);
    }
    // A refused bind never removes what was there, and nothing is left in a folder refused.
    struct stat info;
    EXPECT_EQ(::lstat(taken.c_str(), &info), 0);
    for (const std::string& folder : {open, shared, others})
        EXPECT_NE(::lstat((folder + "/usb.sock").c_str(), &info), 0) << folder;
}

// What a user who can rename the socket's folder tries once the socket is bound: the folder
// moved aside, and a chain of links put in its place that ends at a file the target must not
// touch. The socket still gets its mode in the folder it was made in; the file keeps its own.
TEST(UsbTargetListen, LinksSwappedInAfterTheBindChangeNothingElse)
{
    TempDir dir;
    const std::string image = dir.file("disk.img");
    ASSERT_EQ(makeFactoryImage(image, FactorySettings()), frOk);
    spEmulatedDrive drive(new EmulatedDrive(image, "PLXTEST42"));
    const std::string folder = dir.file("sockets"), moved = dir.file("sockets.moved"), lure = dir.file("lure");
    const std::string victim = dir.file("victim");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(lure.c_str(), 0700), 0);
    std::FILE* f = std::fopen(victim.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    ASSERT_EQ(::chmod(victim.c_str(), 0644), 0);

    for (const bool folderGiven : {false, true}) {
        SCOPED_TRACE(folderGiven ? "the folder held by the caller" : "the folder opened by the target");
        UsbTargetSettings settings;
        settings.socketPath = folder + "/usb.sock";
        const int held = folderGiven ? ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
        settings.folderFd = held;
        settings.afterBind = [&] {
            ASSERT_EQ(::rename(folder.c_str(), moved.c_str()), 0);
            ASSERT_EQ(::symlink(victim.c_str(), (lure + "/link2").c_str()), 0);
            ASSERT_EQ(::symlink((lure + "/link2").c_str(), (lure + "/usb.sock").c_str()), 0);
            ASSERT_EQ(::symlink(lure.c_str(), folder.c_str()), 0);
        };
        {
            UsbRedirTarget target(drive, settings);
            UsbListenError error;
            EXPECT_TRUE(target.listen(error)) << error.sysError;
            struct stat info;
            ASSERT_EQ(::stat(victim.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, 0644u);
            ASSERT_EQ(::lstat((moved + "/usb.sock").c_str(), &info), 0);
            EXPECT_TRUE(S_ISSOCK(info.st_mode));
            EXPECT_EQ(info.st_mode & 07777, 0600u);
        }
        // Removed from the folder it was made in; the links and what they lead to stay.
        struct stat info;
        EXPECT_NE(::lstat((moved + "/usb.sock").c_str(), &info), 0);
        EXPECT_EQ(::lstat((lure + "/usb.sock").c_str(), &info), 0);
        EXPECT_EQ(::lstat(victim.c_str(), &info), 0);
        if (held >= 0)
            ::close(held);
        ASSERT_EQ(::unlink(folder.c_str()), 0);
        ASSERT_EQ(::unlink((lure + "/usb.sock").c_str()), 0);
        ASSERT_EQ(::unlink((lure + "/link2").c_str()), 0);
        ASSERT_EQ(::rename(moved.c_str(), folder.c_str()), 0);
    }
}

} // namespace
