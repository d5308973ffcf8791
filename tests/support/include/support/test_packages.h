#pragma once

// Tiny disks and packages built in the test: factory images (sparse files), packages laid out
// byte by byte so that a test chooses every chunk and can damage any field, and a block device
// wrapper that fails or drops writes in a chosen range of blocks.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QString>

#include "iodevice/BaseIODevice.h"
#include "iodevice/FileIODevice.h"
#include "package/PackageFormat.h"
#include "pellix/PellixDrive.h"
#include "pellix/PellixFactory.h"
#include "package/cQCompressedStream.h"
#include "emulator/factory.h"

// Deterministic bytes that differ from chunk to chunk and from the zero bytes of a fresh image.
inline QByteArray patternBytes(int length, int seed)
{
    QByteArray bytes(length, Qt::Uninitialized);
    uint32_t state = 0x9E3779B9u * uint32_t(seed + 1);
    for (int i = 0; i < length; ++i) {
        state = state * 1664525u + 1013904223u;
        bytes[i] = char((state >> 24) | 1);
    }
    return bytes;
}

struct TestImage {
    QString tag;
    int version = 0x13;
    std::vector<QByteArray> chunks;
    // Damage: a total size other than the chunks' sum written into the stream header.
    std::optional<uint64_t> announcedTotal;
    // Damage: one byte of the first chunk's compressed data flipped.
    bool corruptData = false;

    QByteArray bytes() const
    {
        QByteArray all;
        for (const QByteArray& chunk : chunks)
            all += chunk;
        return all;
    }
};

// One image of `length` bytes in chunks of at most `chunkSize`.
inline TestImage makeImage(const QString& tag, int version, int length, int chunkSize, int seed)
{
    TestImage image{tag, version, {}, std::nullopt, false};
    const QByteArray all = patternBytes(length, seed);
    for (int at = 0; at < length; at += chunkSize)
        image.chunks.push_back(all.mid(at, chunkSize));
    return image;
}

struct TestPackage {
    int version = 0x13; // -1: no "value" attribute
    int flags = 0;
    std::vector<std::pair<QString, QString>> attributes;
    std::vector<TestImage> images;
};

// The four images of an update and a reset, of a few sectors each; LinuxKernel spans two
// chunks and ends inside a block.
inline TestPackage smallFourImagePackage(int version = 0x13)
{
    TestPackage content;
    content.version = version;
    content.images = {makeImage(QStringLiteral("LinuxKernel"), version, 70000, 65536, 1),
                      makeImage(QStringLiteral("RootFS"), version, 20480, 65536, 2),
                      makeImage(QStringLiteral("LogOn"), version, 3000, 65536, 3),
                      makeImage(QStringLiteral("ConfLog"), version, 1536, 65536, 4)};
    return content;
}

// Writes the package file; false when the file cannot be written.
inline bool writePackage(const QString& path, const TestPackage& package)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    buffer.write(QByteArray(PackageFormat::kPackageHeaderSize, '\0'));

    QString toc = QStringLiteral("<!DOCTYPE PellixPackage>\n<PellixPackage>\n");
    toc += package.version < 0
               ? QStringLiteral(" <Version flags=\"%1\"/>\n").arg(package.flags)
               : QStringLiteral(" <Version value=\"%1\" flags=\"%2\"/>\n").arg(package.version).arg(package.flags);
    for (const TestImage& image : package.images) {
        const qint64 offset = buffer.size();
        cQCompressedStream stream;
        if (!stream.CreateStream(buffer, offset))
            return false;
        for (const QByteArray& chunk : image.chunks) {
            if (!stream.WriteData(chunk))
                return false;
        }
        if (!stream.CloseStream(false))
            return false;
        QByteArray& data = buffer.buffer();
        if (image.announcedTotal) {
            for (int i = 0; i < 8; ++i)
                data[offset + 16 + i] = char(*image.announcedTotal >> (56 - 8 * i));
        }
        if (image.corruptData && data.size() > offset + 24 + 12 + 8)
            data[offset + 24 + 12 + 6] = char(data[offset + 24 + 12 + 6] ^ 0x5A);
        buffer.seek(buffer.size());
        toc += QStringLiteral(" <SourceFile tag=\"%1\" name=\"%1.bin\" offset=\"%2\" size=\"0\" "
                              "version=\"%3\" flags=\"0\"/>\n")
                   .arg(image.tag)
                   .arg(offset)
                   .arg(image.version);
    }
    // A value is XML text: "&", "<" and quotes in it are written as references, as the package
    // writer does, so that the table of contents stays well-formed whatever a title holds.
    for (const auto& [name, value] : package.attributes)
        toc += QStringLiteral(" <Attribute_%1 value=\"%2\"/>\n").arg(name, value.toHtmlEscaped());
    toc += QStringLiteral("</PellixPackage>\n");

    QByteArray file = buffer.buffer();
    const QByteArray tocBytes = toc.toUtf8();
    PackageFormat::packageHeader_t header;
    header.magic = uint32_t('P') | uint32_t('P') << 8 | uint32_t('K') << 16 | uint32_t('G') << 24;
    header.tocLength = uint32_t(tocBytes.size());
    header.tocOffset = uint64_t(file.size());
    file += tocBytes;
    PackageFormat::encodePackageHeader(
        header, std::span<uint8_t, PackageFormat::kPackageHeaderSize>(
                    reinterpret_cast<uint8_t*>(file.data()), PackageFormat::kPackageHeaderSize));
    PackageFormat::scramble(std::span<uint8_t>(reinterpret_cast<uint8_t*>(file.data()), size_t(file.size())), 0,
                            PackageFormat::cryptKey(uint64_t(file.size())));

    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return out.write(file) == file.size();
}

