// Restore's rules without a front: the sealed copy and the checks of a backup, on image files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "emulator/factory.h"
#include "iodevice/FileIODevice.h"
#include "pellix/PellixFactory.h"
#include "support/temp_dir.h"
#include "updater/core/Restore.h"

namespace {

// Overwrites bytes in place. Opening for both input and output keeps the rest of the file and its
// length, where output alone would truncate it; it also creates nothing, so the path must already
// exist.
void writeBytes(const std::string& path, uint64_t offset, const std::string& data)
{
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(std::streamoff(offset));
    file.write(data.data(), std::streamsize(data.size()));
}

class RestoreCheckTest : public ::testing::Test {
protected:
    // Builds a 64 MiB factory image and describes it the way a backup would be described. The
    // order matters: the areas come from the layout, and the digest is then taken over those
    // areas, so a test that alters one field of a copied description makes just that field
    // disagree with the image.
    void SetUp() override
    {
        image = dir.file("backup.img");
        VarnoEmulator::FactorySettings settings;
        settings.size = 64 << 20;
        ASSERT_EQ(VarnoEmulator::makeFactoryImage(image, settings, true), VarnoEmulator::frOk);
        ASSERT_TRUE(VarnoPellix::factoryLayout(settings.size, layout));
        description.capacity = settings.size;
        // Areas and partitions are counted in 512-byte blocks, while capacity is in bytes:
        // 67108864 / 512 gives 131072 blocks.
        const uint64_t blocks = settings.size / 512;
        const VarnoPellix::blockRange_t data{layout.partitions[5].firstBlock, layout.partitions[5].nbBlocks};
        description.dataPartition = data;
        description.areas = areasOutside(blocks, data);
        VarnoIODevice::FileIODevice file(image, 512, VarnoIODevice::FileIODevice::Access::ReadOnly);
        ASSERT_TRUE(file.openDevice());
        ASSERT_TRUE(digestAreas(file, description.areas, description.sha256));
        file.closeDevice();
    }

    // Reads one 512-byte block. A failed read is recorded but does not stop the test, and the
    // buffer starts as zeros, so the caller still gets a full-length string to compare.
    std::string blockOf(VarnoIODevice::BaseIODevice& device, uint64_t block)
    {
        std::string bytes(512, '\0');
        uint32_t got = 0;
        EXPECT_TRUE(device.readBlocks(block, 1, bytes.data(), &got));
        return bytes;
    }

    // Declared before the other members and so destroyed after them; the image and the files the
    // tests add live in it.
    TempDir dir;
    std::string image;
    VarnoPellix::FactoryLayout layout;
    BackupDescription description;
};

// What the checks read and what is written comes from the copy: the file written over after
// the seal changes none of it.
TEST_F(RestoreCheckTest, TheSealedCopyIsTheBackupAsItWasRead)
{
    SealedBackup sealed;
    ASSERT_TRUE(sealed.seal(image, description, {QString::fromStdString(dir.path())}));
    EXPECT_TRUE(sealed.whole());
    // The reference is taken from the copy before the file changes; the same block read again
    // afterwards must match it.
    const std::string mbr = blockOf(*sealed.image(), 0);
    writeBytes(image, 0, std::string(512, 'X'));
    EXPECT_EQ(blockOf(*sealed.image(), 0), mbr);
    RestoreCheck check(description, sealed);
    EXPECT_EQ(check.checkBackup(), RestoreCheck::Verdict::Go);
    // Nothing of the copy is left by a name in its folder.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename(), "backup.img");
}

TEST_F(RestoreCheckTest, WhatIsNotTheBackupItDescribesIsRefused)
{
    {
        // Changing one hex digit is enough, and the choice guarantees a change: a leading '0'
        // becomes '1', anything else becomes '0'. Sealing still succeeds with the wrong digest;
        // the mismatch shows in whole() and in the check's verdict.
        std::string changed = description.sha256;
        changed[0] = changed[0] == '0' ? '1' : '0';
        BackupDescription other = description;
        other.sha256 = changed;
        SealedBackup sealed;
        ASSERT_TRUE(sealed.seal(image, other, {QString::fromStdString(dir.path())}));
        EXPECT_FALSE(sealed.whole());
        RestoreCheck check(other, sealed);
        EXPECT_EQ(check.checkBackup(), RestoreCheck::Verdict::BackupDamaged);
    }
    {
        BackupDescription other = description;
        // The description now claims 67109376 bytes, one block more than the file holds, so
        // sealing itself fails rather than a later check.
        other.capacity += 512;
        SealedBackup sealed;
        const SealedBackup::Result r = sealed.seal(image, other, {QString::fromStdString(dir.path())});
        EXPECT_EQ(r.error, SealedBackup::Problem::Truncated);
    }
    {
        // A FIFO in the image's place is refused at once, not waited on.
        const std::string fifo = dir.file("fifo.img");
        // Opening a FIFO for reading normally blocks until a writer appears, and none ever does
        // here, so an implementation that waited would hang the test.
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        SealedBackup sealed;
        EXPECT_EQ(sealed.seal(fifo, description, {QString::fromStdString(dir.path())}).error, SealedBackup::Problem::NotAFile);
    }
    {
        SealedBackup sealed;
        EXPECT_EQ(sealed.seal(image, description, {QString::fromStdString(dir.file("missing"))}).error, SealedBackup::Problem::NoFolder);
    }
}

// The plan of a backup onto a disk that reads as its own: every area but the data partition.
TEST_F(RestoreCheckTest, ThePlanLeavesTheDisksDataPartitionOut)
{
    SealedBackup sealed;
    ASSERT_TRUE(sealed.seal(image, description, {QString::fromStdString(dir.path())}));
    const std::string diskPath = dir.file("disk.img");
    // The disk starts as a byte-for-byte copy of the backup's image, which gives it the same
    // layout and lets the check pass.
    std::filesystem::copy_file(image, diskPath);
    auto* file = new VarnoIODevice::FileIODevice(diskPath, 512);
    const VarnoIODevice::spBaseIODevice raw(file);
    VarnoPellix::PellixDrive model(raw);
    const VarnoPellix::pellixResult_t opened = model.openDevice();
    ASSERT_TRUE(opened);
    ASSERT_TRUE(raw->openDevice());
    // Puts the disk's own MAC address into the description, so that checkDisk compares the disk
    // with a backup of itself. It must precede the check that is built from the description.
    ASSERT_TRUE(model.getMACAddress(description.mac)); // the disk of the backup
    RestoreCheck check(description, sealed);
    ASSERT_EQ(check.checkBackup(), RestoreCheck::Verdict::Go);
    EXPECT_EQ(check.checkDisk(*raw, model, opened, VarnoScsiLib::spDriveInfo(), 0, std::string(), false),
              RestoreCheck::Verdict::Go);
    // The two assertions work together: the equal block count shows that nothing outside the data
    // partition was dropped, and the loop shows that no planned area reaches into that partition.
    EXPECT_EQ(blocksIn(check.plan()), blocksIn(description.areas));
    for (const VarnoPellix::blockRange_t& area : check.plan())
        EXPECT_FALSE(VarnoPellix::rangesOverlap(area, description.dataPartition));
    raw->closeDevice();
    model.closeDevice();
}

} // namespace
