// Every block device answers the same on a closed device: each transfer fails, moves nothing
// and leaves the caller's count as it was. One table over every backend, each checked before
// its first open and again after its last close.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "iodevice/ChunkIODevice.h"
#include "iodevice/FileIODevice.h"
#include "scsilib/ScsiCartridge.h"
#include "scsilib/ScsiIODevice.h"
#include "scripted_drive.h"
#include "support/temp_dir.h"

using namespace VarnoIODevice;
using VarnoSDK::SmartPtr;

namespace {

// A 4 KiB host file of known bytes, removed at the end of the test.
class ScratchFile {
public:
    const std::string& path() const { return mFile.path(); }
    bool unchanged() const { return mFile.contents() == mBytes; }

private:
    static std::vector<uint8_t> knownBytes()
    {
        std::vector<uint8_t> bytes(4096);
        // Multiplying by the odd number 5 gives 256 different values before the pattern repeats,
        // so neighbouring bytes differ and a stray write of a constant shows up.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(i * 5 + 1);
        return bytes;
    }

    // Must stay declared before mFile, which is initialised from it; unchanged() later compares
    // the file with this copy.
    std::vector<uint8_t> mBytes = knownBytes();
    TempFile mFile{mBytes};
};

// make receives both the file and the drive, and a backend uses the one it needs, so a single loop
// can build them all. The device it returns has not been opened.
struct Backend {
    const char* name;
    std::function<SmartPtr<BaseIODevice>(const ScratchFile&, const VarnoScsiLib::spDriveInfo&)> make;
};

SmartPtr<BaseIODevice> fileDevice(const ScratchFile& file, uint32_t blockSize)
{
    return SmartPtr<BaseIODevice>(new FileIODevice(file.path(), blockSize));
}

const Backend kBackends[] = {
    {"file of 512-byte blocks", [](const ScratchFile& f, const auto&) { return fileDevice(f, 512); }},
    {"file of 1-byte blocks", [](const ScratchFile& f, const auto&) { return fileDevice(f, 1); }},
    {"file read-only",
     [](const ScratchFile& f, const auto&) {
         return SmartPtr<BaseIODevice>(new FileIODevice(f.path(), 1, FileIODevice::Access::ReadOnly));
     }},
    {"window in blocks",
     [](const ScratchFile& f, const auto&) {
         // Starts at block 1 and spans 4 blocks, which is bytes 512 to 2559 of the file.
         return SmartPtr<BaseIODevice>(new ChunkIODevice(fileDevice(f, 512), 1, 4, true));
     }},
    {"window in bytes",
     [](const ScratchFile& f, const auto&) {
         // Covers bytes 100 to 2099, so neither end falls on a 512-byte block boundary.
         return SmartPtr<BaseIODevice>(new ChunkIODevice(fileDevice(f, 512), 100, 2000, false));
     }},
    {"SCSI disk",
     [](const ScratchFile&, const VarnoScsiLib::spDriveInfo& info) {
         return SmartPtr<BaseIODevice>(new ScsiIODevice(info));
     }},
    {"raw Pellix disk",
     [](const ScratchFile&, const VarnoScsiLib::spDriveInfo& info) {
         return SmartPtr<BaseIODevice>(new ScsiVendorIODevice(
             SmartPtr<VarnoScsiLib::ScsiVarnoVendor>(new VarnoScsiLib::ScsiCartridge(info))));
     }},
};

// Every transfer the interface offers, block-aligned and not.
void expectEveryTransferRefused(BaseIODevice& device, const std::string& what)
{
    std::vector<uint8_t> buffer(2048, 0xA5);
    // A value that none of the transfers below would report, so a change to the count is seen
    // whether it becomes zero or a length.
    uint32_t count = 777;
    EXPECT_FALSE(device.readBlocks(0, 1, buffer.data(), &count)) << what;
    EXPECT_FALSE(device.writeBlocks(0, 1, buffer.data(), &count)) << what;
    EXPECT_FALSE(device.readBytes(0, 512, buffer.data(), &count)) << what;
    EXPECT_FALSE(device.writeBytes(0, 512, buffer.data(), &count)) << what;
    // Bytes 3 to 702 begin inside block 0 and end inside block 1 when blocks have 512 bytes, so
    // neither end is aligned.
    EXPECT_FALSE(device.readBytes(3, 700, buffer.data(), &count)) << what;
    EXPECT_FALSE(device.writeBytes(3, 700, buffer.data(), &count)) << what;
    // A length of zero is refused too, so an empty request does not count as success on a closed
    // device.
    EXPECT_FALSE(device.readBytes(0, 0, buffer.data(), &count)) << what;
    EXPECT_EQ(count, 777u) << what;
    EXPECT_EQ(buffer, std::vector<uint8_t>(2048, 0xA5)) << what;
    // Unlike the count, this output is overwritten on failure: 9 must become 0.
    uint64_t blocks = 9;
    EXPECT_FALSE(device.getNbBlocks(blocks)) << what;
    EXPECT_EQ(blocks, 0u) << what;
}

TEST(ClosedDevice, EveryBackendRefusesEveryTransfer)
{
    for (const Backend& backend : kBackends) {
        ScratchFile file;
        ScriptedDrive drive;
        MemoryDisk disk{16, 10};
        disk.attach(drive);
        const VarnoScsiLib::spDriveInfo info = makeScriptedDriveInfo(drive);
        // Declared last so that it is destroyed first, while the drive and file it was made from
        // still exist.
        const SmartPtr<BaseIODevice> device = backend.make(file, info);

        expectEveryTransferRefused(*device, std::string(backend.name) + ", never opened");
        EXPECT_TRUE(drive.calls.empty()) << backend.name;

        ASSERT_TRUE(device->openDevice()) << backend.name;
        std::vector<uint8_t> block(512);
        uint32_t got = 0;
        ASSERT_TRUE(device->readBytes(0, 512, block.data(), &got)) << backend.name;
        EXPECT_EQ(got, 512u) << backend.name;
        EXPECT_FALSE(device->closeDevice()) << backend.name;
        // Opening and reading may send commands to the scripted drive, so the second round
        // compares with this number instead of expecting no calls.
        const size_t callsWhileOpen = drive.calls.size();

        expectEveryTransferRefused(*device, std::string(backend.name) + ", closed again");
        EXPECT_EQ(drive.calls.size(), callsWhileOpen) << backend.name << ": a command went out";
        EXPECT_TRUE(file.unchanged()) << backend.name;
    }
}

} // namespace
