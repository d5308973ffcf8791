// pellixctl backup: the whole raw disk into an image file that opens with --image and --emulate.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "BaseIODevice.h"
#include "FileIODevice.h"
#include "PellixDrive.h"
#include "disk_operations.h"
#include "disk_report.h"
#include "exit_status.h"
#include "package_output.h"
#include "progress_display.h"
#include "statusObject.h"

namespace pellixctl {

namespace {

void report(const std::string& text)
{
    std::fprintf(stderr, "pellixctl: %s\n", text.c_str());
}

constexpr uint64_t kMiB = 1024 * 1024;

// The copy's progress on the display: a bar with the bytes copied on a terminal, a line per
// tenth of the disk otherwise.
class CopyProgress : public VarnoSDK::statusObject {
public:
    CopyProgress(ProgressDisplay& display, std::string what) : mDisplay(display), mWhat(std::move(what)) {}

    void notifyProgress(uint64_t done, uint64_t total) override
    {
        if (total == 0)
            return;
        const int percent = int(done * 100 / total);
        mDisplay.setProgress(percent);
        if (mDisplay.drawsBar()) {
            mDisplay.setStatus(mWhat + ": " + std::to_string(done / kMiB) + " of " +
                               std::to_string((total + kMiB - 1) / kMiB) + " MiB");
        } else if (percent / 10 != mLastTenth) {
            mLastTenth = percent / 10;
            mDisplay.setStatus(mWhat);
        }
    }

private:
    ProgressDisplay& mDisplay;
    std::string mWhat;
    int mLastTenth = -1;
};

bool exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

} // namespace

int backupDisk(const GlobalOptions& options, const std::string& diskName, const std::string& output,
               bool force)
{
    if (!options.image.empty()) {
        report("backup copies an attached disk; an image given with --image is a file already");
        return kExitUsage;
    }
    if (!force && exists(output)) {
        report(printable(output) + " exists: give --force to replace it");
        return kExitOutputExists;
    }
    AttachedDisk disk;
    if (const int status = pickDisk(options, diskName, disk))
        return status;
    const std::string label = "disk " + std::to_string(disk.index) + " (" + printable(disk.node) + ")";
    // A copy taken while another program writes would be neither the old disk nor the new one.
    DiskLock lock;
    if (const int status = lockDisk(lock, DiskLock::pathFor(disk.drive)))
        return status;

    // The disk model makes the raw device (raw mode, whole disk) of the drive. A disk whose
    // layout does not decode is still copied: that is when a copy is most wanted.
    VarnoPellix::PellixDrive model(disk.drive);
    model.openDevice();
    const VarnoIODevice::spBaseIODevice raw = model.getDevice();
    struct Closer {
        VarnoPellix::PellixDrive& model;
        ~Closer() { model.closeDevice(); }
    } closer{model};
    if (!raw || !raw->openDevice()) {
        std::string why = describeAccessProblem(disk.drive);
        report(label + " cannot be read: " + (why.empty() ? "its raw device does not open" : why));
        return kExitFailure;
    }
    struct RawCloser {
        const VarnoIODevice::spBaseIODevice& device;
        ~RawCloser() { device->closeDevice(); }
    } rawCloser{raw};

    uint64_t size = 0;
    if (!raw->getSize(size) || size == 0) {
        report(label + " cannot be read: its size is unknown");
        return kExitFailure;
    }

    OutputFile file;
    std::string why;
    if (!file.begin(output, why)) {
        report(why);
        return kExitFailure;
    }
    struct statvfs space {};
    if (::fstatvfs(file.descriptor(), &space) == 0 &&
        uint64_t(space.f_bavail) * space.f_frsize < size) {
        report("not enough space for " + printable(output) + ": the disk holds " +
               std::to_string((size + kMiB - 1) / kMiB) + " MiB, " +
               std::to_string(uint64_t(space.f_bavail) * space.f_frsize / kMiB) + " MiB are free");
        return kExitFailure;
    }
    // The copy writes at the disk's offsets into a file of the disk's size.
    if (::ftruncate(file.descriptor(), off_t(size)) != 0) {
        report("cannot size " + printable(output) + ": " + std::strerror(errno));
        return kExitFailure;
    }

    bool copied = false;
    {
        const VarnoIODevice::spBaseIODevice image(new VarnoIODevice::FileIODevice(file.tempPath(), 512));
        VarnoIODevice::DeviceOpener opened(*image);
        if (!opened.opened()) {
            report("cannot write " + printable(output) + ": " + std::strerror(errno));
            return kExitFailure;
        }
        ProgressDisplay display(stdout, false);
        CopyProgress progress(display, "Backing up " + label);
        copied = VarnoIODevice::copyIODevice(image, raw, &progress);
        if (copied) {
            progress.notifyProgress(size, size);
            display.finish();
        }
    }
    if (!copied) {
        why = describeAccessProblem(disk.drive);
        report("backup of " + label + " failed" + (why.empty() ? "" : ": " + why) +
               "; no file was left behind");
        return kExitFailure;
    }
    // The copy holds the users' passwords: readable by its owner only.
    if (!file.commit(why, force, 0600)) {
        const bool appeared = !force && exists(output);
        report(why);
        return appeared ? kExitOutputExists : kExitFailure;
    }
    std::printf("Backed up %s to %s: %llu bytes\n", label.c_str(), printable(output).c_str(),
                static_cast<unsigned long long>(size));
    return kExitSuccess;
}

} // namespace pellixctl
