/*
 * Gives a test a fresh emulated drive in a temporary directory and a way to read its image file
 * directly. SetUp builds the image, attaches it to the registry, then finds it again through the
 * drives manager, so `emulated` and `drive` are two views of one device.
 */
#pragma once

#include <gtest/gtest.h>

#include "emulator/EmulatedPlatform.h"
#include "scsilib/ScsiDrivesManager.h"
#include "emulator/factory.h"
#include "support/temp_dir.h"

// A factory image attached as an emulated drive, discovered through the registry.
struct EmulatedPellix : ::testing::Test {
    // Declared before `image`, whose initializer calls it; members initialize in declaration
    // order.
    TempDir dir;
    std::string image = dir.file("disk.img");
    VarnoEmulator::FactorySettings factory;
    VarnoEmulator::spEmulatorRegistry registry{new VarnoEmulator::EmulatorRegistry};
    VarnoEmulator::spEmulatedDrive emulated;
    VarnoScsiLib::spDriveInfo drive;

    void SetUp() override
    {
        factory.deviceName = "Attic";
        factory.macAddress = 0x0250AB000102ull;
        factory.version = 0x12;
        ASSERT_EQ(VarnoEmulator::makeFactoryImage(image, factory), VarnoEmulator::frOk);
        int error = 0;
        ASSERT_TRUE(registry->attachImage(image, error)) << error;
        emulated = registry->drives().front();
        VarnoScsiLib::ScsiDrivesManager manager{VarnoScsiLib::spScsiRegistry(registry)};
        ASSERT_TRUE(manager.Enumerate());
        ASSERT_EQ(manager.GetNbDrives(), 1);
        drive = manager[0];
        // Discovery issues commands of its own; from here the counters hold only what the test
        // causes.
        emulated->resetCounters();
    }

    std::vector<uint8_t> imageBytes(uint64_t block, uint32_t count) const
    {
        // Blocks are 512 bytes: block 2, count 1 reads bytes 1024 to 1535.
        std::vector<uint8_t> bytes(size_t(count) * 512);
        FILE* f = std::fopen(image.c_str(), "rb");
        EXPECT_NE(f, nullptr);
        std::fseek(f, long(block * 512), SEEK_SET);
        EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
        std::fclose(f);
        return bytes;
    }
};
