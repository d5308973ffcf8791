/*
 * Checks how a user list travels between memory and disk as 128-byte entries, four to a 512-byte
 * block, ended by an entry whose first byte is zero. Tests either put raw bytes on a memory device
 * and read them through the database, or write through the database and look at the bytes, often
 * reading them back with a second database on the same device. Read and write faults are injected
 * by block number. The list and entry tests at the end need no device.
 */
#include <gtest/gtest.h>

#include "iodevice/ChunkIODevice.h"
#include "pellix/UserDB.h"
#include "support/memory_device.h"

using namespace VarnoPellix;
using VarnoIODevice::spBaseIODevice;

namespace {

// An open device of a few blocks and a database on it.
struct DBOnDevice {
    // The raw pointer stays at hand so that a test can reach the bytes, the write counter and the
    // injected faults without going through the database.
    explicit DBOnDevice(uint64_t blocks = 4) : device(new MemoryDevice(512, blocks)), sp(device), db(sp)
    {
        EXPECT_TRUE(device->openDevice());
    }
    ~DBOnDevice() { device->closeDevice(); }
    std::vector<uint8_t> block(int i) const
    {
        return std::vector<uint8_t>(device->mData.begin() + 512 * i, device->mData.begin() + 512 * (i + 1));
    }

    // Members are initialised in this order, whatever the constructor's list says: db is built
    // from sp and sp from device, so neither may move above the one it needs.
    MemoryDevice* device;
    spBaseIODevice sp;
    UserDB db;
};

// Lays out an entry by hand, so the tests do not lean on the encoder they check: name from byte 0,
// password from byte 64, flags in byte 127. Lengths are not checked here; a password of 63
// characters just fits, one more would land on byte 127 and be overwritten by the flags.
std::vector<uint8_t> entryBytes(const std::string& name, const std::string& password, uint8_t flags)
{
    std::vector<uint8_t> e(128, 0);
    std::copy(name.begin(), name.end(), e.begin());
    std::copy(password.begin(), password.end(), e.begin() + 64);
    e[127] = flags;
    return e;
}

TEST(UserDBRead, FirstByteZeroIsAnEmptyList)
{
    DBOnDevice d;
    d.device->mData[1] = 'x'; // not a name: the first byte decides
    // A user already in memory shows that a successful read replaces the list instead of adding to
    // it.
    d.db.addUser("stale", "", false);
    EXPECT_TRUE(d.db.readConfiguration());
    EXPECT_TRUE(d.db.isUsersListEmpty());
}

TEST(UserDBRead, EntriesUpToTheFirstEmptyOne)
{
    DBOnDevice d;
    auto a = entryBytes("alice", "pa", 0x00);
    // With 63 characters the password fills bytes 64 to 126 and no zero byte ends it, so the
    // reader has to stop at the field's width and not run into the flags.
    auto b = entryBytes("bob", std::string(63, 'q'), 0xFF); // only bit 7 counts
    std::copy(a.begin(), a.end(), d.device->mData.begin());
    std::copy(b.begin(), b.end(), d.device->mData.begin() + 128);
    auto c = entryBytes("carol", "", 0); // after the empty third entry: not read
    std::copy(c.begin(), c.end(), d.device->mData.begin() + 384);
    ASSERT_TRUE(d.db.readConfiguration());
    EXPECT_EQ(d.db.getUsersList(), (std::list<std::string>{"alice", "bob"}));
    EXPECT_FALSE(d.db.getUser("alice", false)->isReadOnly());
    EXPECT_TRUE(d.db.getUser("bob", false)->isReadOnly());
    EXPECT_EQ(d.db.getUser("bob", false)->getPassword(), std::string(63, 'q'));
}

TEST(UserDBRead, ListRunningToTheEndOfItsAreaFails)
{
    // A one-block window full of users: the read of the second block falls outside it.
    auto* mem = new MemoryDevice(512, 4);
    // Eight users fill blocks 0 and 1, but the window shows just block 0. Its four entries hold no
    // empty one, so the reader must go on and meets the window's end.
    for (int i = 0; i < 8; ++i) {
        auto e = entryBytes("u" + std::to_string(i), "", 0);
        std::copy(e.begin(), e.end(), mem->mData.begin() + 128 * i);
    }
    spBaseIODevice parent(mem);
    spBaseIODevice window(new VarnoIODevice::ChunkIODevice(parent, 0, 1, true));
    ASSERT_TRUE(window->openDevice());
    UserDB db(window);
    EXPECT_FALSE(db.readConfiguration());
    EXPECT_EQ(db.getUsersList().size(), 4u); // what was read stays
    window->closeDevice();
}

TEST(UserDBRead, FailingReadKeepsEarlierUsers)
{
    DBOnDevice d;
    for (int i = 0; i < 4; ++i) {
        auto e = entryBytes("u" + std::to_string(i), "", 0);
        std::copy(e.begin(), e.end(), d.device->mData.begin() + 128 * i);
    }
    // Four entries of 128 bytes fill block 0 without an empty one, which forces a read of block 1,
    // the one that fails.
    d.device->badReads.insert(1);
    EXPECT_FALSE(d.db.readConfiguration());
    EXPECT_EQ(d.db.getUsersList().size(), 4u);
}

struct WriteCase {
    int users;
    int expectedBlocks; // blocks written, counting the one that ends the list
};

// Runs once for each WriteCase. The block count is users / 4 + 1, so a full last block is followed
// by one more of zeros: 4 users take 2 blocks, 3 users take 1.
class UserDBWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(UserDBWrite, UsersFourToABlockThenAnEndingBlock)
{
    DBOnDevice d(6);
    // A filler that is neither zero nor text tells bytes the database cleared from bytes it never
    // wrote.
    std::fill(d.device->mData.begin(), d.device->mData.end(), 0xEE);
    for (int i = 0; i < GetParam().users; ++i)
        d.db.addUser("user" + std::to_string(i), "pw" + std::to_string(i), i == 1);
    d.device->writes = 0;
    ASSERT_TRUE(d.db.writeConfiguration());
    EXPECT_EQ(d.device->writes, GetParam().expectedBlocks);
    for (int i = 0; i < GetParam().users; ++i) {
        // User 5, for example, is expected in block 1, slot 1, which is bytes 128 to 255 of that
        // block.
        auto block = d.block(i / 4);
        std::vector<uint8_t> entry(block.begin() + 128 * (i % 4), block.begin() + 128 * (i % 4 + 1));
        EXPECT_EQ(entry, entryBytes("user" + std::to_string(i), "pw" + std::to_string(i), i == 1 ? 0x80 : 0));
    }
    // Everything after the last user in the last block written is zero.
    const int used = GetParam().users;
    // The zeros start after the last block's own users. For 5 users lastBlock is 1 and the offset
    // 128 * (5 - 4) = 128; for 4 users it is 0, so the whole block must be zero.
    const int lastBlock = GetParam().expectedBlocks - 1;
    auto last = d.block(lastBlock);
    EXPECT_TRUE(std::all_of(last.begin() + 128 * (used - 4 * lastBlock), last.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(d.block(lastBlock + 1), std::vector<uint8_t>(512, 0xEE)); // untouched
    UserDB again(d.sp);
    ASSERT_TRUE(again.readConfiguration());
    EXPECT_EQ(again.getUsersList(), d.db.getUsersList());
}

INSTANTIATE_TEST_SUITE_P(Counts, UserDBWrite,
                         ::testing::Values(WriteCase{0, 1}, WriteCase{3, 1}, WriteCase{4, 2}, WriteCase{5, 2},
                                           WriteCase{8, 3}),
                         [](const auto& info) { return "users_" + std::to_string(info.param.users); });

TEST(UserDBWrite, ReadOnlyFlagIsBit7OfTheLastByte)
{
    DBOnDevice d;
    d.db.addUser("ro", "x", true);
    ASSERT_TRUE(d.db.writeConfiguration());
    EXPECT_EQ(d.device->mData[127], 0x80);
    UserDB again(d.sp);
    ASSERT_TRUE(again.readConfiguration());
    EXPECT_TRUE(again.getUser("ro", false)->isReadOnly());
}

TEST(UserDBWrite, LongNamesAndPasswordsAreCut)
{
    DBOnDevice d;
    // The name is cut to 64 characters and the password to 63, since byte 127 belongs to the
    // flags.
    d.db.addUser(std::string(70, 'n'), std::string(80, 'p'), false);
    ASSERT_TRUE(d.db.writeConfiguration());
    EXPECT_EQ(d.device->mData[127], 0); // the password never reaches the flags byte
    UserDB again(d.sp);
    ASSERT_TRUE(again.readConfiguration());
    ASSERT_EQ(again.getUsersList().size(), 1u);
    EXPECT_EQ(again.getUsersList().front(), std::string(64, 'n'));
    EXPECT_TRUE(again.checkPassword(std::string(64, 'n'), std::string(63, 'p')));
}

TEST(UserDBWrite, FailuresReportFalse)
{
    // Without a device, reading, writing and clearing must report failure instead of using the
    // empty pointer.
    UserDB none{spBaseIODevice()};
    EXPECT_FALSE(none.readConfiguration());
    EXPECT_FALSE(none.writeConfiguration());
    EXPECT_FALSE(none.clearConfiguration());

    DBOnDevice d;
    for (int i = 0; i < 5; ++i)
        d.db.addUser("u" + std::to_string(i), "", false);
    // Five users need two blocks, so the fault in block 1 strikes after block 0 is already on the
    // device: a failed write can leave part of the new list behind.
    d.device->badWrites.insert(1);
    EXPECT_FALSE(d.db.writeConfiguration());
    EXPECT_EQ(d.device->mData[0], 'u'); // the first block was written
    d.device->badWrites = {0};
    // The first attempt left a 'u' in byte 0; zeroing the image makes the last check show that the
    // refused block stayed unwritten.
    d.device->mData.assign(d.device->mData.size(), 0);
    EXPECT_FALSE(d.db.writeConfiguration());
    EXPECT_EQ(d.device->mData[0], 0);
}

// Clearing wipes the whole area, however many blocks and pieces it takes: no byte of a former
// user is left on the device, the area reads as an empty list, and the list in memory stays.
TEST(UserDBClear, WipesTheWholeAreaOnDisk)
{
    for (const uint64_t blocks : {uint64_t(4), uint64_t(61), uint64_t(700)}) {
        SCOPED_TRACE(blocks);
        DBOnDevice d(blocks);
        // Nine users take three blocks, so the list fits even the smallest device of four.
        for (int i = 0; i < 9; ++i)
            d.db.addUser("user" + std::to_string(i), "secret" + std::to_string(i), i % 2 == 1);
        ASSERT_TRUE(d.db.writeConfiguration());
        d.device->mData.back() = 0x5A; // whatever else lies in the area goes as well
        ASSERT_TRUE(d.db.clearConfiguration());
        EXPECT_EQ(d.db.getUsersList().size(), 9u); // in memory: unchanged
        EXPECT_TRUE(std::all_of(d.device->mData.begin(), d.device->mData.end(), [](uint8_t b) { return b == 0; }));
        ASSERT_TRUE(d.db.readConfiguration());
        EXPECT_TRUE(d.db.isUsersListEmpty());
    }

    // A block that does not take the zeros fails the wipe and says which.
    DBOnDevice d(8);
    d.db.addUser("alice", "a", false);
    ASSERT_TRUE(d.db.writeConfiguration());
    // The fault is set after the list was written, so that it hits the wipe and not the
    // preparation.
    d.device->badWrites.insert(0);
    const VarnoIODevice::writeCheck_t wiped = d.db.clearConfiguration();
    EXPECT_EQ(wiped.error, VarnoIODevice::verifyError_e::WriteFailed);
    EXPECT_EQ(wiped.block, 0u);
}

TEST(UserDBList, LookupsAndEdits)
{
    UserDB db{spBaseIODevice()};
    db.addUser("Alice", "one", false);
    db.addUser(new UserEntry("bob", "two", true));
    db.addUser("alice", "three", false);

    EXPECT_EQ(db.getUser("alice", false)->getPassword(), "three");
    // The second argument makes the lookup ignore case. Names that differ in case alone can stand
    // side by side, and then the earlier one is found.
    EXPECT_EQ(db.getUser("ALICE", true)->getPassword(), "one"); // first in list order
    EXPECT_EQ(db.getUser("ALICE", false), nullptr);
    EXPECT_EQ(db.getUser("bo", true), nullptr);

    EXPECT_TRUE(db.checkPassword("bob", "two"));
    EXPECT_FALSE(db.checkPassword("bob", "Two"));
    // An unknown name must fail even with an empty password, so that a missing user is not taken
    // for one without a password.
    EXPECT_FALSE(db.checkPassword("nobody", ""));
    EXPECT_TRUE(db.setPassword("bob", "new"));
    EXPECT_TRUE(db.checkPassword("bob", "new"));
    EXPECT_FALSE(db.setPassword("nobody", "x"));

    EXPECT_FALSE(db.delUser("nobody"));
    EXPECT_EQ(db.getUsersList(), (std::list<std::string>{"Alice", "bob", "alice"}));
    EXPECT_TRUE(db.delUser("Alice"));
    EXPECT_EQ(db.getUsersList(), (std::list<std::string>{"bob", "alice"}));
    // This entry lives on the stack and is not in the list: delUser must refuse it and must not
    // free it.
    UserEntry stranger("x", "", false);
    EXPECT_FALSE(db.delUser(&stranger));
    EXPECT_TRUE(db.delUser(db.getUser("bob", false)));
    EXPECT_EQ(db.getUsersList(), (std::list<std::string>{"alice"}));
    db.clear();
    EXPECT_TRUE(db.isUsersListEmpty());
}

TEST(UserEntryTest, DefaultsAndPasswordCheck)
{
    UserEntry e;
    EXPECT_EQ(e.getName(), "");
    EXPECT_FALSE(e.isReadOnly());
    EXPECT_TRUE(e.checkPassword(""));
    e.setPassword("Secret");
    EXPECT_FALSE(e.checkPassword("secret"));
    EXPECT_TRUE(e.checkPassword("Secret"));
}

} // namespace
