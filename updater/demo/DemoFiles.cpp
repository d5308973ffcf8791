#include "DemoFiles.h"

#include <QDir>
#include <QFile>

#include "cPellixPkg.h"
#include "factory.h"

namespace {

struct DemoImage {
    const char* tag;
    const char* fileName;
    int size;
};

// Sizes that fit the factory partitions and make the progress bar visibly move.
const DemoImage kImages[] = {
    {"LinuxKernel", "vmlinux-1.3.bin", 768 * 1024},
    {"RootFS", "rootfs-1.3.img", 2 * 1024 * 1024},
    {"LogOn", "logon-1.3.bin", 256 * 1024},
    {"ConfLog", "conflog-1.3.bin", 128 * 1024},
};

// Firmware-like filler: a recognisable line and changing bytes, so that a written image is
// easy to spot in the disk image and compresses like real firmware rather than to nothing.
QByteArray demoContent(const char* tag, int size)
{
    QByteArray data;
    data.reserve(size);
    const QByteArray line = QByteArray("Pellix demo firmware 1.3: ") + tag + "\n";
    uint32_t state = 0x2545F491u;
    while (data.size() < size) {
        data += line;
        for (int i = 0; i < 48 && data.size() < size; ++i) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            data += char('a' + state % 26);
        }
        data += '\n';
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
        const bool added = package.AddFile(QFile::encodeName(source).constData(), image.tag,
                                           kDemoPackageVersion, 0);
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
