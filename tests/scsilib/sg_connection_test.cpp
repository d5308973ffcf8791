/*
 * Drives the Linux side of the SCSI library against a fake sysfs tree, with a function in place of
 * the SG_IO call. Commands from the cartridge and generic classes pass through a connection, which
 * checks them against the registered opcodes and the caller's buffer before it calls that
 * function. The tests then compare the request that arrived, or the verdict drawn from the
 * scripted status, residue and errno. Further tests cover the transfer limit, the errors of
 * opening a node and the decoding of mount table fields.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>

#include "scsilib/linux/MountTable.h"
#include "scsilib/ScsiCartridge.h"
#include "scsilib/ScsiDrivesManager.h"
#include "sysfs_fixture.h"

using namespace VarnoScsiLib;

namespace {

// The outcome the fake SG_IO call reports.
struct Outcome {
    // The tables below fill this struct by position, so the order of the fields must stay. {0,
    // 0x02, 0, 0x08, 0, true}, for example, is a call that succeeded, with the status CHECK
    // CONDITION, a driver status of 0x08 and sense data.
    int rc = 0;
    uint8_t status = 0;
    uint16_t host = 0;
    uint16_t driver = 0;
    // Bytes of the request that were not moved: 512 on a 1024-byte transfer means half of it
    // arrived.
    int resid = 0;
    bool writeSense = false;
    int sysError = 0; // errno of a failing call (rc != 0)
};

// Keeps what reached the fake call. A request is a shallow copy whose pointers may be stale after
// the call, so they are good for comparing alone; the command bytes are copied out because they
// have to be read later.
struct Recorder {
    std::vector<sg_io_hdr_t> requests;
    std::vector<std::vector<uint8_t>> cdbs;
    Outcome outcome;
};

// The returned function holds a reference to the recorder, which must outlive every connection
// that uses it. The outcome is looked up at call time, so a test can change it between two
// commands on the same drive.
SgIoFunction recording(Recorder& recorder)
{
    return [&recorder](int, sg_io_hdr_t& request) {
        // Copied before the answer is filled in, so the recording shows the request as the
        // connection sent it.
        recorder.requests.push_back(request);
        recorder.cdbs.emplace_back(request.cmdp, request.cmdp + request.cmd_len);
        request.status = recorder.outcome.status;
        request.host_status = recorder.outcome.host;
        request.driver_status = recorder.outcome.driver;
        request.resid = recorder.outcome.resid;
        if (recorder.outcome.writeSense) {
            // A rising pattern from 0x80 shows both where sense bytes end up and how many of them
            // were copied.
            for (unsigned i = 0; i < request.mx_sb_len; ++i)
                request.sbp[i] = uint8_t(0x80 + i);
            request.sb_len_wr = request.mx_sb_len;
        }
        // errno is set last, so that nothing in this function can change it before the connection
        // reads it.
        if (recorder.outcome.rc != 0)
            errno = recorder.outcome.sysError;
        return recorder.outcome.rc;
    };
}

// The drive is declared after the recorder and so destroyed before it, which keeps the reference
// inside the recording function valid for as long as the drive exists.
struct SgConnectionTest : ::testing::Test {
    SysfsFixture fixture;
    Recorder recorder;
    spDriveInfo drive;

    void SetUp() override
    {
        LinuxPlatformSettings settings = fixture.settings();
        settings.sgIo = recording(recorder);
        settings.timeoutMs = 12345;
        // The registry is gone when SetUp returns, so the drive record has to keep what it needs
        // to open connections later. Tests count requests from zero, so finding the drives must
        // not send a command either.
        SysfsRegistry registry(settings);
        std::list<spDriveInfo> drives;
        ASSERT_TRUE(EnumerateDrives(registry, drives));
        drive = drives.front();
    }

    // A connection to the drive with `opcodes` registered.
    spScsiConnection openRegistered(const std::list<unsigned char>& opcodes)
    {
        // Opcodes are built into a list, masked and then registered, in that order. The checks are
        // EXPECT because ASSERT cannot be used in a function that returns a value; callers
        // therefore assert the returned connection before they use it.
        spScsiConnection connection;
        EXPECT_TRUE(GetDriveService(drive)->OpenConnection(connection));
        _ClientOpcodeList list;
        EXPECT_TRUE(BuildClientOpcodeList(opcodes, 3, list));
        ApplyRegistrationMask(list);
        EXPECT_TRUE(connection && connection->RegisterOpcodes(list));
        return connection;
    }
};

TEST_F(SgConnectionTest, RequestsCarryTheCommandBufferAndTimeout)
{
    ScsiCartridge cartridge(drive);
    std::vector<uint8_t> buffer(1536);
    ASSERT_TRUE(cartridge.Read10(5, 3, buffer.data(), 1536));
    ASSERT_TRUE(cartridge.Write10(6, 1, buffer.data(), 512));
    ASSERT_TRUE(cartridge.StartStop());
    // Exactly three requests: opening and registering must not send commands of their own.
    ASSERT_EQ(recorder.requests.size(), 3u);

    // In the 10-byte commands the block address is big-endian in bytes 2 to 5 and the block count
    // in bytes 7 and 8. Three blocks of 512 bytes give the length 1536.
    struct Expected {
        int direction;
        unsigned length;
        std::vector<uint8_t> cdb;
    } expected[] = {{SG_DXFER_FROM_DEV, 1536, {0x28, 0, 0, 0, 0, 5, 0, 0, 3, 0}},
                    {SG_DXFER_TO_DEV, 512, {0x2A, 0, 0, 0, 0, 6, 0, 0, 1, 0}},
                    {SG_DXFER_NONE, 0, {0x1B, 0, 0, 0, 0, 0}}};
    for (size_t i = 0; i < 3; ++i) {
        const sg_io_hdr_t& r = recorder.requests[i];
        EXPECT_EQ(r.interface_id, 'S');
        EXPECT_EQ(r.dxfer_direction, expected[i].direction) << i;
        EXPECT_EQ(r.dxfer_len, expected[i].length) << i;
        // The caller's own buffer must reach the kernel, not a copy of it, and a command without
        // data carries a null pointer.
        EXPECT_EQ(r.dxferp, expected[i].length ? static_cast<void*>(buffer.data()) : nullptr) << i;
        EXPECT_EQ(recorder.cdbs[i], expected[i].cdb) << i;
        EXPECT_EQ(r.mx_sb_len, 64);
        EXPECT_NE(r.sbp, nullptr);
        EXPECT_EQ(r.timeout, 12345u);
    }
}

TEST_F(SgConnectionTest, FailedCommandsNeverReadAsSuccess)
{
    // Success takes a call that returned 0, a good status, no host error and a residue of 0.
    // Driver status 0x08 just announces sense data, so with a good status it still counts as
    // success. A residue of -1 would mean more bytes moved than were asked for, and fails.
    struct Case {
        const char* name;
        Outcome outcome;
        bool ok;
    } cases[] = {
        {"good", {}, true},
        {"ioctl failed", {-1, 0, 0, 0, 0, false}, false},
        {"check condition", {0, 0x02, 0, 0x08, 0, true}, false},
        {"busy", {0, 0x08, 0, 0, 0, false}, false},
        {"host error (DID_NO_CONNECT)", {0, 0, 0x01, 0, 0, false}, false},
        {"timeout (DID_TIME_OUT)", {0, 0, 0x03, 0, 0, false}, false},
        {"driver error", {0, 0, 0, 0x04, 0, false}, false},
        {"recovered with sense", {0, 0, 0, 0x08, 0, true}, true},
        {"short write", {0, 0, 0, 0, 512, false}, false},
        {"impossible residue", {0, 0, 0, 0, -1, false}, false},
    };
    for (const Case& c : cases) {
        recorder.outcome = c.outcome;
        ScsiCartridge cartridge(drive);
        std::vector<uint8_t> buffer(1024);
        EXPECT_EQ(cartridge.Write10(0, 2, buffer.data(), 1024), c.ok) << c.name;
    }
}

TEST_F(SgConnectionTest, ShortAnswersFailExceptForInquiry)
{
    ScsiCartridge cartridge(drive);
    // Leaves 96 of 255 bytes. An inquiry asks for the most it can take and drives may answer with
    // less, so this short answer is accepted.
    recorder.outcome.resid = 255 - 96;
    _InquiryData inquiry;
    EXPECT_TRUE(cartridge.Inquiry(inquiry));
    std::vector<uint8_t> buffer(1024);
    recorder.outcome.resid = 512;
    EXPECT_FALSE(cartridge.Read10(0, 2, buffer.data(), 1024));
    // The capacity answer is 8 bytes long, the last block and then the block size. With 4 missing
    // the size never arrived, so the command has to fail.
    recorder.outcome.resid = 4;
    unsigned blocks = 1, size = 1;
    EXPECT_FALSE(cartridge.Capacity(blocks, size));
}

TEST_F(SgConnectionTest, StatusAndEighteenBytesOfSenseReachTheResult)
{
    spScsiConnection connection = openRegistered({0x1B});
    ASSERT_TRUE(connection);

    _ScsiCommand command;
    std::memset(&command, 0, sizeof command);
    command.cdb[0] = 0x1B;
    command.cdbLength = 6;
    _ClientCommand record;
    ASSERT_TRUE(BuildClientCommand(command, record));
    recorder.outcome = {0, 0x02, 0, 0x08, 0, true};
    _ClientResult result;
    // The call fails, yet the result must be filled, because status and sense are what tells the
    // caller why.
    EXPECT_FALSE(connection->Execute(record, nullptr, result));
    EXPECT_EQ(result.bytes[0], 0x02);
    for (size_t i = 0; i < 18; ++i)
        EXPECT_EQ(result.bytes[4 + i], uint8_t(0x80 + i)) << i;
    // Sense starts at byte 4 and 18 bytes of it end at byte 21. Had a nineteenth been copied, 0x92
    // would stand here.
    EXPECT_EQ(result.bytes[22], 0);
    EXPECT_TRUE(connection->Release());
    EXPECT_TRUE(connection->Close());
}

TEST_F(SgConnectionTest, UnregisteredOpcodesAndMismatchedBuffersNeverReachTheDevice)
{
    spScsiConnection connection = openRegistered({0x28});
    ASSERT_TRUE(connection);

    std::vector<uint8_t> buffer(512), other(512);
    _ScsiCommand command;
    std::memset(&command, 0, sizeof command);
    command.cdb[0] = 0x2A;
    command.cdbLength = 10;
    command.toDevice = true;
    command.data = buffer.data();
    command.dataLength = 512;
    _ClientCommand record;
    _ClientResult result;
    ASSERT_TRUE(BuildClientCommand(command, record));
    EXPECT_FALSE(connection->Execute(record, buffer.data(), result)); // 0x2A not registered

    command.cdb[0] = 0x28;
    command.toDevice = false;
    ASSERT_TRUE(BuildClientCommand(command, record));
    // The opcode is allowed now, but the record was built for a buffer and none is passed beside
    // it.
    EXPECT_FALSE(connection->Execute(record, nullptr, result));
    // The record is matched against the low part of the buffer's address. Two buffers that happen
    // to share it cannot be told apart, so the check is made just when they differ.
    if (LowAddress(other.data()) != LowAddress(buffer.data())) {
        EXPECT_FALSE(connection->Execute(record, other.data(), result));
    }
    EXPECT_TRUE(recorder.requests.empty());
    // The same record with its own buffer passes, which shows that the refusals above came from
    // the buffer and not from the command.
    EXPECT_TRUE(connection->Execute(record, buffer.data(), result));
    EXPECT_EQ(recorder.requests.size(), 1u);

    // After the release nothing is registered any more.
    EXPECT_TRUE(connection->Release());
    EXPECT_FALSE(connection->Execute(record, buffer.data(), result));
    EXPECT_EQ(recorder.requests.size(), 1u);
    EXPECT_TRUE(connection->Close());
}

TEST_F(SgConnectionTest, FailuresTellAGoneDriveFromASilentOneAndARefusedCommand)
{
    using F = ScsiCommandFailure;
    // The SCSI device's state in sysfs as the command comes back: "deleted" while the kernel
    // takes a pulled-out disk away.
    const auto state = fixture.sys / "class/scsi_generic/sg0/device/state";
    // ENODEV, ENOENT and DID_NO_CONNECT mean an unplugged drive whatever sysfs says. DID_ERROR,
    // DID_BAD_TARGET and a driver error depend on the device's state. A timeout stays NotAnswering
    // even for a deleted device, and a check condition stays Other, since the drive did answer.
    struct Case {
        const char* name;
        Outcome outcome;
        const char* deviceState;
        F::Code code;
    } cases[] = {
        {"good", {0, 0, 0, 0, 0, false, 0}, "running", F::None},
        {"node gone", {-1, 0, 0, 0, 0, false, ENODEV}, "running", F::Unplugged},
        {"node removed", {-1, 0, 0, 0, 0, false, ENOENT}, "running", F::Unplugged},
        {"longer than the queue", {-1, 0, 0, 0, 0, false, EINVAL}, "running", F::Rejected},
        {"out of memory", {-1, 0, 0, 0, 0, false, ENOMEM}, "running", F::Rejected},
        {"DID_NO_CONNECT", {0, 0, 0x01, 0, 0, false, 0}, "running", F::Unplugged},
        // usb-storage's word for a pulled-out disk's last command, and for a command its disk
        // refused without sense: the device's presence tells them apart.
        {"DID_ERROR mid-transfer, device removed", {0, 0, 0x07, 0, 4096, false, 0}, "deleted", F::Unplugged},
        {"DID_ERROR mid-transfer, device on its way out", {0, 0, 0x07, 0, 4096, false, 0}, "cancel", F::Unplugged},
        {"DID_ERROR, device still there", {0, 0, 0x07, 0, 0, false, 0}, "running", F::Other},
        {"DID_BAD_TARGET, device removed", {0, 0, 0x04, 0, 0, false, 0}, "deleted", F::Unplugged},
        {"DID_BAD_TARGET, device still there", {0, 0, 0x04, 0, 0, false, 0}, "running", F::Other},
        {"driver error, device removed", {0, 0, 0, 0x04, 0, false, 0}, "deleted", F::Unplugged},
        {"DID_TIME_OUT", {0, 0, 0x03, 0, 0, false, 0}, "deleted", F::NotAnswering},
        {"DID_ABORT", {0, 0, 0x05, 0, 0, false, 0}, "running", F::NotAnswering},
        {"driver timeout", {0, 0, 0, 0x06, 0, false, 0}, "running", F::NotAnswering},
        {"DID_BUS_BUSY", {0, 0, 0x02, 0, 0, false, 0}, "running", F::Other},
        {"check condition", {0, 0x02, 0, 0x08, 0, true, 0}, "running", F::Other},
        {"check condition of a disk then removed", {0, 0x02, 0, 0x08, 0, true, 0}, "deleted", F::Other},
        {"short transfer", {0, 0, 0, 0, 512, false, 0}, "running", F::Other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.outcome = c.outcome;
        // The state has to be in place before the command, because it is looked up while the
        // failure is being judged.
        SysfsFixture::write(state, std::string(c.deviceState) + "\n");
        ScsiGeneric generic(drive);
        std::vector<uint8_t> data(4096);
        const bool ok = generic.Read10(0, 8, data.data(), uint32_t(data.size()));
        EXPECT_EQ(ok, c.code == F::None);
        EXPECT_EQ(generic.LastCommandFailure().code, c.code);
        // Every user of the drive record sees the same verdict.
        EXPECT_EQ(GetLastCommandFailure(drive).code, c.code);
        // errno has a meaning just when the call itself failed; otherwise the host and driver
        // status carry the reason and must be kept as they came.
        if (c.outcome.rc != 0) {
            EXPECT_EQ(GetLastCommandFailure(drive).sysError, c.outcome.sysError);
        } else {
            EXPECT_EQ(GetLastCommandFailure(drive).hostStatus, c.outcome.host);
            EXPECT_EQ(GetLastCommandFailure(drive).driverStatus, c.outcome.driver);
        }
    }
}

// The kernel takes a pulled-out disk's node away a moment after its last command failed: the
// failure waits for that within its grace, and a disk still there then refused the command.
TEST(SgPresenceGrace, AHostErrorIsAnUnplugOnlyWhenTheDeviceGoesWithinTheGrace)
{
    // The call itself succeeds and the error is in the host status alone, so the verdict depends
    // on whether the device is still present.
    const auto hostError = [](int, sg_io_hdr_t& request) {
        request.host_status = 0x07; // DID_ERROR
        return 0;
    };
    // A grace of 0 must still allow one check, or the device gone at once would be missed. The
    // 5000 ms are an upper bound for a device that goes at the third check, while 60 ms keep the
    // case that waits in vain short.
    struct Case {
        const char* name;
        int presentFor; // checks that still find the device; -1: it stays
        unsigned graceMs;
        ScsiCommandFailure::Code code;
    } cases[] = {
        {"gone at once", 0, 0, ScsiCommandFailure::Unplugged},
        {"gone a moment later", 2, 5000, ScsiCommandFailure::Unplugged},
        {"still there after the grace", -1, 60, ScsiCommandFailure::Other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int checks = 0;
        SgPresence presence;
        presence.graceMs = c.graceMs;
        // With presentFor at 2 the first two checks find the device and the third does not. A
        // negative value is tested first, so the device then stays for good and the counter does
        // not move.
        presence.present = [&checks, &c] { return c.presentFor < 0 || checks++ < c.presentFor; };
        // The null device supplies a valid descriptor that the fake call never touches. It is
        // handed over to the connection and not closed here.
        SgConnection connection(::open("/dev/null", O_RDONLY | O_CLOEXEC), hostError, 1000, presence);
        _ClientOpcodeList list;
        ASSERT_TRUE(BuildClientOpcodeList({0x00}, 3, list));
        ApplyRegistrationMask(list);
        ASSERT_TRUE(connection.RegisterOpcodes(list));
        _ClientCommand record;
        _ScsiCommand command = {};
        command.cdbLength = 6; // TEST UNIT READY
        command.option = 2;
        ASSERT_TRUE(BuildClientCommand(command, record));
        _ClientResult result;
        EXPECT_FALSE(connection.Execute(record, nullptr, result));
        EXPECT_EQ(connection.LastFailure().code, c.code);
        // The host status is kept with either verdict, so the cause can still be reported.
        EXPECT_EQ(connection.LastFailure().hostStatus, 0x07u);
    }
}

TEST_F(SgConnectionTest, ANodeThatVanishedBetweenCommandsIsAnUnpluggedDrive)
{
    ScsiGeneric generic(drive);
    // The node goes after the ScsiGeneric object was made, so the failure shows that the node is
    // opened for the command. That open ends with ENOENT and the SG_IO function is never reached.
    std::filesystem::remove(fixture.dev / "sg0");
    uint8_t data[512];
    EXPECT_FALSE(generic.Read10(0, 1, data, sizeof data));
    EXPECT_EQ(GetLastCommandFailure(drive).code, ScsiCommandFailure::Unplugged);
    EXPECT_EQ(GetLastCommandFailure(drive).sysError, ENOENT);
    EXPECT_TRUE(recorder.requests.empty());
}

TEST(SgLimits, TheQueueAndTheDriveBoundEveryCommand)
{
    const std::string device = "devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0/host6/target6:0:0/6:0:0:0";
    // Builds a 64-byte Block Limits page: its code in byte 1, the 60 bytes after the header in
    // byte 3 and the maximum transfer length in blocks, big-endian, in bytes 8 to 11. A length of
    // 0 means that the drive reports no limit.
    auto blockLimits = [](uint32_t blocks) {
        std::string page(64, '\0');
        page[1] = char(0xB0);
        page[3] = 0x3C;
        page[8] = char(blocks >> 24);
        page[9] = char(blocks >> 16);
        page[10] = char(blocks >> 8);
        page[11] = char(blocks);
        return page;
    };
    // The sources use different units: the queue counts KiB, the SCSI device 512-byte sectors and
    // the drive its own blocks. 240 sectors are therefore 120 KiB, and 64 blocks are 32768 bytes.
    // The smallest known value wins, so 0xFFFF blocks do not lift a queue limit of 120 KiB.
    struct Case {
        const char* name;
        std::string maxSectorsKb;  // the block queue's, "" when absent
        std::string maxSectors;    // the SCSI device's (usb-storage), "" when absent
        std::string vpdFile;       // the kernel's copy of the Block Limits page, "" when absent
        int vpdAnswerBlocks;       // what the drive answers when asked; -1: it refuses
        bool known;
        uint64_t bytes;
    } cases[] = {
        {"nothing known", "", "", "", -1, false, 0},
        {"usb-storage at high speed", "120", "240", "", -1, true, 120 * 1024},
        {"queue only", "1280", "", "", -1, true, 1280 * 1024},
        {"usb-storage without a disk driver", "", "240", "", -1, true, 120 * 1024},
        {"the smaller of queue and device", "512", "240", "", -1, true, 120 * 1024},
        {"the drive's page in sysfs", "1280", "", blockLimits(64), -1, true, 64 * 512},
        {"the drive's page says nothing", "1280", "", blockLimits(0), -1, true, 1280 * 1024},
        {"the drive asked", "1280", "", "", 128, true, 128 * 512},
        {"the drive above the queue", "120", "", "", 0xFFFF, true, 120 * 1024},
        {"the drive alone", "", "", "", 32, true, 32 * 512},
    };
    for (const Case& c : cases) {
        // A new tree for each case keeps one case's files from counting in the next.
        SysfsFixture fixture;
        if (!c.maxSectorsKb.empty())
            SysfsFixture::write(fixture.sys / "block/sdb/queue/max_sectors_kb", c.maxSectorsKb + "\n");
        if (!c.maxSectors.empty())
            SysfsFixture::write(fixture.sys / device / "max_sectors", c.maxSectors + "\n");
        if (!c.vpdFile.empty())
            SysfsFixture::write(fixture.sys / device / "vpd_pgb0", c.vpdFile);
        LinuxPlatformSettings settings = fixture.settings();
        std::vector<std::vector<uint8_t>> asked;
        settings.sgIo = [&asked, &c, &blockLimits](int, sg_io_hdr_t& request) {
            asked.emplace_back(request.cmdp, request.cmdp + request.cmd_len);
            if (c.vpdAnswerBlocks < 0) {
                request.status = kStatusCheckCondition;
                return 0;
            }
            const std::string page = blockLimits(uint32_t(c.vpdAnswerBlocks));
            std::memcpy(request.dxferp, page.data(), std::min<size_t>(page.size(), request.dxfer_len));
            // The residue is what the page did not fill: 0 for a request of 64 bytes, 191 for one
            // of 255. Without it a longer request would look completely answered.
            request.resid = int(request.dxfer_len) - int(std::min<size_t>(page.size(), request.dxfer_len));
            return 0;
        };
        SysfsRegistry registry(settings);
        std::vector<spScsiService> drives;
        ASSERT_TRUE(registry.MatchDrives(drives)) << c.name;
        uint64_t bytes = 0;
        EXPECT_EQ(drives.front()->MaxTransferLength(512, bytes), c.known) << c.name;
        if (c.known) {
            EXPECT_EQ(bytes, c.bytes) << c.name;
        }
        // The drive is asked only when the kernel has no copy of its page, and only once.
        EXPECT_TRUE(drives.front()->MaxTransferLength(512, bytes) == c.known) << c.name;
        // INQUIRY with the bit for vital product data set in byte 1, page 0xB0 and room for 0x40 =
        // 64 bytes.
        const std::vector<uint8_t> inquiry{0x12, 0x01, 0xB0, 0x00, 0x40, 0x00};
        if (c.vpdFile.empty()) {
            // Two questions about the limit have been put by now, so one command means that the
            // answer is remembered, and a refusal as well.
            ASSERT_EQ(asked.size(), 1u) << c.name;
            EXPECT_EQ(asked.front(), inquiry) << c.name;
        } else {
            EXPECT_TRUE(asked.empty()) << c.name;
        }
    }
}

TEST(SgOpen, OpenFailuresAreClassified)
{
    SysfsFixture fixture;
    spScsiConnection connection;
    ScsiAccessError error;
    const std::string missing = (fixture.dev / "sg9").string();
    EXPECT_FALSE(OpenSgConnection(missing, SystemSgIo, 1000, connection, error));
    EXPECT_FALSE(connection);
    EXPECT_EQ(error.code, ScsiAccessError::NoDevice);
    EXPECT_EQ(error.sysError, ENOENT);
    EXPECT_EQ(error.node, missing);

    // Root may open the file whatever its permission bits say, so the refusal can be tested for
    // other users alone.
    if (::geteuid() != 0) {
        // Read permission is not enough, since the connection opens the node for writing too.
        std::filesystem::permissions(fixture.dev / "sg0", std::filesystem::perms::owner_read);
        EXPECT_FALSE(OpenSgConnection((fixture.dev / "sg0").string(), SystemSgIo, 1000, connection, error));
        EXPECT_EQ(error.code, ScsiAccessError::PermissionDenied);
    }
    std::filesystem::permissions(fixture.dev / "sg0", std::filesystem::perms::owner_all);
    EXPECT_TRUE(OpenSgConnection((fixture.dev / "sg0").string(), SystemSgIo, 1000, connection, error));
    // The error object still holds the previous failure, so a successful open has to reset it.
    EXPECT_EQ(error.code, ScsiAccessError::None);
    ASSERT_TRUE(connection);
    EXPECT_TRUE(connection->Close());
}

TEST(SgOpen, PermissionErrorsBecomeAReason)
{
    // A read-only file system counts as denied permission because it too refuses opening for
    // writing. ENXIO means that the node exists with no device behind it, which is the same to the
    // caller as no node.
    struct Case {
        int sysError;
        ScsiAccessError::Code code;
    } cases[] = {{EACCES, ScsiAccessError::PermissionDenied}, {EPERM, ScsiAccessError::PermissionDenied},
                 {EROFS, ScsiAccessError::PermissionDenied},  {ENOENT, ScsiAccessError::NoDevice},
                 {ENXIO, ScsiAccessError::NoDevice},          {ENODEV, ScsiAccessError::NoDevice},
                 {EBUSY, ScsiAccessError::Busy},              {EIO, ScsiAccessError::Other},
                 {0, ScsiAccessError::None}};
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyOpenError(c.sysError), c.code) << c.sysError;
}

TEST(MountTable, FieldsAreUnescaped)
{
    // The mount table writes special characters as a backslash and three octal digits: 040 is 32,
    // a space, 011 is 9, a tab, and 134 is 64 + 24 + 4 = 92, the backslash itself. Too few digits,
    // or digits that are not octal, leave the text as it stands.
    struct Case {
        const char* field;
        const char* decoded;
    } cases[] = {{"/media/user/My\\040Disk", "/media/user/My Disk"},
                 {"tab\\011and\\134back", "tab\tand\\back"},
                 {"trailing\\04", "trailing\\04"},
                 {"not\\999octal", "not\\999octal"}};
    for (const Case& c : cases)
        EXPECT_EQ(DecodeMountField(c.field), c.decoded) << c.field;
}

} // namespace
