// The emulated drive as an iSCSI target, reached over loopback by a small initiator.
#include <gtest/gtest.h>

#include <cstdio>
#include <atomic>
#include <cstring>
#include <sys/syscall.h>
#include <unistd.h>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "emulator/EmulatedDrive.h"
#include "emulator/iscsi/IscsiLogin.h"
#include "emulator/iscsi/IscsiPdu.h"
#include "emulator/iscsi/IscsiTarget.h"
#include "scsilib/ScsiConstants.h"
#include "scsilib/ScsiVarnoVendor.h"
#include "emulator/factory.h"
#include "support/iscsi_initiator.h"
#include "support/temp_dir.h"
#include "support/processes.h"

namespace {

using namespace VarnoEmulator;
using iscsitest::CommandResult;
using iscsitest::Initiator;
using iscsitest::Keys;

// Two kinds of code share these small numbers. The first pair are SCSI status bytes, compared with
// CommandResult::status; the second pair are sense keys, compared with senseKey(). kCheckCondition
// and kNotReady are both 2, so swapping them would compile and even pass.
constexpr uint8_t kGood = 0x00;
constexpr uint8_t kCheckCondition = 0x02;
constexpr uint8_t kNotReady = 0x02;
constexpr uint8_t kIllegalRequest = 0x05;

// Lays out a ten-byte CDB: the block address big-endian in bytes 2 to 5, the block count
// big-endian in bytes 7 and 8. Address 10 with 128 blocks gives {opcode, 0, 0, 0, 0, 10, 0, 0,
// 128, 0}. Addresses count from the start of the data partition for the standard opcodes and from
// the start of the image for the vendor ones.
std::vector<uint8_t> cdb10(uint8_t opcode, uint32_t lba, uint16_t blocks)
{
    return {opcode, 0, uint8_t(lba >> 24), uint8_t(lba >> 16), uint8_t(lba >> 8), uint8_t(lba),
            0, uint8_t(blocks >> 8), uint8_t(blocks), 0};
}

// Has the library compute the guard instead of spelling it out here, and returns the six bytes as
// a vector so that a test can spoil one of them before sending.
std::vector<uint8_t> guarded(uint8_t opcode, uint8_t bits)
{
    uint8_t cdb[6];
    VarnoScsiLib::BuildGuardedCdb(opcode, bits, cdb);
    return std::vector<uint8_t>(cdb, cdb + 6);
}

// The step of 7 comes back to the same value after 512 bytes, since 512 * 7 is 14 * 256. The term
// i / 512 then shifts each following sector by one, so neighbouring sectors differ: with seed 3,
// sector 0 starts with 3 and sector 1 with 4. Sectors written in the wrong order therefore show up
// in a comparison.
std::vector<uint8_t> pattern(size_t length, uint8_t seed)
{
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i)
        bytes[i] = uint8_t(seed + i * 7 + i / 512);
    return bytes;
}

// The secret every login of the fixture proves it knows.
const std::string kSecret = "s3cret-of-this-run";

// Each test gets its own factory image in a temporary directory, an attached drive on it and a
// target serving on a thread of its own. SetUp() goes from image to drive to settings to listening
// socket to thread; TearDown() stops the target and joins the thread before the members that
// serve() works on are destroyed. Tests talk to the target through an Initiator, and look past it
// at the drive's counters or at the image file to see what really happened.
struct IscsiTargetTest : ::testing::Test {
    TempDir dir;
    // Initialised from dir, so it has to stay declared after it: members are built in the order of
    // their declaration.
    std::string image = dir.file("disk.img");
    spEmulatedDrive drive;
    IscsiTargetSettings settings;
    std::unique_ptr<IscsiTarget> target;
    TestThread server;
    std::string iqn;

    // A test changes its settings here before the target starts.
    virtual void adjust(IscsiTargetSettings&) {}

    // The order matters. The image must exist before the drive attaches to it, the settings must
    // be final before the target is built from them, and listen() must have succeeded before the
    // thread starts, so that port() can be asked as soon as a test body begins.
    void SetUp() override
    {
        FactorySettings factory;
        factory.version = 0x12;
        ASSERT_EQ(makeFactoryImage(image, factory), frOk);
        drive = spEmulatedDrive(new EmulatedDrive(image, "PLXTEST0001"));
        int error = 0;
        ASSERT_TRUE(drive->attach(error)) << error;
        // Port 0 lets the system pick a free port, so that tests running side by side don't
        // collide. The tests read the real number from target->port().
        settings.port = 0;
        settings.chapSecret = kSecret;
        // Called after the defaults above are set, so that an override can replace them, and
        // before the name is copied into iqn and the target is built.
        adjust(settings);
        iqn = settings.targetName;
        target.reset(new IscsiTarget(drive, settings));
        IscsiListenError listenError;
        ASSERT_TRUE(target->listen(listenError)) << listenError.sysError;
        // serve() blocks until stop() is called, hence the thread. Its result is checked in there,
        // since nobody else sees it.
        server = TestThread([this] { EXPECT_TRUE(target->serve()); });
    }

    void TearDown() override
    {
        // stop() comes first because it is what makes serve() return; joining before it would wait
        // for ever. Some tests have already stopped the target and joined the thread themselves,
        // which is why joinable() is asked.
        target->stop();
        if (server.joinable())
            server.join();
    }

    // A logged-in initiator.
    void connect(Initiator& initiator, Keys extra = {})
    {
        // An ASSERT that fails in this helper returns from the helper alone: the failure is
        // recorded, but the calling test carries on with an initiator that is not logged in. Later
        // failures in the same test may be just its consequence.
        ASSERT_TRUE(initiator.connect(target->port()));
        initiator.chapSecret = kSecret;
        ASSERT_TRUE(initiator.login(iqn, extra));
    }

    // Reads the image file through a stream of its own instead of through the target, so a write
    // test sees what reached the file and not what a read command claims. The offset is in bytes
    // from the start of the image: for a block of the data partition the caller adds the
    // partition's first block, for a raw block it doesn't.
    std::vector<uint8_t> imageBytes(uint64_t offset, size_t length)
    {
        std::vector<uint8_t> bytes(length);
        FILE* f = std::fopen(image.c_str(), "rb");
        EXPECT_NE(f, nullptr);
        std::fseek(f, long(offset), SEEK_SET);
        EXPECT_EQ(std::fread(bytes.data(), 1, length, f), length);
        std::fclose(f);
        return bytes;
    }
};

// ---- Login ------------------------------------------------------------------------------------

