/*
 * Runs the pellixctl program against disk images in a fresh temporary folder and judges it from
 * outside, by exit status, standard output, standard error and what is left on disk. One group of
 * tests makes images with `image create` and reads them back with `info`, once comparing the
 * layout with what PellixDrive finds in the same file. A second group starts from a sound image
 * built by makeFactoryImage, so that `info` is tested without relying on `image create`. Two
 * parameterised suites carry the refusals: one adds bad options to a create, the other damages a
 * sound image before `info` reads it.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include "iodevice/FileIODevice.h"
#include "pellix/PellixDrive.h"
#include "emulator/factory.h"
#include "support/processes.h"
#include "support/temp_dir.h"

using nlohmann::json;

namespace {

constexpr uint64_t MiB = 1024 * 1024;

// Patches bytes in place: without O_TRUNC or O_CREAT the file keeps its size and its other
// contents, and a missing file is a failure. The function must return void because ASSERT_ macros
// return without a value; a failed one leaves only this function, and the calling test goes on.
void overwrite(const std::string& path, uint64_t offset, const std::vector<uint8_t>& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), off_t(offset)), ssize_t(bytes.size()));
    ::close(fd);
}

TEST(PellixctlImage, CreateThenInfoReportsWhatWasAskedWithoutPasswords)
{
    TempDir dir;
    const std::string image = dir.file("disk.img");
    RunResult created = runPellixctl(dir.path(), {"image", "create", image, "--size", "100M", "--name", "Study",
                                                  "--mac", "0a:1b:2c:3d:4e:5f", "--version", "2.3", "--user",
                                                  "alice:Sesame-42", "--user", "bob:Hunter:7:ro"});
    ASSERT_EQ(created.status, 0) << created.err;
    EXPECT_EQ(std::filesystem::file_size(image), 100 * MiB);
    EXPECT_EQ(created.out.find("Sesame"), std::string::npos);

    RunResult info = runPellixctl(dir.path(), {"--image", image, "--json", "info"});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(info.out.find("Sesame"), std::string::npos);
    EXPECT_EQ(info.out.find("Hunter"), std::string::npos);
    // Without its first letter the word matches both "Password" and "password", so no field name
    // may mention one either.
    EXPECT_EQ(info.out.find("assword"), std::string::npos);
    const json j = json::parse(info.out);
    EXPECT_EQ(j["name"], "Study");
    EXPECT_EQ(j["mac"], "0a:1b:2c:3d:4e:5f");
    EXPECT_EQ(j["version"], "2.3");
    // From here to the DNS list nothing was asked for on the command line: these are the values
    // create fills in by itself.
    EXPECT_EQ(j["dhcp"], true);
    EXPECT_EQ(j["address"], "192.168.1.100");
    EXPECT_EQ(j["netmask"], "255.255.255.0");
    EXPECT_EQ(j["gateway"], "192.168.1.1");
    EXPECT_EQ(j["wins"], "0.0.0.0");
    EXPECT_EQ(j["dns"], json::array());
    // "bob:Hunter:7:ro" is split at both ends: "bob" is the name, the closing ":ro" makes the user
    // read-only, and the "Hunter:7" between them is the password. The users come back in the order
    // they were given.
    EXPECT_EQ(j["users"], json::parse(R"([{"name":"alice","readOnly":false},{"name":"bob","readOnly":true}])"));

    // The layout agrees with the disk model reading the image itself.
    VarnoPellix::PellixDrive drive(
        VarnoIODevice::spBaseIODevice(new VarnoIODevice::FileIODevice(image, 512)));
    ASSERT_TRUE(drive.openDevice());
    auto users = drive.getUserDB()->getEntries();
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[1]->getPassword(), "Hunter:7"); // the name ends at the first colon
    ASSERT_EQ(j["layout"].size(), 10u);
    // A role's number is also its position in the JSON array, so entry 5 must say index 5 and
    // carry the start and length that the drive reports for role 5.
    for (int role = 0; role < VarnoPellix::kPellixRoleCount; ++role) {
        VarnoPellix::PellixDrive::plxRange range{};
        ASSERT_TRUE(drive.getRange(VarnoPellix::_partType(role), range));
        EXPECT_EQ(j["layout"][role]["index"], role);
        EXPECT_EQ(j["layout"][role]["firstBlock"], range.startBlock);
        EXPECT_EQ(j["layout"][role]["blockCount"], range.nbBlocks);
    }
    EXPECT_EQ(j["layout"][5]["role"], "kernel");
    drive.closeDevice();

    RunResult text = runPellixctl(dir.path(), {"--image", image, "info"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("Study"), std::string::npos);
    EXPECT_NE(text.out.find("0a:1b:2c:3d:4e:5f"), std::string::npos);
    EXPECT_NE(text.out.find("2.3"), std::string::npos);
    EXPECT_NE(text.out.find("bob  (read-only)"), std::string::npos);
    EXPECT_NE(text.out.find("rootfs"), std::string::npos);
    EXPECT_EQ(text.out.find("Sesame"), std::string::npos);
    EXPECT_EQ(text.out.find("Hunter"), std::string::npos);
}

TEST(PellixctlImage, DefaultsAndSizes)
{
    TempDir dir;
    const std::string image = dir.file("plain.img");
    ASSERT_EQ(runPellixctl(dir.path(), {"image", "create", image}).status, 0);
    EXPECT_EQ(std::filesystem::file_size(image), 64 * MiB);
    // Here --json stands before --image, the other way round from the test above; both orders have
    // to work.
    RunResult info = runPellixctl(dir.path(), {"--json", "--image", image, "info"});
    ASSERT_EQ(info.status, 0) << info.err;
    const json j = json::parse(info.out);
    EXPECT_EQ(j["name"], "Pellix");
    EXPECT_EQ(j["version"], "1.0");
    EXPECT_EQ(j["users"], json::array());
    const std::string mac = j["mac"];
    // The first two hex digits are the first octet. Bit 0 marks a group address and bit 1 a
    // locally administered one, so masking with 0x03 must leave 2: 0x0a passes (1010 & 0011 =
    // 0010), 0x01 would not.
    const int first = std::stoi(mac.substr(0, 2), nullptr, 16);
    EXPECT_EQ(first & 0x03, 0x02) << mac; // locally administered, unicast

    // Covers a capital and a small unit letter and a plain byte count. 65536k is 65536 * 1024 =
    // 67108864 bytes, exactly 64 MiB; 67109376 is one 512-byte block more, so a size need not be a
    // whole number of MiB.
    for (auto [size, bytes] : {std::pair<const char*, uint64_t>{"1G", 1024 * MiB}, {"65536k", 64 * MiB},
                              {"67109376", 64 * MiB + 512}}) {
        const std::string path = dir.file(std::string("sized-") + size + ".img");
        RunResult r = runPellixctl(dir.path(), {"image", "create", path, "--size", size});
        ASSERT_EQ(r.status, 0) << size << ": " << r.err;
        EXPECT_EQ(std::filesystem::file_size(path), bytes) << size;
        EXPECT_EQ(runPellixctl(dir.path(), {"--image", path, "info"}).status, 0) << size;
    }
}

TEST(PellixctlImage, ExistingFileNeedsForce)
{
    TempDir dir;
    const std::string image = dir.file("keep.img");
    { std::ofstream(image) << "keep me"; }
    RunResult refused = runPellixctl(dir.path(), {"image", "create", image});
    EXPECT_NE(refused.status, 0);
    EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
    // "keep me" is 7 bytes long: a refused create must not have truncated the file before it
    // noticed that it was there.
    EXPECT_EQ(std::filesystem::file_size(image), 7u);
    RunResult forced = runPellixctl(dir.path(), {"image", "create", image, "--force", "--name", "New"});
    ASSERT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(std::filesystem::file_size(image), 64 * MiB);
}

// `args` go after "image create PATH", and `says` is a piece of the message expected on standard
// error. `name` becomes part of the test's name, so it must be unique in the suite and hold only
// letters, digits and underscores.
struct BadCreate {
    const char* name;
    std::vector<std::string> args;
    const char* says;
};

class PellixctlCreateRefusals : public ::testing::TestWithParam<BadCreate> {};

TEST_P(PellixctlCreateRefusals, NonZeroExitAReasonAndNoFile)
{
    TempDir dir;
    const std::string image = dir.file("refused.img");
    std::vector<std::string> args{"image", "create", image};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    RunResult r = runPellixctl(dir.path(), args);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find(GetParam().says), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(image));
}

// Several cases sit just past a limit: 63M under the 64M minimum, 65 bytes of name where 64 fit,
// 64 of password where 63 fit, and 67108865, which is 64 MiB plus one byte and so no multiple of
// 512. The twenty nines exceed what 64 bits hold (about 1.8e19) and must be reported as a
// malformed size, not wrap round to a small one. 15.15 has the right form but is not a known
// version, hence another message than for "1".
INSTANTIATE_TEST_SUITE_P(
    Cases, PellixctlCreateRefusals,
    ::testing::Values(
        BadCreate{"size_small", {"--size", "63M"}, "64M"},
        BadCreate{"size_words", {"--size", "big"}, "N[K|M|G]"},
        BadCreate{"size_unit_only", {"--size", "M"}, "N[K|M|G]"},
        BadCreate{"size_overflow", {"--size", "99999999999999999999G"}, "N[K|M|G]"},
        BadCreate{"size_odd", {"--size", "67108865"}, "512-byte"},
        BadCreate{"size_huge", {"--size", "3000G"}, "2T"},
        BadCreate{"mac_short", {"--mac", "02:00:00:00:00"}, "MAC"},
        BadCreate{"mac_multicast", {"--mac", "01:00:5e:00:00:01"}, "multicast"},
        BadCreate{"version_bad", {"--version", "1"}, "MAJOR.MINOR"},
        BadCreate{"version_unknown", {"--version", "15.15"}, "unknown"},
        BadCreate{"name_empty", {"--name", ""}, "empty"},
        BadCreate{"name_long", {"--name", std::string(65, 'n')}, "64 bytes"},
        BadCreate{"user_no_password", {"--user", "alice"}, "NAME:PASSWORD"},
        BadCreate{"user_empty_name", {"--user", ":pw"}, "empty"},
        BadCreate{"user_duplicate", {"--user", "a:1", "--user", "a:2"}, "same name"},
        BadCreate{"password_long", {"--user", "a:" + std::string(64, 'p')}, "63 bytes"}),
    [](const auto& info) { return std::string(info.param.name); });

// `damage` is a plain function pointer, so the lambdas given for it cannot capture anything; they
// get the image's path as their argument.
struct BadImage {
    const char* name;
    void (*damage)(const std::string& path);
    const char* says;
};

class PellixctlInfoErrors : public ::testing::TestWithParam<BadImage> {};

TEST_P(PellixctlInfoErrors, SayWhatIsWrongWithTheImage)
{
    TempDir dir;
    const std::string image = dir.file("bad.img");
    ASSERT_EQ(VarnoEmulator::makeFactoryImage(image, VarnoEmulator::FactorySettings()), VarnoEmulator::frOk);
    GetParam().damage(image);
    // The failure must look the same with --json: the reason goes to standard error and standard
    // output stays empty, so a script never gets half a document to parse.
    for (bool asJson : {false, true}) {
        std::vector<std::string> args{"--image", image, "info"};
        if (asJson)
            args.insert(args.begin(), "--json");
        RunResult r = runPellixctl(dir.path(), args);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find(GetParam().says), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

// Offsets count from the start of the file in 512-byte sectors: 510 is the signature closing the
// DOS partition table in sector 0, and 512 + 508 the last four bytes of sector 1, the map. The
// out-of-range record leaves that signature alone, so reading gets past it to the record. Cutting
// the file to 512 bytes keeps sector 0 and removes the whole map.
INSTANTIATE_TEST_SUITE_P(
    Cases, PellixctlInfoErrors,
    ::testing::Values(
        BadImage{"no_map_signature", [](const std::string& p) { overwrite(p, 512 + 508, {0, 0, 0, 0}); }, "no map signature"},
        BadImage{"no_partition_table", [](const std::string& p) { overwrite(p, 510, {0, 0}); }, "no valid DOS partition table"},
        BadImage{"five_partitions",
                 [](const std::string& p) {
                     // The layout is computed again for a 64 MiB disk to find the last extended
                     // record. Its block number times 512 is its byte offset, and 510 further on
                     // is its two-byte signature; with that cleared the chain of partitions ends
                     // one short.
                     VarnoEmulator::FactoryLayout l;
                     EXPECT_TRUE(VarnoEmulator::factoryLayout(64 * MiB, l));
                     overwrite(p, uint64_t(l.extendedRecords.back()) * 512 + 510, {0, 0});
                 },
                 "fewer than six partitions"},
        BadImage{"record_beyond_the_disk",
                 [](const std::string& p) { overwrite(p, 512 + 16, {0, 0, 0, 0x10, 0, 0, 0, 0x10}); },
                 "network configuration record"},
        BadImage{"too_short_for_a_map", [](const std::string& p) { std::filesystem::resize_file(p, 512); }, "map sector"},
        BadImage{"missing", [](const std::string& p) { std::filesystem::remove(p); }, "No such file"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PellixctlInfo, ImageAndDiskTogetherAreRefused)
{
    TempDir dir;
    const std::string image = dir.file("disk.img");
    ASSERT_EQ(VarnoEmulator::makeFactoryImage(image, VarnoEmulator::FactorySettings()), VarnoEmulator::frOk);
    RunResult r = runPellixctl(dir.path(), {"--image", image, "info", "0"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("not both"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
}

TEST(PellixctlInfo, NamesFromTheDiskCannotDriveTheTerminal)
{
    TempDir dir;
    const std::string image = dir.file("odd.img");
    VarnoEmulator::FactorySettings s;
    // ESC [2J clears a terminal's screen, and the byte 0xff cannot occur in valid UTF-8. The BEL
    // in the user name below is a control character too.
    s.deviceName = "\x1b[2J\xff";
    s.users = {{"e\x07vil", "x", false}};
    ASSERT_EQ(VarnoEmulator::makeFactoryImage(image, s), VarnoEmulator::frOk);
    RunResult text = runPellixctl(dir.path(), {"--image", image, "info"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(text.out.find('\x07'), std::string::npos);
    // The doubled backslashes are single ones in the output: the text form shows the bytes as
    // readable escapes instead of dropping them.
    EXPECT_NE(text.out.find("\\x1b[2J\\xff"), std::string::npos) << text.out;
    RunResult asJson = runPellixctl(dir.path(), {"--image", image, "--json", "info"});
    ASSERT_EQ(asJson.status, 0) << asJson.err;
    EXPECT_EQ(asJson.out.find('\x1b'), std::string::npos);
    // Parsing is a check in itself, since the parser throws on a raw control character or invalid
    // UTF-8 inside a string. The user name must come back with its BEL, so JSON escapes it without
    // losing it.
    const json j = json::parse(asJson.out);
    EXPECT_EQ(j["users"][0]["name"], "e\x07vil");
}

// An image holds its users' passwords: it is readable by its owner only, whatever the umask,
// made new or replaced with --force. A name taken by a link is refused without --force and
// replaced (the link itself, never its target) with it.
TEST(PellixctlImage, AnImageIsReadableByItsOwnerOnly)
{
    TempDir dir;
    // The child process inherits this mask. 022 takes away only write permission for group and
    // others, so a file that ends up as 0600 owes that to the command and not to the mask.
    const mode_t saved = ::umask(022);
    struct Case {
        const char* name;
        // A std::function and not a function pointer, because the link case captures `victim`.
        std::function<void(const std::string& image)> before;
        std::vector<std::string> extra;
    };
    const std::string victim = dir.file("victim");
    const std::vector<Case> cases = {
        {"new", [](const std::string&) {}, {}},
        {"--force over a readable file",
         [](const std::string& image) {
             // The temporary stream is closed at the end of this statement, so the file exists
             // when chmod sets it to 0644.
             std::ofstream(image) << "an older file";
             ::chmod(image.c_str(), 0644);
         },
         {"--force"}},
        {"--force over a link",
         [&victim](const std::string& image) {
             std::ofstream(victim) << "someone else's file";
             std::filesystem::create_symlink(victim, image);
         },
         {"--force"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The distance of `c` from the start of the vector is its index, giving disk-0.img,
        // disk-1.img and so on. This works only while the loop takes `c` by reference; a copy
        // would lie elsewhere.
        const std::string image = dir.file(std::string("disk-") + std::to_string(&c - cases.data()) + ".img");
        c.before(image);
        std::vector<std::string> args{"image", "create", image, "--user", "alice:Sesame-42"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const RunResult r = runPellixctl(dir.path(), args);
        ASSERT_EQ(r.status, 0) << r.err;
        struct stat st {};
        // lstat does not follow links: had the link survived, S_ISREG would fail here, while stat
        // would have described the target.
        ASSERT_EQ(::lstat(image.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
    // The link case wrote this text before its create ran; finding it unchanged shows that --force
    // did not write through the link.
    EXPECT_EQ(readWholeFile(victim), "someone else's file");

    // Without --force a link is a name taken: refused, its target untouched.
    const std::string linked = dir.file("linked.img");
    std::filesystem::create_symlink(victim, linked);
    const RunResult refused = runPellixctl(dir.path(), {"image", "create", linked});
    EXPECT_EQ(refused.status, 1) << refused.err;
    EXPECT_NE(refused.err.find("exists already"), std::string::npos) << refused.err;
    EXPECT_EQ(readWholeFile(victim), "someone else's file");
    ::umask(saved);
}

} // namespace
