// The Pellix disk model opened on a disk made of the input (see BlockMapDevice.h): map
// sector, partition table, the ten roles, the network record and the user database; then
// what pellixctl shows of it and the writes an update and a reset make.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "BlockMapDevice.h"
#include "pellix/PellixDrive.h"
#include "pellixctl/disk_report.h"

using namespace VarnoPellix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto* raw = new BlockMapDevice(std::span<const uint8_t>(data, size));
    const VarnoIODevice::spBaseIODevice device(raw);
    PellixDrive drive(device);
    if (!drive.openDevice()) {
        if (device->isOpen())
            std::abort(); // a failed open must not leave the device open
        return 0;
    }
    if (drive.getLayout().size() != size_t(kPellixRoleCount))
        std::abort();

    // What pellixctl info prints: every byte of the disk's own texts goes through these.
    pellixctl::DiskReport report;
    if (!pellixctl::describeDisk(drive, report))
        std::abort();
    pellixctl::diskReportText(report);
    pellixctl::jsonText(pellixctl::diskReportJson(report));

    for (int role = 0; role < kPellixRoleCount; ++role) {
        spPellixPartition partition;
        if (drive.openPartition(_partType(role), partition)) {
            // Only the paths are exercised here: any answer of these calls is a right one.
            uint64_t bytes = 0;
            (void)partition->getSize(bytes);
            uint8_t block[512];
            uint32_t got = 0;
            (void)partition->readBytes(0, sizeof block, block, &got);
            (void)partition->readBytes(bytes > 100 ? bytes - 100 : 0, sizeof block, block, &got);
        }
    }

    // The record and user database writes of an update and a reset (exercised: any answer will do).
    (void)drive.setVersion(0x13);
    (void)drive.removeAllUsers();
    (void)drive.setNetworkConf(true, "192.168.1.100", "255.255.255.0", "192.168.1.1", "0.0.0.0", {});
    (void)drive.setName("Pellix");
    (void)drive.getUserDB()->writeConfiguration();

    drive.closeDevice();
    if (device->isOpen())
        std::abort(); // every open the disk made is undone by its close
    // The disk opens again over what was written (or fails cleanly).
    if (drive.openDevice())
        drive.closeDevice();
    return 0;
}