// A factory image with the given firmware version, device name and users.
inline bool makeDiskImage(const std::string& path, uint8_t version, const std::string& name = "Pellix",
                          std::vector<VarnoEmulator::FactoryUser> users = {})
{
    VarnoEmulator::FactorySettings settings;
    settings.version = version;
    settings.deviceName = name;
    settings.users = std::move(users);
    return VarnoEmulator::makeFactoryImage(path, settings, true) == VarnoEmulator::frOk;
}

// Damages the layout of a factory image of the smallest size: its second partition (the kernel)
// reaches eight sectors into the third (the root file system), which the layout check refuses.
// False when the image cannot be written.
inline bool overlapKernelIntoRootFS(const std::string& path)
{
    VarnoPellix::FactoryLayout layout;
    if (!VarnoPellix::factoryLayout(VarnoPellix::kMinFactoryImageSize, layout))
        return false;
    const uint32_t count = layout.partitions[1].nbBlocks + 8;
    const char bytes[4] = {char(count & 0xFF), char((count >> 8) & 0xFF), char((count >> 16) & 0xFF),
                           char((count >> 24) & 0xFF)};
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadWrite) && file.seek(446 + 16 + 12) && file.write(bytes, 4) == 4;
}

// Bytes of an image file.
inline QByteArray readRange(const std::string& path, uint64_t offset, uint64_t length)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly) || !file.seek(qint64(offset)))
        return QByteArray();
    return file.read(qint64(length));
}

// A digest of an image file's content and allocation. Factory images are sparse, so only the
// extents that hold data are read: a check that "nothing changed" stays cheap on a 64 MiB disk.
inline QByteArray diskDigest(const std::string& path)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return QByteArray();
    struct stat st {};
    ::fstat(fd, &st);
    std::vector<char> buffer(1 << 20);
    off_t at = 0;
    while (at < st.st_size) {
        off_t data = ::lseek(fd, at, SEEK_DATA);
        if (data < 0)
            break; // only a hole is left
        off_t hole = ::lseek(fd, data, SEEK_HOLE);
        if (hole < 0)
            hole = st.st_size;
        hash.addData(QByteArray::number(qint64(data)));
        for (off_t pos = data; pos < hole;) {
            const ssize_t n = ::pread(fd, buffer.data(), size_t(std::min<off_t>(hole - pos, off_t(buffer.size()))), pos);
            if (n <= 0) {
                ::close(fd);
                return QByteArray();
            }
            hash.addData(QByteArrayView(buffer.data(), n));
            pos += n;
        }
        at = hole;
    }
    ::close(fd);
    hash.addData(QByteArray::number(qint64(st.st_size)));
    return hash.result();
}

// The byte range of a role in a factory image.
inline bool roleRange(const std::string& path, VarnoPellix::_partType role, uint64_t& offset, uint64_t& length)
{
    VarnoIODevice::spBaseIODevice device(new VarnoIODevice::FileIODevice(path, 512));
    VarnoPellix::PellixDrive drive(device);
    if (!drive.openDevice())
        return false;
    VarnoPellix::PellixDrive::plxRange range{};
    const bool found = drive.getRange(role, range);
    drive.closeDevice();
    offset = range.startBlock * 512;
    length = range.nbBlocks * 512;
    return found;
}

// A block device over another that fails, or acknowledges without storing, the writes that
// touch blocks [first, last).
class FaultyDevice : public VarnoIODevice::BaseIODevice {
public:
    enum Fault { FailWrites, DropWrites };

    FaultyDevice(const VarnoIODevice::spBaseIODevice& inner, uint64_t first, uint64_t last, Fault fault)
        : mInner(inner), mFirst(first), mLast(last), mFault(fault)
    {
    }
    ~FaultyDevice() override
    {
        if (isOpen())
            FaultyDevice::closeDevice();
    }

    bool openDevice() override
    {
        if (mOpenCount == 0) {
            if (!mInner->openDevice())
                return false;
            if (!mInner->getNbBlocks(mNbBlocks) || !mInner->getBlockSize(mBlockSize)) {
                mInner->closeDevice();
                return false;
            }
        }
        return BaseIODevice::openDevice();
    }
    bool closeDevice() override
    {
        const bool stillOpen = BaseIODevice::closeDevice();
        if (!stillOpen && mInner->isOpen())
            mInner->closeDevice();
        return stillOpen;
    }
    bool readBlocks(uint64_t start, uint32_t count, void* destination, uint32_t* done) override
    {
        return mInner->readBlocks(start, count, destination, done);
    }
    bool writeBlocks(uint64_t start, uint32_t count, const void* source, uint32_t* done) override
    {
        if (start < mLast && start + count > mFirst) {
            if (mFault == FailWrites)
                return false;
            if (done)
                *done = count;
            return true;
        }
        return mInner->writeBlocks(start, count, source, done);
    }

private:
    VarnoIODevice::spBaseIODevice mInner;
    uint64_t mFirst;
    uint64_t mLast;
    Fault mFault;
};
