#pragma once

// Whether a disk holds an update package: each image's partition read back and compared with
// the package's image (its decompressed bytes), and the version record with the package's
// version. Nothing is written. pellixctl verify runs it; the window can run it for the disk it
// shows, on a thread of its own.

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include <QString>

#include "package/cPellixPkg.h"
#include "pellix/PellixDrive.h"
#include "pellix/PellixRoles.h"
#include "scsilib/DriveInfo.h"
#include "updater/core/OperationFailure.h"

// What one image's partition holds against the package.
enum class imageMatch_e {
    Matches,      // every byte of the image is on its partition
    Differs,      // the partition holds other bytes (firstBlock says where they start)
    NotInPackage, // the package brings no such image: nothing to compare
    TooLarge,     // the image is larger than its partition: it cannot be on it
};

struct imageCheck_t {
    QString tag;                 // "LinuxKernel", "RootFS", "LogOn"
    VarnoPellix::_partType role = VarnoPellix::partRootFS;
    imageMatch_e match = imageMatch_e::NotInPackage;
    uint8_t version = 255;       // the image's version in the package; 255 when not in it
    uint64_t bytes = 0;          // the image's size, decompressed
    uint64_t partitionStart = 0; // the partition's first block, counted from the start of the disk
    uint64_t partitionBytes = 0; // the partition's size
    // Differs: the first block that holds other bytes, counted from the start of the disk (as
    // the failure details count blocks), and the same block counted within the partition.
    uint64_t firstBlock = 0;
    uint64_t partitionBlock = 0;
};

struct diskCheck_t {
    std::vector<imageCheck_t> images; // in the order an update writes them; those compared
    uint8_t diskVersion = 255;        // the version record on the disk
    uint8_t packageVersion = 255;
    // Why the check stopped before it knew (a read the disk refused, a damaged package image):
    // then the images listed are those compared before it, and nothing is said of the rest.
    operationFailure_t failure;

    bool versionMatches() const { return diskVersion == packageVersion; }
    // The verdict: the check ran to its end, every image the package brings is on its partition,
    // and the version record holds the package's version. An image the package does not bring
    // is not the package's to hold.
    bool holdsPackage() const;
};

// Reports the check's progress: the image being compared, how far through it (0 to 100) and
// how far through the whole check (0 to 100, each image weighing its size).
using verifyProgress_t = std::function<void(const QString& tag, int imagePercent, int overall)>;

// Compares the open disk `disk` with `package` (open, its version read). `drive` is the disk's
// drive (null for an image file), whose failed commands word a read that fails (diskFailure).
// Bytes of a partition beyond its image's end, the end of its last block included, are not
// compared: an update leaves them as they were. With `cancel` set the check stops at the next
// read, with the failure's cause left None and the images compared so far.
[[nodiscard]] diskCheck_t verifyDisk(VarnoPellix::PellixDrive& disk, cPellixPkg& package,
                                     const VarnoScsiLib::spDriveInfo& drive, const verifyProgress_t& progress = {},
                                     const std::atomic<bool>* cancel = nullptr);
// A read that fails is the step failureStep::verify(tag), worded as the disk's (diskFailure);
// a package image that does not read through is failureStep::check(tag), ImageDamaged.