TEST_F(IscsiTargetTest, LoginThroughSecurityAndOperationalStages)
{
    // Walks the login by hand, one loginStep() per request, to see each answer. The arguments are
    // the current stage, the next stage and whether a transit is asked for; stage 0 is security, 1
    // operational and 3 full feature. The steps build on each other: the challenge in the second
    // answer is needed for the third request.
    Initiator initiator;
    ASSERT_TRUE(initiator.connect(target->port()));
    iscsitest::Pdu response;
    ASSERT_TRUE(initiator.loginStep(0, 1, true,
                                    {{"InitiatorName", "iqn.2024-01.com.example:a"},
                                     {"SessionType", "Normal"},
                                     {"TargetName", iqn},
                                     {"AuthMethod", "None,CHAP"}},
                                    response));
    // 0x23 is a login response. Bytes 36 and 37 hold the status class and detail, 0 meaning
    // success so far. The flags have the transit bit at 0x80, the current stage in bits 2 and 3
    // and the next stage in bits 0 and 1.
    EXPECT_EQ(response.opcode(), 0x23);
    EXPECT_EQ(response.u16(36), 0);
    EXPECT_EQ(response.flags(), 0 << 2); // no transit before the initiator has proved itself
    auto answers = iscsitest::decodeKeys(response.data);
    // The initiator lists None first, and the order of a list is its preference, yet CHAP must be
    // chosen: a target with a secret may not settle for None.
    EXPECT_EQ(answers["AuthMethod"], "CHAP");
    EXPECT_EQ(answers["TargetPortalGroupTag"], "1");
    EXPECT_EQ(answers.count("MaxRecvDataSegmentLength"), 0u); // an operational key

    // Algorithm 5 is MD5. It is listed second here, so the target has to look through the list
    // instead of judging the first entry.
    ASSERT_TRUE(initiator.loginStep(0, 1, true, {{"CHAP_A", "7,5"}}, response));
    EXPECT_EQ(response.u16(36), 0);
    EXPECT_EQ(response.flags(), 0 << 2);
    answers = iscsitest::decodeKeys(response.data);
    EXPECT_EQ(answers["CHAP_A"], "5");
    EXPECT_EQ(answers["CHAP_C"].size(), 2u + 32u); // 16 bytes of challenge
    // The answer in base64 this time ("0b"), which the standard allows as well as hexadecimal.
    const std::string hex = iscsitest::chapAnswer(answers["CHAP_I"], kSecret, answers["CHAP_C"]);
    // chapAnswer() returns "0x" and hexadecimal digits, so decoding starts at index 2 and takes
    // two digits per byte.
    std::vector<uint8_t> digest;
    for (size_t i = 2; i < hex.size(); i += 2)
        digest.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    // Base64 makes four characters out of each three bytes begun. An MD5 digest of 16 bytes needs
    // 4 * ((16 + 2) / 3) = 24 characters. EVP_EncodeBlock also writes a closing zero, which falls
    // on the string's own terminator.
    std::string base64(4 * ((digest.size() + 2) / 3), '\0');
    EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()), digest.data(), int(digest.size()));
    ASSERT_TRUE(initiator.loginStep(0, 1, true, {{"CHAP_N", "pellix"}, {"CHAP_R", "0b" + base64}}, response));
    EXPECT_EQ(response.u16(36), 0);
    EXPECT_EQ(response.flags(), 0x80 | 0 << 2 | 1); // transit from security to operational

    // Most of these offers ask for more than the target grants, so that each answer shows the
    // negotiation at work and not a mere echo.
    ASSERT_TRUE(initiator.loginStep(1, 3, true,
                                    {{"HeaderDigest", "CRC32C,None"},
                                     {"DataDigest", "CRC32C"},
                                     {"MaxRecvDataSegmentLength", "65536"},
                                     {"MaxBurstLength", "16776192"},
                                     {"FirstBurstLength", "4096"},
                                     {"ImmediateData", "Yes"},
                                     {"InitialR2T", "No"},
                                     {"MaxOutstandingR2T", "8"},
                                     {"MaxConnections", "4"},
                                     {"ErrorRecoveryLevel", "2"},
                                     {"DataPDUInOrder", "No"},
                                     {"X-com.example.Thing", "1"}},
                                    response));
    EXPECT_EQ(response.u16(36), 0);
    EXPECT_EQ(response.flags(), 0x80 | 1 << 2 | 3);
    // The target hands out a session handle with the response that completes the login. A refused
    // login carries 0 here, as LoginsWithoutTheSecretAreRefused checks.
    EXPECT_NE(response.u16(14), 0); // TSIH
    answers = iscsitest::decodeKeys(response.data);
    // How the answers come about: from a list the target picks what it supports, so "CRC32C,None"
    // yields None, while CRC32C alone leaves nothing to pick and is rejected. Numbers settle on
    // the smaller side: 16776192 is cut to 1048576, but 4096 stays. InitialR2T is Yes as soon as
    // one side wants it. MaxRecvDataSegmentLength is no answer to the 65536 offered; each side
    // declares its own.
    const std::map<std::string, std::string> expected = {
        {"HeaderDigest", "None"},     {"DataDigest", "Reject"},
        {"MaxBurstLength", "1048576"}, {"FirstBurstLength", "4096"},
        {"ImmediateData", "Yes"},     {"InitialR2T", "Yes"},
        {"MaxOutstandingR2T", "1"},   {"MaxConnections", "1"},
        {"ErrorRecoveryLevel", "0"},  {"DataPDUInOrder", "Yes"},
        {"X-com.example.Thing", "NotUnderstood"},
        {"MaxRecvDataSegmentLength", std::to_string(settings.maxRecvDataSegmentLength)},
    };
    // A key missing from the answers reads as an empty string through operator[] and so fails the
    // comparison too.
    for (const auto& [key, value] : expected)
        EXPECT_EQ(answers[key], value) << key;
}

// None of these logins proves the secret, yet each is refused for its own fault. The same stage
// with complete and correct keys gives 0x0201 in the test below, so the statuses here show that
// the request itself is judged first.
TEST_F(IscsiTargetTest, RefusedLoginsEndTheConnection)
{
    struct Case {
        const char* name;
        Keys keys;
        uint8_t csg;
        uint8_t versionMin;
        uint16_t status;
    };
    // The statuses are those of the iSCSI standard: 0x0203 target not found, 0x0207 missing
    // parameter, 0x0205 unsupported version and 0x020B invalid request during login. The high byte
    // 2 marks an initiator error.
    const Case cases[] = {
        {"unknown target", {{"InitiatorName", "iqn.x:i"}, {"TargetName", "iqn.x:other"}}, 1, 0, 0x0203},
        {"no initiator name", {{"TargetName", iqn}}, 1, 0, 0x0207},
        {"no target name", {{"InitiatorName", "iqn.x:i"}, {"SessionType", "Normal"}}, 1, 0, 0x0207},
        {"unsupported version", {{"InitiatorName", "iqn.x:i"}, {"TargetName", iqn}}, 1, 1, 0x0205},
        {"full feature stage as the start", {{"InitiatorName", "iqn.x:i"}, {"TargetName", iqn}}, 3, 0, 0x020B},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Initiator initiator;
        ASSERT_TRUE(initiator.connect(target->port()));
        iscsitest::Pdu response;
        // A refusal is still an answer, so loginStep() has to return true here; the refusal itself
        // is in the status.
        ASSERT_TRUE(initiator.loginStep(c.csg, 3, true, c.keys, response, c.versionMin));
        EXPECT_EQ(response.opcode(), 0x23);
        EXPECT_EQ(response.u16(36), c.status);
        EXPECT_TRUE(initiator.closedByTarget());
    }
}

