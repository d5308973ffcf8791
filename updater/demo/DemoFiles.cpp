#include "updater/demo/DemoFiles.h"

#include <QDir>
#include <QFile>

#include "package/cPellixPkg.h"
#include "emulator/factory.h"

namespace {

struct DemoImage {
    const char* tag;
    const char* fileName;
    int size;
};

constexpr int kMiB = 1024 * 1024;

// Sizes that fit the partitions of the demo disk (kDemoDiskSize) and, at kDemoWriteRate, take
// about four seconds to write.
const DemoImage kImages[] = {
    {"LinuxKernel", "vmlinux-1.3.bin", 3 * kMiB + 512 * 1024},
    {"RootFS", "rootfs-1.3.img", 96 * kMiB},
    {"LogOn", "logon-1.3.bin", 3 * kMiB},
    {"ConfLog", "conflog-1.3.bin", 128 * 1024},
};

// A sparse image file; its root file system partition is a quarter of it.
constexpr uint64_t kDemoDiskSize = 512ull * kMiB;

// Firmware-like filler: a recognisable line with the block's number and changing bytes that
// repeat every few kilobytes, so that a written image is easy to spot in the disk image and
// compresses quickly.
QByteArray demoContent(const char* tag, int size)
{
    QByteArray pattern;
    uint32_t state = 0x2545F491u;
    while (pattern.size() < 4000) {
        for (int i = 0; i < 48; ++i) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            pattern += char('a' + state % 26);
        }
        pattern += '\n';
    }
    QByteArray data;
    data.reserve(size);
    for (int block = 0; data.size() < size; ++block) {
        data += QByteArray("Pellix demo firmware 1.3: ") + tag + " block " + QByteArray::number(block) + "\n";
        data += pattern;
    }
    data.truncate(size);
    return data;
}

} // namespace

bool makeDemoFiles(const QString& directory, DemoFiles& files, QString& problem)
{
    const QDir dir(directory);
    files.disk = dir.filePath(QStringLiteral("pellix-demo-disk.img"));
    files.package = dir.filePath(QStringLiteral("pellixupdate.cab"));

    VarnoEmulator::FactorySettings settings;
    settings.deviceName = "Pellix demo";
    settings.version = kDemoDiskVersion;
    settings.size = kDemoDiskSize;
    settings.users = {{"alice", "wonderland", false}, {"guest", "guest", true}};
    if (VarnoEmulator::makeFactoryImage(QFile::encodeName(files.disk).toStdString(), settings, true)
        != VarnoEmulator::frOk) {
        problem = QStringLiteral("cannot create the demo disk image %1").arg(files.disk);
        return false;
    }

    cPellixPkg package;
    if (!package.Create(QFile::encodeName(files.package).constData(), kDemoPackageVersion, 0)) {
        problem = QStringLiteral("cannot create the demo package %1").arg(files.package);
        return false;
    }
    for (const DemoImage& image : kImages) {
        const QString source = dir.filePath(QString::fromLatin1(image.fileName));
        QFile out(source);
        const QByteArray content = demoContent(image.tag, image.size);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(content) != content.size()) {
            problem = QStringLiteral("cannot write %1").arg(source);
            return false;
        }
        out.close();
        const bool added = bool(package.AddFile(QFile::encodeName(source).constData(), image.tag,
                                                kDemoPackageVersion, 0));
        QFile::remove(source);
        if (!added) {
            problem = QStringLiteral("cannot add %1 to the demo package").arg(QString::fromLatin1(image.tag));
            return false;
        }
    }
    if (!package.Close(false)) {
        problem = QStringLiteral("cannot finish the demo package %1").arg(files.package);
        return false;
    }
    return true;
}