// Every way of not proving the secret ends the connection with an authentication failure, before
// a single command, a discovery included.
TEST_F(IscsiTargetTest, LoginsWithoutTheSecretAreRefused)
{
    // Both sets are complete, so the refusals below can't come from a missing name. withAuth()
    // adds the method where a case needs one.
    const Keys normal = {{"InitiatorName", "iqn.x:i"}, {"SessionType", "Normal"}, {"TargetName", iqn}};
    const Keys discovery = {{"InitiatorName", "iqn.x:i"}, {"SessionType", "Discovery"}};
    // A right answer of another connection, to replay.
    std::string replayed;
    {
        // Logs in successfully and keeps the answer it gave. The connection ends with this block,
        // and the answer was computed for a challenge that no later connection gets.
        Initiator other;
        ASSERT_TRUE(other.connect(target->port()));
        iscsitest::Pdu last;
        ASSERT_TRUE(other.chapLogin(iqn, "pellix", kSecret, last));
        replayed = other.lastAnswer;
    }
    struct Step {
        uint8_t csg;
        uint8_t nsg;
        bool transit;
        Keys keys;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps; // the last one is refused
    };
    // Takes the keys by value, so the shared sets stay as they are from one case to the next.
    const auto withAuth = [](Keys keys, const char* methods) {
        keys.emplace_back("AuthMethod", methods);
        return keys;
    };
    const std::string wrong = std::string(32, 'a');
    // RIGHT, WRONG and REPLAY are placeholders, because an answer can't be written down before the
    // challenge is known; the loop below fills them in. The cases about the user and about the
    // target proving itself use RIGHT on purpose: the answer is correct there, so the refusal must
    // come from the one thing that is off.
    const Case cases[] = {
        {"operational stage straight away", {{1, 3, true, normal}}},
        {"discovery without a login", {{1, 3, true, discovery}}},
        {"no authentication offered", {{0, 1, true, withAuth(normal, "None")}}},
        {"an unknown method only", {{0, 1, true, withAuth(normal, "SRP,KRB5")}}},
        {"no method at all, then transit", {{0, 1, true, normal}}},
        {"an algorithm other than MD5", {{0, 1, false, withAuth(normal, "CHAP")}, {0, 1, false, {{"CHAP_A", "7"}}}}},
        {"an answer before the challenge",
         {{0, 1, false, withAuth(normal, "CHAP")}, {0, 1, true, {{"CHAP_N", "pellix"}, {"CHAP_R", "0x00"}}}}},
        {"leaving the security stage without answering",
         {{0, 1, false, withAuth(normal, "CHAP")}, {0, 1, false, {{"CHAP_A", "5"}}}, {0, 1, true, {}}}},
        {"wrong secret", {{0, 1, false, withAuth(normal, "CHAP")}, {0, 1, false, {{"CHAP_A", "5"}}},
                          {0, 1, true, {{"CHAP_N", "pellix"}, {"CHAP_R", "WRONG"}}}}},
        {"wrong user", {{0, 1, false, withAuth(normal, "CHAP")}, {0, 1, false, {{"CHAP_A", "5"}}},
                        {0, 1, true, {{"CHAP_N", "nobody"}, {"CHAP_R", "RIGHT"}}}}},
        {"no user", {{0, 1, false, withAuth(normal, "CHAP")}, {0, 1, false, {{"CHAP_A", "5"}}},
                     {0, 1, true, {{"CHAP_R", "RIGHT"}}}}},
        {"an answer that is not binary", {{0, 1, false, withAuth(normal, "CHAP")}, {0, 1, false, {{"CHAP_A", "5"}}},
                                          {0, 1, true, {{"CHAP_N", "pellix"}, {"CHAP_R", "0xZZ"}}}}},
        {"a replayed answer", {{0, 1, false, withAuth(normal, "CHAP")}, {0, 1, false, {{"CHAP_A", "5"}}},
                               {0, 1, true, {{"CHAP_N", "pellix"}, {"CHAP_R", "REPLAY"}}}}},
        {"the target asked to prove itself", {{0, 1, false, withAuth(normal, "CHAP")}, {0, 1, false, {{"CHAP_A", "5"}}},
                                              {0, 1, true, {{"CHAP_N", "pellix"}, {"CHAP_R", "RIGHT"},
                                                            {"CHAP_I", "1"}, {"CHAP_C", "0x0102030405060708"}}}}},
        {"a discovery with a wrong secret", {{0, 1, false, withAuth(discovery, "CHAP")}, {0, 1, false, {{"CHAP_A", "5"}}},
                                             {0, 1, true, {{"CHAP_N", "pellix"}, {"CHAP_R", "WRONG"}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Initiator initiator;
        ASSERT_TRUE(initiator.connect(target->port()));
        // Gathers the keys of all answers so far in this connection. CHAP_I and CHAP_C arrive with
        // the answer to CHAP_A, one step before they are needed.
        std::map<std::string, std::string> challenge;
        iscsitest::Pdu response;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            Keys keys = c.steps[i].keys;
            // Works on a copy of the step's keys, made just before sending. In the case with the
            // wrong secret, steps 0 and 1 go out unchanged, and at step 2 "WRONG" becomes the
            // digest for the challenge just received, computed with 32 letters a as the secret.
            for (auto& [key, value] : keys) {
                if (value == "RIGHT")
                    value = iscsitest::chapAnswer(challenge["CHAP_I"], kSecret, challenge["CHAP_C"]);
                else if (value == "WRONG")
                    value = iscsitest::chapAnswer(challenge["CHAP_I"], wrong, challenge["CHAP_C"]);
                else if (value == "REPLAY")
                    value = replayed;
            }
            ASSERT_TRUE(initiator.loginStep(c.steps[i].csg, c.steps[i].nsg, c.steps[i].transit, keys, response));
            // Steps before the last must succeed without leaving the security stage, or the case
            // would be refused for another reason than its name says. The last response is left
            // for the checks after the loop: with three steps, 0 and 1 are checked here.
            if (i + 1 < c.steps.size()) {
                ASSERT_EQ(response.u16(36), 0);
                EXPECT_EQ(response.flags() & 0x80, 0); // never a transit before the proof
                for (const auto& [key, value] : iscsitest::decodeKeys(response.data))
                    challenge[key] = value;
            }
        }
        EXPECT_EQ(response.opcode(), 0x23);
        // Status 0x0201 is an authentication failure. All cases share it, so the refusal doesn't
        // tell the initiator which part was wrong.
        EXPECT_EQ(response.u16(36), 0x0201);
        EXPECT_EQ(response.u16(14), 0); // no session
        EXPECT_TRUE(initiator.closedByTarget());
    }
    // A command or a text request instead of a login is not answered at all.
    for (const bool text : {false, true}) {
        Initiator initiator;
        ASSERT_TRUE(initiator.connect(target->port()));
        // 0x24 is a text response. textRequest() returns a PDU either way, so the test is that its
        // opcode is not that one, while a command reports the same thing through completed.
        if (text)
            EXPECT_NE(initiator.textRequest({{"SendTargets", "All"}}).opcode(), 0x24);
        else
            EXPECT_FALSE(initiator.command(cdb10(0x28, 0, 1), 512).completed);
        EXPECT_TRUE(initiator.closedByTarget());
    }
    // Counted by the drive itself over the whole test, this shows that the read above was not
    // carried out behind a missing answer.
    EXPECT_EQ(drive->counters().bytesRead, 0u);
}

// The answer is bound to its own challenge: each connection gets a fresh one.
TEST_F(IscsiTargetTest, EveryLoginGetsAFreshChallenge)
{
    // A set drops duplicates, so four logins leave four entries only if no challenge was repeated.
    std::set<std::string> challenges;
    for (int i = 0; i < 4; ++i) {
        Initiator initiator;
        ASSERT_TRUE(initiator.connect(target->port()));
        iscsitest::Pdu last;
        ASSERT_TRUE(initiator.chapLogin(iqn, "pellix", kSecret, last));
        challenges.insert(initiator.lastChallenge);
    }
    EXPECT_EQ(challenges.size(), 4u);
}

TEST_F(IscsiTargetTest, DiscoverySessionListsTheTargetAndRefusesCommands)
{
    Initiator initiator;
    ASSERT_TRUE(initiator.connect(target->port()));
    iscsitest::Pdu response;
    // Discovery has to prove the secret too. The keys given here name no target, because the
    // initiator is about to ask for it. chapLogin() ends with the security stage, so the
    // operational stage follows as a step of its own, with nothing to negotiate.
    ASSERT_TRUE(initiator.chapLogin(iqn, "pellix", kSecret, response,
                                    {{"InitiatorName", "iqn.x:i"}, {"SessionType", "Discovery"}}));
    ASSERT_TRUE(initiator.loginStep(1, 3, true, {}, response));
    ASSERT_EQ(response.u16(36), 0);
    const iscsitest::Pdu text = initiator.textRequest({{"SendTargets", "All"}});
    ASSERT_EQ(text.opcode(), 0x24);
    auto keys = iscsitest::decodeKeys(text.data);
    EXPECT_EQ(keys["TargetName"], iqn);
    // The number after the comma is the portal group tag, the same 1 that a login answers as
    // TargetPortalGroupTag. The port is the one the system picked and not the 0 from the settings.
    EXPECT_EQ(keys["TargetAddress"], "127.0.0.1:" + std::to_string(target->port()) + ",1");

    // A discovery session serves text requests but no SCSI: the command ends without a response,
    // not with a check condition.
    const CommandResult refused = initiator.command({0x00, 0, 0, 0, 0, 0}, 0);
    EXPECT_FALSE(refused.completed);
}

// ---- What an operating system asks of a new disk ----------------------------------------------

TEST_F(IscsiTargetTest, ScanCommandsAnswerAsADisk)
{
    Initiator initiator;
    connect(initiator);
    uint64_t first = 0, blocks = 0;
    ASSERT_TRUE(drive->dataPartition(first, blocks));

    CommandResult r = initiator.command({0x00, 0, 0, 0, 0, 0}, 0); // TEST UNIT READY
    EXPECT_EQ(r.status, kGood);

    r = initiator.command({0xA0, 0, 0, 0, 0, 0, 0, 0, 0, 64, 0, 0}, 64); // REPORT LUNS
    ASSERT_EQ(r.status, kGood);
    ASSERT_EQ(r.data.size(), 16u);
    EXPECT_EQ(r.data[3], 8);
    EXPECT_EQ(std::vector<uint8_t>(r.data.begin() + 8, r.data.end()), std::vector<uint8_t>(8, 0));
    EXPECT_TRUE(r.underflow);
    EXPECT_EQ(r.residual, 48u);

    r = initiator.command({0x12, 0, 0, 0, 255, 0}, 255); // standard INQUIRY, the firmware's
    ASSERT_EQ(r.status, kGood);
    ASSERT_GE(r.data.size(), 36u);
    EXPECT_EQ(std::string(r.data.begin() + 8, r.data.begin() + 16), "Varno   ");
    EXPECT_EQ(std::string(r.data.begin() + 16, r.data.begin() + 32), "Pel lix         ");
    EXPECT_TRUE(r.underflow);
    EXPECT_EQ(r.residual, 255u - r.data.size());

    r = initiator.command({0x12, 1, 0x00, 0, 255, 0}, 255); // supported pages
    ASSERT_EQ(r.status, kGood);
    EXPECT_EQ(std::vector<uint8_t>(r.data.begin() + 4, r.data.end()),
              (std::vector<uint8_t>{0x00, 0x80, 0x83, 0xB0}));

    r = initiator.command({0x12, 1, 0x80, 0, 255, 0}, 255); // unit serial number
    ASSERT_EQ(r.status, kGood);
    EXPECT_EQ(std::string(r.data.begin() + 4, r.data.end()), "PLXTEST0001");

    r = initiator.command({0x12, 1, 0x83, 0, 255, 0}, 255); // device identification
    ASSERT_EQ(r.status, kGood);
    ASSERT_GT(r.data.size(), 8u);
    EXPECT_EQ(r.data[4] & 0x0F, 2); // ASCII
    EXPECT_EQ(r.data[5] & 0x0F, 1); // T10 vendor identification
    EXPECT_EQ(std::string(r.data.begin() + 8, r.data.end()), "Varno   Pel lix         PLXTEST0001");

    // Block limits, of the length the standard INQUIRY's claims allow: it names no later block
    // command set (no version descriptor 0x04C0-0x04FF), so the page has the first length, 0x0C.
    const CommandResult standard = initiator.command({0x12, 0, 0, 0, 255, 0}, 255);
    ASSERT_GE(standard.data.size(), 74u);
    for (size_t at = 58; at < 74; at += 2) {
        const unsigned descriptor = unsigned(standard.data[at]) << 8 | standard.data[at + 1];
        EXPECT_FALSE(descriptor >= 0x04C0 && descriptor <= 0x04FF) << descriptor;
    }
    r = initiator.command({0x12, 1, 0xB0, 0, 255, 0}, 255);
    ASSERT_EQ(r.status, kGood);
    ASSERT_EQ(r.data.size(), 16u);
    EXPECT_EQ(r.data[2] << 8 | r.data[3], 0x0C);
    EXPECT_EQ(uint32_t(r.data[8]) << 24 | r.data[9] << 16 | r.data[10] << 8 | r.data[11], 0xFFFFu);

    r = initiator.command({0x9E, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 32, 0, 0}, 32); // READ CAPACITY(16)
    ASSERT_EQ(r.status, kGood);
    ASSERT_EQ(r.data.size(), 32u);
    uint64_t last = 0;
    for (int i = 0; i < 8; ++i)
        last = last << 8 | r.data[i];
    EXPECT_EQ(last + 1, blocks);
    EXPECT_EQ(r.data[10] << 8 | r.data[11], 512);

    r = initiator.command({0x1A, 0, 0x3F, 0, 255, 0}, 255); // MODE SENSE(6), all pages
    ASSERT_EQ(r.status, kGood);
    ASSERT_EQ(r.data.size(), size_t(r.data[0]) + 1);
    EXPECT_EQ(r.data[2] & 0x80, 0); // not write protected
    EXPECT_EQ(r.data[2] & 0x10, 0x10); // DPO and FUA taken
    ASSERT_EQ(r.data[3], 8);        // one block descriptor
    EXPECT_EQ(uint64_t(r.data[4]) << 24 | r.data[5] << 16 | r.data[6] << 8 | r.data[7], blocks);
    EXPECT_EQ(r.data[12], 0x08); // caching page first
    EXPECT_EQ(r.data[12 + 2 + r.data[13]], 0x0A);

    r = initiator.command({0x5A, 0x08, 0x08, 0, 0, 0, 0, 0, 255, 0}, 255); // MODE SENSE(10), caching, no descriptor
    ASSERT_EQ(r.status, kGood);
    ASSERT_EQ(r.data.size(), 8u + 20u);
    EXPECT_EQ(r.data[3] & 0x10, 0x10);
    EXPECT_EQ(r.data[1], 26);
    EXPECT_EQ(r.data[7], 0);
    EXPECT_EQ(r.data[8], 0x08);
    EXPECT_EQ(r.data[9], 0x12);

    r = initiator.command({0x35, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0); // SYNCHRONIZE CACHE(10)
    EXPECT_EQ(r.status, kGood);
}

TEST_F(IscsiTargetTest, RefusedRequestsCarrySense)
{
    Initiator initiator;
    connect(initiator);
    struct Case {
        const char* name;
        std::vector<uint8_t> cdb;
        uint32_t readLength;
        uint8_t lun;
        uint8_t key;
        uint8_t asc;
    };
    // The additional sense codes: 0x24 invalid field in the CDB, 0x39 saved values not supported,
    // 0x20 unknown opcode, 0x2C command out of sequence, 0x21 block address out of range, 0x25
    // logical unit not supported. In 0xC8 the two top bits ask for saved values and the rest is
    // page 0x08, which exists, so that case fails for the saved values alone.
    const Case cases[] = {
        {"unknown page", {0x12, 1, 0x86, 0, 255, 0}, 255, 0, kIllegalRequest, 0x24},
        {"page code without EVPD", {0x12, 0, 0x80, 0, 255, 0}, 255, 0, kIllegalRequest, 0x24},
        {"unknown mode page", {0x1A, 0, 0x1C, 0, 255, 0}, 255, 0, kIllegalRequest, 0x24},
        {"saved mode values", {0x1A, 0, 0xC8, 0, 255, 0}, 255, 0, kIllegalRequest, 0x39},
        {"unknown opcode, the firmware's word", {0xC7, 0, 0, 0, 0, 0}, 0, 0, kIllegalRequest, 0x20},
        {"vendor read before raw mode", cdb10(0xD8, 0, 1), 512, 0, kIllegalRequest, 0x2C},
        {"read beyond the data partition", cdb10(0x28, 0xFFFFFF00, 1), 512, 0, kIllegalRequest, 0x21},
        {"another logical unit", {0x00, 0, 0, 0, 0, 0}, 0, 1, kIllegalRequest, 0x25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandResult r = initiator.command(c.cdb, c.readLength, {}, 0, c.lun);
        // A refused command is still completed: the sense travels with the SCSI response and the
        // connection stays up, so all cases can share one session.
        ASSERT_TRUE(r.completed);
        EXPECT_EQ(r.status, kCheckCondition);
        // Fixed-format sense of 18 bytes, with 0x70 for a current error. No data may come along
        // with it.
        ASSERT_EQ(r.sense.size(), 18u);
        EXPECT_EQ(r.sense[0], 0x70);
        EXPECT_EQ(r.senseKey(), c.key);
        EXPECT_EQ(r.asc(), c.asc);
        EXPECT_TRUE(r.data.empty());
    }
    // INQUIRY of a unit that is not there: peripheral qualifier 3.
    const CommandResult none = initiator.command({0x12, 0, 0, 0, 36, 0}, 36, {}, 0, 1);
    ASSERT_EQ(none.status, kGood);
    ASSERT_FALSE(none.data.empty());
    // Qualifier 3 in the top three bits (0x60) and device type 0x1F make 0x7F. INQUIRY has to
    // succeed even for a missing unit, since it is how an initiator finds out that nothing is
    // there.
    EXPECT_EQ(none.data[0], 0x7F);
}

// The sense also goes with the status here, but an initiator may still ask for it: its own
// session's last failure, once, and no other session's.
TEST_F(IscsiTargetTest, RequestSenseReportsThisSessionsLastFailureOnce)
{
    Initiator initiator, other;
    connect(initiator);
    connect(other);
    const std::vector<uint8_t> requestSense = {0x03, 0, 0, 0, 18, 0};
    struct Case {
        const char* name;
        std::vector<uint8_t> cdb;
        uint32_t readLength;
        uint8_t key;
        uint8_t asc;
    } cases[] = {
        {"the firmware's refusal", {0xC7, 0, 0, 0, 0, 0}, 0, kIllegalRequest, 0x20},
        {"the front's refusal", {0x1A, 0, 0x1C, 0, 255, 0}, 255, kIllegalRequest, 0x24},
        {"a read beyond the partition", cdb10(0x28, 0xFFFFFF00, 1), 512, kIllegalRequest, 0x21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(initiator.command(c.cdb, c.readLength).status, kCheckCondition);
        const CommandResult elsewhere = other.command(requestSense, 18);
        ASSERT_EQ(elsewhere.status, kGood);
        ASSERT_EQ(elsewhere.data.size(), 18u);
        EXPECT_EQ(elsewhere.data[2] & 0x0F, 0);
        const CommandResult first = initiator.command(requestSense, 18);
        ASSERT_EQ(first.status, kGood);
        ASSERT_EQ(first.data.size(), 18u);
        EXPECT_EQ(first.data[0], 0x70);
        EXPECT_EQ(first.data[2] & 0x0F, c.key);
        EXPECT_EQ(first.data[12], c.asc);
        const CommandResult again = initiator.command(requestSense, 18);
        ASSERT_EQ(again.data.size(), 18u);
        EXPECT_EQ(again.data[2] & 0x0F, 0);
        EXPECT_EQ(again.data[12], 0);
    }
    // Asked of a logical unit that is not there, the reason is the sense.
    const CommandResult none = initiator.command(requestSense, 18, {}, 0, 1);
    ASSERT_EQ(none.status, kGood);
    ASSERT_EQ(none.data.size(), 18u);
    EXPECT_EQ(none.data[12], 0x25);
}

TEST_F(IscsiTargetTest, UnpluggedDriveIsNotReady)
{
    Initiator initiator;
    connect(initiator);
    // Set after the login, so the session is already up when the drive goes away. The target has
    // to report the loss as sense, 0x3A being "medium not present", and not by dropping the
    // connection.
    FaultPlan plan;
    plan.unplugAfter = 0;
    drive->setFaultPlan(plan);
    for (const auto& cdb : {std::vector<uint8_t>{0x00, 0, 0, 0, 0, 0},
                            std::vector<uint8_t>{0x9E, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 32, 0, 0}}) {
        // TEST UNIT READY carries no data, while the capacity command expects 32 bytes.
        const CommandResult r = initiator.command(cdb, cdb[0] == 0 ? 0 : 32);
        EXPECT_EQ(r.status, kCheckCondition);
        EXPECT_EQ(r.senseKey(), kNotReady);
        EXPECT_EQ(r.asc(), 0x3A);
    }
}

// ---- Data in both directions ----------------------------------------------------------------

TEST_F(IscsiTargetTest, WriteWithImmediateDataAndR2TsThenReadBack)
{
    Initiator initiator;
    // Small bursts and segments so that one command needs several R2Ts and Data-In PDUs.
    connect(initiator, {{"MaxBurstLength", "16384"},
                        {"FirstBurstLength", "4096"},
                        {"MaxRecvDataSegmentLength", "4096"}});
    uint64_t first = 0, blocks = 0;
    ASSERT_TRUE(drive->dataPartition(first, blocks));

    const std::vector<uint8_t> data = pattern(128 * 512, 3);
    CommandResult w = initiator.command(cdb10(0x2A, 10, 128), 0, data, 4096);
    ASSERT_TRUE(w.completed);
    EXPECT_EQ(w.status, kGood);
    // The write has 128 * 512 = 65536 bytes, of which 4096 travel with the command. The other
    // 61440 are asked for in bursts of at most 16384: three full ones and a rest of 12288.
    EXPECT_EQ(w.r2tLengths, (std::vector<uint32_t>{16384, 16384, 16384, 12288}));
    EXPECT_FALSE(w.underflow);
    // Block 10 counts from the start of the partition, so the file holds it at (first + 10) * 512.
    // Comparing with the file shows that the address was shifted exactly once.
    EXPECT_EQ(imageBytes((first + 10) * 512, data.size()), data);

    CommandResult r = initiator.command(cdb10(0x28, 10, 128), 128 * 512);
    ASSERT_TRUE(r.completed);
    EXPECT_EQ(r.status, kGood);
    EXPECT_EQ(r.data, data);
    // The initiator declared that it takes 4096 bytes per segment, so 65536 bytes have to arrive
    // in 16 PDUs. The target must respect the initiator's limit here, not its own.
    EXPECT_EQ(r.dataInLengths.size(), 16u);
    for (uint32_t length : r.dataInLengths)
        EXPECT_LE(length, 4096u);

    // A write that fits in its immediate data needs no R2T.
    const std::vector<uint8_t> one = pattern(512, 99);
    w = initiator.command(cdb10(0x2A, 0, 1), 0, one, 512);
    EXPECT_EQ(w.status, kGood);
    EXPECT_TRUE(w.r2tLengths.empty());
    EXPECT_EQ(imageBytes(first * 512, 512), one);

    // Without immediate data every byte is asked for.
    w = initiator.command(cdb10(0x2A, 1, 1), 0, one, 0);
    EXPECT_EQ(w.status, kGood);
    EXPECT_EQ(w.r2tLengths, std::vector<uint32_t>{512});
}

TEST_F(IscsiTargetTest, VendorCommandsReachTheFirmware)
{
    Initiator initiator;
    connect(initiator);
    using namespace VarnoScsiLib;

    // Raw mode has to be on before the vendor reads and writes below; until then they are refused,
    // as RefusedRequestsCarrySense shows.
    CommandResult r = initiator.command(guarded(Opcode::EnableRaw, kEnableRawBits | kEnableRawOnBit), 0);
    ASSERT_EQ(r.status, kGood);
    EXPECT_TRUE(drive->rawMode());

    r = initiator.command({Opcode::QueryVolumeInfo, 0, 0, 0, 0, 0}, 2);
    ASSERT_EQ(r.status, kGood);
    ASSERT_EQ(r.data.size(), 2u);
    // Compared with the mask itself, so that all its bits must be set and not just one of them.
    EXPECT_EQ(r.data[1] & kVolumeStateRaw, kVolumeStateRaw);

    r = initiator.command(cdb10(Opcode::CapacityV, 0, 0), 8);
    ASSERT_EQ(r.status, kGood);
    ASSERT_EQ(r.data.size(), 8u);
    // Again the last address plus one, but this time of the whole drive instead of the data
    // partition. The cast to 64 bits keeps the sum from wrapping.
    EXPECT_EQ((uint64_t(r.data[0]) << 24 | r.data[1] << 16 | r.data[2] << 8 | r.data[3]) + 1,
              drive->rawBlocks());

    r = initiator.command(cdb10(Opcode::ReadV, 0, 1), 512); // the master boot record
    ASSERT_EQ(r.status, kGood);
    ASSERT_EQ(r.data.size(), 512u);
    EXPECT_EQ(r.data[510], 0x55);
    EXPECT_EQ(r.data[511], 0xAA);

    const std::vector<uint8_t> sector = pattern(512, 41);
    // Raw addresses count from the start of the image, so block 70 is found at 70 * 512 without
    // the partition's offset. No immediate data is sent, so the sector comes through an R2T.
    r = initiator.command(cdb10(Opcode::WriteV, 70, 1), 0, sector, 0);
    ASSERT_EQ(r.status, kGood);
    EXPECT_EQ(imageBytes(70 * 512, 512), sector);

    // A guard byte off by one is refused by the firmware with its sense.
    std::vector<uint8_t> bad = guarded(Opcode::SwapCartridge, kSwapCartridgeBits);
    // Flips one bit of an otherwise correct command, so the guard alone can be the reason for the
    // refusal.
    bad[4] ^= 1;
    r = initiator.command(bad, 0);
    EXPECT_EQ(r.status, kCheckCondition);
    EXPECT_EQ(r.senseKey(), kIllegalRequest);
}

TEST_F(IscsiTargetTest, TransfersLongerThanAnyCommandAreRefusedWithoutData)
{
    Initiator initiator;
    connect(initiator);
    const uint32_t gib = 1u << 30;
    // The CDB asks for no blocks at all; the gibibyte is only the transfer length announced in the
    // iSCSI header. The target has to judge that number before making room for it or sending
    // anything.
    CommandResult r = initiator.command(cdb10(0x28, 0, 0), gib);
    ASSERT_TRUE(r.completed);
    EXPECT_EQ(r.status, kCheckCondition);
    EXPECT_EQ(r.asc(), 0x24);
    EXPECT_TRUE(r.dataInLengths.empty());

    // The last argument announces a length other than that of the data given. The empty list of
    // R2Ts shows that the target refused before asking for the first burst.
    r = initiator.command(cdb10(0x2A, 0, 0), 0, pattern(512, 0), 0, 0, gib);
    ASSERT_TRUE(r.completed);
    EXPECT_EQ(r.status, kCheckCondition);
    EXPECT_TRUE(r.r2tLengths.empty());

    // More immediate data than the command expects.
    r = initiator.command(cdb10(0x2A, 0, 1), 0, pattern(1024, 0), 1024, 0, 512);
    EXPECT_EQ(r.status, kCheckCondition);
    EXPECT_EQ(r.senseKey(), 0x0B);
}

// ---- Session housekeeping --------------------------------------------------------------------

TEST_F(IscsiTargetTest, NopPingIsEchoed)
{
    Initiator initiator;
    connect(initiator);
    const std::vector<uint8_t> ping = {'p', 'i', 'n', 'g', '!'};
    const iscsitest::Pdu pong = initiator.nop(ping);
    // 0x20 is a NOP-In. The transfer tag 0xFFFFFFFF marks it as the answer to a ping; another
    // value would ask the initiator to reply in turn.
    EXPECT_EQ(pong.opcode(), 0x20);
    EXPECT_EQ(pong.u32(20), 0xFFFFFFFFu);
    EXPECT_EQ(pong.data, ping);
}

TEST_F(IscsiTargetTest, CommandsOutsideTheWindowAreDropped)
{
    Initiator initiator;
    connect(initiator);
    // The number the session's next command would use. The two commands below are built by hand
    // around it, one far ahead and one just behind, each with a task tag of its own.
    const uint32_t good = initiator.cmdSN();
    {
        iscsitest::Pdu command;
        command.bhs[0] = 0x01;
        command.bhs[1] = 0x80;
        command.set32(16, initiator.nextItt());
        command.set32(24, good + 1000); // beyond MaxCmdSN
        ASSERT_TRUE(initiator.send(command));
        command.set32(16, initiator.nextItt());
        command.set32(24, good - 1); // already used
        ASSERT_TRUE(initiator.send(command));
    }
    // The commands above got no answer: the next PDU the target sends is the ping's.
    const iscsitest::Pdu pong = initiator.nop({1, 2, 3, 4});
    EXPECT_EQ(pong.opcode(), 0x20);
    // The dropped commands must not have moved the window either: an ordinary command is still
    // accepted after them.
    const CommandResult r = initiator.command({0x00, 0, 0, 0, 0, 0}, 0);
    EXPECT_EQ(r.status, kGood);
}

// A Data-Out numbered out of sequence stands for one that was lost: that write ends with CHECK
// CONDITION (ABORTED COMMAND, protocol service CRC error) once the rest of its data is in, writes
// nothing, and the session goes on. No later command may be taken for it.
TEST_F(IscsiTargetTest, OutOfSequenceWriteDataFailsThatWriteAlone)
{
    Initiator initiator;
    connect(initiator);
    uint64_t first = 0, blocks = 0;
    ASSERT_TRUE(drive->dataPartition(first, blocks));
    const std::vector<uint8_t> before = imageBytes(first * 512, 1024);
    struct Out {
        uint32_t dataSN;
        uint32_t offset;
    };
    struct Case {
        const char* name;
        std::vector<Out> pdus; // of 512 bytes each; the last has the Final bit
    } cases[] = {
        {"both numbered 0", {{0, 0}, {0, 512}}},
        {"the first numbered 27", {{27, 0}, {1, 512}}},
        {"the first numbered -1", {{0xFFFFFFFF, 0}, {0, 512}}},
        {"in reverse order", {{1, 512}, {0, 0}}},
    };
    const std::vector<uint8_t> data = pattern(1024, 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t itt = 0;
        iscsitest::Pdu r2t;
        ASSERT_TRUE(initiator.startWrite(cdb10(0x2A, 0, 2), 1024, itt, r2t));
        ASSERT_EQ(r2t.u32(44), 1024u);
        for (size_t i = 0; i < c.pdus.size(); ++i) {
            iscsitest::Pdu out;
            out.bhs[0] = 0x05;
            out.bhs[1] = i + 1 == c.pdus.size() ? 0x80 : 0x00;
            out.set32(16, itt);
            out.set32(20, r2t.u32(20));
            out.set32(36, c.pdus[i].dataSN);
            out.set32(40, c.pdus[i].offset);
            out.data.assign(data.begin() + c.pdus[i].offset, data.begin() + c.pdus[i].offset + 512);
            ASSERT_TRUE(initiator.send(out));
        }
        iscsitest::Pdu response;
        ASSERT_TRUE(initiator.receive(response));
        ASSERT_EQ(response.opcode(), 0x21);
        EXPECT_EQ(response.u32(16), itt);
        EXPECT_EQ(response.bhs[3], kCheckCondition);
        ASSERT_GE(response.data.size(), 2u + 14u);
        EXPECT_EQ(response.data[2 + 2] & 0x0F, 0x0B); // ABORTED COMMAND
        EXPECT_EQ(response.data[2 + 12], 0x47);
        EXPECT_EQ(response.data[2 + 13], 0x05);
        EXPECT_EQ(imageBytes(first * 512, 1024), before);
        // The session goes on, and the next command is answered for itself.
        const CommandResult next = initiator.command({0x00, 0, 0, 0, 0, 0}, 0);
        EXPECT_EQ(next.status, kGood);
    }
    EXPECT_EQ(drive->counters().bytesWritten, 0u);
    EXPECT_EQ(initiator.command(cdb10(0x2A, 0, 2), 0, data).status, kGood);
    EXPECT_EQ(imageBytes(first * 512, 1024), data);

    // Data outside what the R2T asked for is a protocol error: the connection ends.
    uint32_t itt = 0;
    iscsitest::Pdu r2t;
    ASSERT_TRUE(initiator.startWrite(cdb10(0x2A, 0, 1), 512, itt, r2t));
    iscsitest::Pdu out;
    out.bhs[0] = 0x05;
    out.bhs[1] = 0x80;
    out.set32(16, itt);
    out.set32(20, r2t.u32(20));
    out.set32(40, 512); // past the R2T
    out.data = pattern(512, 0);
    ASSERT_TRUE(initiator.send(out));
    iscsitest::Pdu reject;
    ASSERT_TRUE(initiator.receive(reject));
    EXPECT_EQ(reject.opcode(), 0x3F);
    EXPECT_EQ(reject.bhs[2], 0x04);
    EXPECT_TRUE(initiator.closedByTarget());
}

// An expected data transfer length other than what the CDB moves is no reason to refuse the
// command: it runs within what the initiator sends or takes, and the residual says the rest.
TEST_F(IscsiTargetTest, ExpectedLengthsOtherThanTheCdbsAreAnsweredWithResiduals)
{
    Initiator initiator;
    connect(initiator);
    uint64_t first = 0, blocks = 0;
    ASSERT_TRUE(drive->dataPartition(first, blocks));
    struct Case {
        const char* name;
        uint8_t opcode;
        uint16_t blocks;
        uint32_t expected;    // the initiator's expected length
        bool flaggedAsWrite;  // a read whose PDU carries the write flag and data
        uint32_t dataIn;      // bytes that come back
        bool overflow;
        uint32_t residual;
        uint32_t written;     // bytes of the pattern on the disk afterwards
    } cases[] = {
        {"read, nothing expected", 0x28, 1, 0, false, 0, true, 512, 0},
        {"read, more expected", 0x28, 1, 10000, false, 512, false, 9488, 0},
        {"read, part of a block expected", 0x28, 1, 200, false, 200, true, 312, 0},
        {"read of two blocks, one expected", 0x28, 2, 512, false, 512, true, 512, 0},
        {"read flagged as a write", 0x28, 1, 512, true, 0, true, 512, 0},
        {"write, nothing sent", 0x2A, 1, 0, false, 0, true, 512, 0},
        {"write, more sent", 0x2A, 1, 10000, false, 0, false, 9488, 512},
        {"write, part of a block sent", 0x2A, 1, 200, false, 0, true, 312, 0},
        {"write of two blocks, one sent", 0x2A, 2, 512, false, 0, true, 512, 512},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two blocks of zeros, then the command.
        ASSERT_EQ(initiator.command(cdb10(0x2A, 0, 2), 0, std::vector<uint8_t>(1024, 0)).status, kGood);
        const std::vector<uint8_t> data = pattern(c.expected, uint8_t(c.expected));
        const bool write = c.opcode == 0x2A || c.flaggedAsWrite;
        const CommandResult r = initiator.command(cdb10(c.opcode, 0, c.blocks), write ? 0 : c.expected,
                                                  write ? data : std::vector<uint8_t>(), 0, 0, c.expected);
        ASSERT_TRUE(r.completed);
        EXPECT_EQ(r.status, kGood);
        EXPECT_EQ(r.data.size(), c.dataIn);
        EXPECT_EQ(r.data, std::vector<uint8_t>(c.dataIn, 0));
        EXPECT_EQ(r.overflow, c.overflow);
        EXPECT_EQ(r.underflow, !c.overflow);
        EXPECT_EQ(r.residual, c.residual);
        std::vector<uint8_t> expected(1024, 0);
        std::copy(data.begin(), data.begin() + c.written, expected.begin());
        EXPECT_EQ(imageBytes(first * 512, 1024), expected);
    }
}

// ABORT TASK tells a task it stopped from one that is not there: a task already answered does
// not exist any more, one whose command never came is taken as received and so aborted.
TEST_F(IscsiTargetTest, AbortTaskAnswersByWhetherTheTaskStillExists)
{
    Initiator initiator;
    connect(initiator);
    constexpr uint8_t kAbortTask = 1, kFunctionComplete = 0, kTaskDoesNotExist = 1;

    const uint32_t doneCmdSN = initiator.cmdSN();
    ASSERT_EQ(initiator.command({0x00, 0, 0, 0, 0, 0}, 0).status, kGood);
    const uint32_t doneItt = initiator.lastItt();
    iscsitest::Pdu answer = initiator.taskManagement(kAbortTask, doneItt, doneCmdSN);
    EXPECT_EQ(answer.opcode(), 0x22);
    EXPECT_EQ(answer.bhs[2], kTaskDoesNotExist);
    answer = initiator.taskManagement(kAbortTask, 0x7777, doneCmdSN, false); // numbered, after it
    EXPECT_EQ(answer.bhs[2], kTaskDoesNotExist);

    // A write waiting for its data: aborted, and never answered.
    uint32_t itt = 0;
    iscsitest::Pdu r2t;
    const uint32_t writeCmdSN = initiator.cmdSN();
    ASSERT_TRUE(initiator.startWrite(cdb10(0x2A, 0, 1), 512, itt, r2t));
    answer = initiator.taskManagement(kAbortTask, itt, writeCmdSN);
    EXPECT_EQ(answer.bhs[2], kFunctionComplete);

    // A command that never came (its CmdSN skipped), referred to by a later numbered request.
    const uint32_t skipped = initiator.cmdSN();
    initiator.setCmdSN(skipped + 1);
    answer = initiator.taskManagement(kAbortTask, 0x8888, skipped, false);
    EXPECT_EQ(answer.bhs[2], kFunctionComplete);

    // The next PDU is the next command's own answer: nothing came for the aborted write.
    const CommandResult next = initiator.command({0x00, 0, 0, 0, 0, 0}, 0);
    EXPECT_TRUE(next.completed);
    EXPECT_EQ(next.status, kGood);
    EXPECT_EQ(drive->counters().bytesWritten, 0u);
}

TEST_F(IscsiTargetTest, LogoutClosesTheConnection)
{
    Initiator initiator;
    connect(initiator);
    const iscsitest::Pdu response = initiator.logout();
    // 0x26 is a logout response; 0 in byte 2 says that the connection was closed successfully. The
    // response comes first and the close after it.
    EXPECT_EQ(response.opcode(), 0x26);
    EXPECT_EQ(response.bhs[2], 0);
    EXPECT_TRUE(initiator.closedByTarget());
}

TEST_F(IscsiTargetTest, OversizedPduIsRefusedBeforeItsDataArrives)
{
    Initiator initiator;
    connect(initiator);
    // A header announcing a data segment of almost 16 MiB, and nothing after it.
    iscsitest::Pdu huge;
    // A NOP-Out marked immediate. Bytes 5 to 7 are the 24-bit length of the data segment, here
    // 0xFFFFFF or 16777215. Only the 48 bytes of header are sent, so a target that waited for the
    // data before judging the length would never answer.
    huge.bhs[0] = 0x40;
    huge.bhs[1] = 0x80;
    huge.bhs[5] = huge.bhs[6] = huge.bhs[7] = 0xFF;
    huge.set32(16, initiator.nextItt());
    std::vector<uint8_t> header(huge.bhs, huge.bhs + 48);
    ASSERT_TRUE(initiator.sendRaw(header));
    iscsitest::Pdu reject;
    ASSERT_TRUE(initiator.receive(reject));
    EXPECT_EQ(reject.opcode(), 0x3F);
    EXPECT_TRUE(initiator.closedByTarget());

    // The target goes on serving.
    Initiator next;
    connect(next);
    EXPECT_EQ(next.command({0x00, 0, 0, 0, 0, 0}, 0).status, kGood);
}

TEST_F(IscsiTargetTest, PeerVanishingMidCommandLeavesTheTargetServing)
{
    {
        Initiator initiator;
        connect(initiator);
        uint32_t itt = 0;
        iscsitest::Pdu r2t;
        // The write is left waiting for its 32768 bytes. The initiator then goes out of scope at
        // the end of the block, which cuts the connection while the target expects data.
        ASSERT_TRUE(initiator.startWrite(cdb10(0x2A, 0, 64), 64 * 512, itt, r2t));
        // Gone without a word, half-way through a header.
        ASSERT_TRUE(initiator.sendRaw({0x05, 0x80, 0, 0}));
    }
    Initiator next;
    connect(next);
    EXPECT_EQ(next.command({0x00, 0, 0, 0, 0, 0}, 0).status, kGood);
    // An unfinished write leaves the drive untouched; nothing is stored from a command whose data
    // never came.
    EXPECT_EQ(drive->counters().bytesWritten, 0u);
}

TEST_F(IscsiTargetTest, StopEndsEveryConnection)
{
    Initiator idle;
    connect(idle);
    Initiator halfLoggedIn;
    ASSERT_TRUE(halfLoggedIn.connect(target->port()));
    ASSERT_TRUE(halfLoggedIn.sendRaw({0x43, 0x87})); // the start of a login header
    // A connect can succeed while the connection still waits in the listen queue. Without this
    // wait, of up to 5 seconds, stop() could come before the target has taken the second
    // connection, and the count below would be off.
    for (int i = 0; i < 500 && target->acceptedConnections() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    target->stop();
    // Joined here so that the checks run after serve() has returned. TearDown() then finds the
    // thread no longer joinable and just calls stop() again.
    server.join();
    EXPECT_TRUE(idle.closedByTarget());
    EXPECT_TRUE(halfLoggedIn.closedByTarget());
    EXPECT_EQ(target->acceptedConnections(), 2u);
}

// A connection still serving a slow command when the target stops is waited for past the
// deadline, and that is said: serve() returns only once the command has been served.
struct IscsiTargetShortEnd : IscsiTargetTest {
    // Far shorter than the 600 ms the drive is told to hold the command, so the deadline is sure
    // to pass while the command is being served.
    void adjust(IscsiTargetSettings& s) override { s.sessionEndDeadline = std::chrono::milliseconds(20); }
};

TEST_F(IscsiTargetShortEnd, AConnectionPastTheDeadlineIsWaitedForAndSaidSo)
{
    Initiator slow;
    connect(slow);
    // Clears what the login may have counted, so the single read below is the one that shows in
    // the counters.
    drive->resetCounters();
    FaultPlan plan;
    plan.delayMs = 600;
    drive->setFaultPlan(plan);
    // command() blocks until the answer comes or the connection ends, so it needs a thread of its
    // own while this one stops the target. The lambda holds slow by reference, so the thread has
    // to be joined before slow goes out of scope.
    std::thread asking([&slow] { (void)slow.command(cdb10(0x28, 0, 1), 512); });
    // Long enough for the command to reach the drive, which holds it for the plan's delay.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // The capture has to span both stop() and the join, since the message is written while the
    // target winds down. At this point about 400 ms of the delay are left, against a deadline of
    // 20 ms.
    testing::internal::CaptureStderr();
    target->stop();
    server.join();
    const std::string said = testing::internal::GetCapturedStderr();
    asking.join();
    EXPECT_NE(said.find("still serving a command"), std::string::npos) << said;
    EXPECT_EQ(drive->counters().commandsByOpcode[0x28], 1u) << "serve() returned before the command was served";
}

// ---- Slots and the login deadline ---------------------------------------------------------------

// One session slot, one slot for a login in progress, and a short deadline.
struct IscsiTargetSlots : IscsiTargetTest {
    void adjust(IscsiTargetSettings& s) override
    {
        // With one slot of each kind, a single connection is enough to fill either. The login
        // timeout must stay above the 1000 ms that the test below measures, and long enough for an
        // honest login on a busy machine.
        s.maxConnections = 1;
        s.maxPendingLogins = 1;
        s.loginTimeout = std::chrono::milliseconds(1500);
    }

    // Waits until the target has taken `count` connections in all.
    void awaitAccepted(uint64_t count)
    {
        // Gives up after about 5 seconds. The final check allows more connections than asked for,
        // since a further one may have been taken in the meantime.
        for (int i = 0; i < 1000 && target->acceptedConnections() < count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_GE(target->acceptedConnections(), count);
    }
};

TEST_F(IscsiTargetSlots, ALoginThatNeverEndsIsDroppedAndFreesItsSlot)
{
    // Silence and a login broken off half-way are tried in turn. The second has had a successful
    // answer, which must not earn it more time without limit.
    for (const bool saysSomething : {false, true}) {
        SCOPED_TRACE(saysSomething ? "half a login" : "silent");
        // The count runs on through both rounds and includes the connections turned away, so each
        // round measures from its own start.
        const uint64_t before = target->acceptedConnections();
        Initiator idle;
        ASSERT_TRUE(idle.connect(target->port()));
        if (saysSomething) {
            iscsitest::Pdu response;
            ASSERT_TRUE(idle.loginStep(0, 1, false,
                                       {{"InitiatorName", "iqn.x:i"}, {"TargetName", iqn}, {"AuthMethod", "CHAP"}},
                                       response));
            ASSERT_EQ(response.u16(36), 0);
        }
        awaitAccepted(before + 1);
        // The clock starts after the target has taken the connection, thus somewhat later than the
        // target's own. The lower limit is therefore 1000 ms and not the full 1500.
        const auto start = std::chrono::steady_clock::now();

        // While it holds the one login slot, a newcomer is turned away at once.
        {
            // The TCP connection itself still succeeds; the refusal shows in the login. The extra
            // block closes this initiator before the idle one is waited for.
            Initiator turnedAway;
            ASSERT_TRUE(turnedAway.connect(target->port()));
            turnedAway.chapSecret = kSecret;
            EXPECT_FALSE(turnedAway.login(iqn));
        }
        // The deadline ends it; its slot is free again.
        EXPECT_TRUE(idle.closedByTarget());
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
        Initiator next;
        connect(next);
        EXPECT_EQ(next.command({0x00, 0, 0, 0, 0, 0}, 0).status, kGood);
    }
}

TEST_F(IscsiTargetSlots, LoginsInProgressCannotTakeASessionsPlace)
{
    Initiator session;
    connect(session);
    // Someone holds the login slot; the session goes on regardless, and keeps no deadline.
    Initiator idle;
    ASSERT_TRUE(idle.connect(target->port()));
    // The session and the idle connection. Once both are taken, the wait for the idle one to be
    // closed outlasts the login timeout, so the command after it shows that the session isn't held
    // to that timeout.
    awaitAccepted(2);
    EXPECT_TRUE(idle.closedByTarget());
    EXPECT_EQ(session.command({0x00, 0, 0, 0, 0, 0}, 0).status, kGood);

    // With every session slot taken, a login that succeeds is still refused: out of resources.
    Initiator second;
    ASSERT_TRUE(second.connect(target->port()));
    second.chapSecret = kSecret;
    iscsitest::Pdu refusal;
    EXPECT_FALSE(second.login(iqn, {}, &refusal));
    // Status 0x0302 is "out of resources", a target error and not a failure of the initiator. It
    // differs from the 0x0201 of a wrong secret, so the initiator can tell that trying again later
    // may help.
    EXPECT_EQ(refusal.u16(36), 0x0302);
    EXPECT_TRUE(second.closedByTarget());

    // The slot comes back with the logout.
    EXPECT_EQ(session.logout().opcode(), 0x26);
    EXPECT_TRUE(session.closedByTarget());
    Initiator third;
    bool loggedIn = false;
    // The ended session's thread lets its slot go a moment after the logout is answered.
    for (int i = 0; i < 100 && !loggedIn; ++i) {
        Initiator attempt;
        ASSERT_TRUE(attempt.connect(target->port()));
        attempt.chapSecret = kSecret;
        loggedIn = attempt.login(iqn);
        if (!loggedIn)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(loggedIn);
}

// Another local user without the secret who keeps as many connections as they like open, each
// opened again the moment the target ends it: silent, stopped halfway through a login, or
// logging in with a wrong secret. The owner still logs in at the first attempt every time,
// without waiting out anyone's deadline.
struct IscsiTargetFlooded : IscsiTargetTest {
    void adjust(IscsiTargetSettings& s) override { s.loginTimeout = std::chrono::milliseconds(3000); }
};

TEST_F(IscsiTargetFlooded, TheOwnerLogsInWhateverAnotherLocalUserDoes)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "another local user's connections need root to make";
    enum class Peer { Silent, HalfALogin, WrongSecret };
    for (const Peer kind : {Peer::Silent, Peer::HalfALogin, Peer::WrongSecret}) {
        SCOPED_TRACE(int(kind));
        std::atomic<bool> over{false};
        std::atomic<uint64_t> attempts{0};
        std::vector<std::thread> flood;
        for (int i = 0; i < 2 * int(settings.maxPendingLogins); ++i)
            flood.emplace_back([&] {
                // The thread alone becomes nobody: its sockets are that user's in the kernel's table.
                if (::syscall(SYS_setresuid, -1, 65534, -1) != 0)
                    return;
                while (!over.load()) {
                    Initiator peer;
                    if (!peer.connect(target->port()))
                        continue;
                    ++attempts;
                    if (kind == Peer::HalfALogin) {
                        iscsitest::Pdu response;
                        (void)peer.loginStep(0, 1, false,
                                             {{"InitiatorName", "iqn.x:flood"}, {"TargetName", iqn}, {"AuthMethod", "CHAP"}},
                                             response);
                    } else if (kind == Peer::WrongSecret) {
                        peer.chapSecret = std::string(32, '0');
                        (void)peer.login(iqn);
                    }
                    (void)peer.closedByTarget();
                }
            });
        // The flood is under way: it has had every slot and is being turned away.
        for (int i = 0; i < 2000 && attempts.load() < 4 * settings.maxPendingLogins; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (int login = 0; login < 20; ++login) {
            SCOPED_TRACE(login);
            const auto start = std::chrono::steady_clock::now();
            Initiator owner;
            ASSERT_TRUE(owner.connect(target->port()));
            owner.chapSecret = kSecret;
            EXPECT_TRUE(owner.login(iqn));
            EXPECT_LT(std::chrono::steady_clock::now() - start, settings.loginTimeout);
            EXPECT_EQ(owner.command({0x00, 0, 0, 0, 0, 0}, 0).status, kGood);
        }
        over = true;
        // The flood's connections end with the target; the next target serves the next kind.
        target->stop();
        server.join();
        for (std::thread& peer : flood)
            peer.join();
        target.reset(new IscsiTarget(drive, settings));
        IscsiListenError listenError;
        ASSERT_TRUE(target->listen(listenError)) << listenError.sysError;
        server = TestThread([this] { EXPECT_TRUE(target->serve()); });
    }
}

TEST(IscsiTargetListen, RefusesBadAddressesAndBusyPorts)
{
    // Stands outside the fixture, since the targets here are meant to fail in listen() and are
    // never served.
    TempDir dir;
    const std::string image = dir.file("disk.img");
    ASSERT_EQ(makeFactoryImage(image, FactorySettings()), frOk);
    spEmulatedDrive drive(new EmulatedDrive(image, "S"));
    int error = 0;
    ASSERT_TRUE(drive->attach(error));

    IscsiTargetSettings settings;
    settings.address = "127.0.0.1";
    settings.port = 0;
    IscsiListenError listenError;
    // Never a target that anyone may log in to by mistake: no secret, a short one, no user.
    for (const auto& [user, secret] : {std::pair<std::string, std::string>{"pellix", ""},
                                       {"pellix", "elevenchars"},
                                       {"", "a secret long enough"}}) {
        // Address and port are valid in this loop, so the credentials alone decide. The second
        // secret has 11 characters; the one set after the loop has 12 and is accepted, which pins
        // the minimum length from both sides.
        SCOPED_TRACE(user + "/" + secret);
        settings.chapUser = user;
        settings.chapSecret = secret;
        EXPECT_FALSE(IscsiTarget(drive, settings).listen(listenError));
        EXPECT_EQ(listenError.code, IscsiListenError::NoCredentials);
    }
    settings.chapUser = "pellix";
    settings.chapSecret = "twelve chars";

    settings.address = "localhost"; // a name, not an address
    // The credentials are good by now, so the check that fails is the one on the address. Names
    // are not resolved.
    EXPECT_FALSE(IscsiTarget(drive, settings).listen(listenError));
    EXPECT_EQ(listenError.code, IscsiListenError::BadAddress);

    settings.address = "127.0.0.1";
    settings.port = 0;
    // Has to stay alive while the second target tries the same port. The port is chosen by the
    // system and then copied into the settings, so the clash is certain without a fixed number.
    IscsiTarget first(drive, settings);
    ASSERT_TRUE(first.listen(listenError));
    settings.port = first.port();
    IscsiTarget second(drive, settings);
    EXPECT_FALSE(second.listen(listenError));
    EXPECT_EQ(listenError.code, IscsiListenError::SystemError);
    EXPECT_EQ(listenError.sysError, EADDRINUSE);
}

// ---- libiscsi's tools as an outside check ----------------------------------------------------

// The path of an installed program, empty when it is not installed.
std::string installedTool(const std::string& name)
{
    // The first directory with an executable file of that name wins, so /usr/bin goes before
    // /usr/local/bin.
    for (const char* dir : {"/usr/bin/", "/usr/local/bin/"})
        if (::access((std::string(dir) + name).c_str(), X_OK) == 0)
            return dir + name;
    return "";
}

TEST_F(IscsiTargetTest, LibiscsiToolsAcceptTheTarget)
{
    const std::string inq = installedTool("iscsi-inq"), capacity = installedTool("iscsi-readcapacity16"),
                      conformance = installedTool("iscsi-test-cu");
    if (inq.empty() || capacity.empty() || conformance.empty())
        GTEST_SKIP() << "libiscsi's tools are not installed (Debian package libiscsi-bin)";
    // The form libiscsi expects: user%secret@address:port/target name/logical unit. The tools go
    // through the same CHAP login as the other tests.
    const std::string url =
        "iscsi://pellix%" + kSecret + "@127.0.0.1:" + std::to_string(target->port()) + "/" + iqn + "/0";

    RunResult run = runProgram(dir.path(), {inq, url});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("Vendor:Varno"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Product:Pel lix"), std::string::npos) << run.out;

    uint64_t first = 0, blocks = 0;
    ASSERT_TRUE(drive->dataPartition(first, blocks));
    run = runProgram(dir.path(), {capacity, url});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    // The tool reports bytes, so the block count of the data partition is multiplied by 512.
    EXPECT_NE(run.out.find("Total size:" + std::to_string(blocks * 512)), std::string::npos) << run.out;

    // The basic conformance tests: identification, capacity, mode pages, plain reads and
    // writes and command numbering.
    const std::string tests =
        "ALL.TestUnitReady,ALL.Inquiry.Standard,ALL.Inquiry.AllocLength,ALL.Inquiry.EVPD,"
        "ALL.Inquiry.SupportedVPD,ALL.Inquiry.MandatoryVPDSBC,ALL.ReadCapacity10,"
        "ALL.ReadCapacity16,ALL.ModeSense6,ALL.Read10.Simple,ALL.Read10.BeyondEol,"
        "ALL.Read10.ZeroBlocks,ALL.Write10.Simple,ALL.Write10.BeyondEol,ALL.Write10.ZeroBlocks,"
        "ALL.iSCSIcmdsn";
    // --dataloss allows the tests that write. The disk behind the target is this test's own image
    // in a temporary directory, so nothing of value can be overwritten.
    run = runProgram(dir.path(), {conformance, "--dataloss", "--silent", "--test", tests, url});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
}

} // namespace

namespace {

TEST(IscsiText, KeysAndNumbersParseOrAreRefused)
{
    using VarnoEmulator::Iscsi::TextKeys;
    struct Case {
        std::string bytes;
        bool ok;
        TextKeys keys;
    };
    // The lengths are given explicitly because the texts contain zero bytes, at which a plain
    // literal would end. The first one stops after 6 bytes, so its last pair "B=" has an empty
    // value and no closing zero. A value may hold further equal signs, but a pair needs one and a
    // key before it.
    const Case cases[] = {
        {std::string("A=1\0B=\0", 6), true, {{"A", "1"}, {"B", ""}}},
        {std::string("A=x=y", 5), true, {{"A", "x=y"}}}, // the last pair may lack its zero
        {std::string("\0\0A=1\0", 6), true, {{"A", "1"}}},
        {std::string("novalue\0", 8), false, {}},
        {std::string("=x\0", 3), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        // Starts with a leftover entry to show that parsing replaces what was there. The refused
        // inputs expect an empty result too, so the old keys must not survive a failure.
        TextKeys keys = {{"stale", "1"}};
        const std::vector<uint8_t> data(c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(VarnoEmulator::Iscsi::parseTextKeys(data, keys), c.ok);
        EXPECT_EQ(keys, c.keys);
    }
    const std::vector<uint8_t> encoded = VarnoEmulator::Iscsi::encodeTextKeys({{"K", "v"}, {"L", ""}});
    // Encoding gives each pair its closing zero, the last one included: "K=v" and "L=" with their
    // zeros make 4 + 3 = 7 bytes.
    EXPECT_EQ(std::string(encoded.begin(), encoded.end()), std::string("K=v\0L=\0", 7));

    uint32_t value = 0;
    EXPECT_TRUE(VarnoEmulator::Iscsi::parseNumber("262144", value));
    EXPECT_EQ(value, 262144u);
    EXPECT_TRUE(VarnoEmulator::Iscsi::parseNumber("0x10", value));
    EXPECT_EQ(value, 16u);
    // The whole text has to be a number that fits 32 bits. 4294967296 is one more than the largest
    // such value, "0x" has a prefix without digits, and "1 " fails for the trailing space.
    for (const char* bad : {"", "-1", "4294967296", "12a", "0x", "1 "})
        EXPECT_FALSE(VarnoEmulator::Iscsi::parseNumber(bad, value)) << bad;

    struct Binary {
        const char* text;
        bool ok;
        std::vector<uint8_t> bytes;
    };
    // The prefix chooses the encoding, and a text without one is refused. "0bAAEC/w==" decodes as
    // AAEC to 00 01 02 and /w== to FF. The last entry holds nine bytes, one above the limit passed
    // below.
    const Binary binaries[] = {
        {"0x0aFf", true, {0x0A, 0xFF}},
        {"0xabc", true, {0x0A, 0xBC}}, // an odd count: the leading zero left out
        {"0bAAEC/w==", true, {0x00, 0x01, 0x02, 0xFF}},
        {"0bAAEC", true, {0x00, 0x01, 0x02}},
        {"0x", false, {}},
        {"0xg0", false, {}},
        {"0bAAE", false, {}},       // not a multiple of four
        {"0bA=AA", false, {}},      // padding inside
        {"0b====", false, {}},
        {"1234", false, {}},
        {"0x000102030405060708", false, {}}, // longer than the eight bytes allowed here
    };
    for (const Binary& b : binaries) {
        SCOPED_TRACE(b.text);
        std::vector<uint8_t> bytes;
        EXPECT_EQ(VarnoEmulator::Iscsi::parseBinary(b.text, bytes, 8), b.ok);
        // The bytes are compared for accepted texts only; what a refused one leaves in the output
        // is not part of this check.
        if (b.ok) {
            EXPECT_EQ(bytes, b.bytes);
        }
    }
}

} // namespace
