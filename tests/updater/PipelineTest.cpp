// The update worker with its chunks decompressed a few ahead of the disk: every chunk reaches
// the partition in order with the progress and texts of a one-chunk-at-a-time copy, and a
// failure in the middle of an image stops the copy at that chunk, with nothing written after it.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "DiskPackageFixture.h"
#include "RunWorker.h"
#include "support/test_packages.h"
#include "updater/core/UpdatePackage.h"
#include "updater/core/cPellixUpdateThread.h"

using VarnoPellix::_partType;
using VarnoPellix::partLogOn;
using VarnoPellix::partRootFS;

namespace {

// Block-sized chunks, so that a fault in a range of blocks hits exactly one chunk's write; more
// of them than the worker reads ahead, and a short last one.
constexpr int kChunk = 4096;
constexpr int kChunks = 40;
constexpr int kLength = kChunks * kChunk - 1000;

// Flips one byte of chunk `index`'s compressed data in image `image` of a package file that
// writePackage made (its streams lie back to back from right after the package header).
bool damageChunk(const QString& path, int index, int image = 0)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    const uint32_t key = PackageFormat::cryptKey(uint64_t(bytes.size()));
    std::span<uint8_t> all(reinterpret_cast<uint8_t*>(bytes.data()), size_t(bytes.size()));
    PackageFormat::scramble(all, 0, key);
    size_t stream = PackageFormat::kPackageHeaderSize;
    for (int i = 0; i < image; ++i) {
        PackageFormat::streamHeader_t header;
        if (!PackageFormat::decodeStreamHeader(all.subspan(stream).first<PackageFormat::kStreamHeaderSize>(), header))
            return false;
        stream += header.storedLength;
    }
    size_t at = stream + PackageFormat::kStreamHeaderSize;
    for (int i = 0; i < index; ++i)
        at += PackageFormat::kChunkHeaderSize
              + PackageFormat::decodeChunkHeader(all.subspan(at).first<PackageFormat::kChunkHeaderSize>()).compressedSize;
    all[at + PackageFormat::kChunkHeaderSize + 10] ^= 0x21;
    PackageFormat::scramble(all, 0, key);
    return file.seek(0) && file.write(bytes) == bytes.size();
}

class Pipeline : public DiskPackageFixture {
protected:
    void SetUp() override
    {
        DiskPackageFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(makeDiskImage(disk, 0x12));
        rootfs = makeImage(QStringLiteral("RootFS"), 0x13, kLength, kChunk, 7);
        logon = makeImage(QStringLiteral("LogOn"), 0x13, 3 * kChunk, kChunk, 8);
        ASSERT_TRUE(writePackage(packagePath, {0x13, 0, {}, {rootfs, logon}}));
        ASSERT_TRUE(roleRange(disk, partRootFS, rootfsOffset, rootfsLength));
    }

    // The disk with the writes of RootFS from chunk `chunk` on failing or dropped.
    VarnoIODevice::spBaseIODevice faultyFrom(int chunk, FaultyDevice::Fault fault) const
    {
        return VarnoIODevice::spBaseIODevice(new FaultyDevice(device(), (rootfsOffset + uint64_t(chunk) * kChunk) / 512,
                                                              (rootfsOffset + rootfsLength) / 512, fault));
    }

    QByteArray rootfsBytes() const { return readRange(disk, rootfsOffset, uint64_t(kLength)); }

    // The package has no kernel: RootFS and LogOn share the scale by their bytes, RootFS from 0
    // with its share of 99 points.
    static constexpr uint64_t kTotal = uint64_t(kLength) + 3 * kChunk;
    static uint64_t share(uint64_t bytes) { return 99 * bytes / kTotal; }

    // What a copy of the first `chunks` chunks of RootFS emits.
    std::vector<int> rootfsProgress(int chunks) const
    {
        std::vector<int> values;
        for (int i = 1; i <= chunks; ++i)
            values.push_back(int(uint64_t(std::min(i * kChunk, kLength)) * share(kLength) / uint64_t(kLength)));
        return values;
    }
    std::vector<QString> rootfsMessages(int chunks) const
    {
        std::vector<QString> texts;
        for (int i = 1; i <= chunks; ++i)
            texts.push_back(QStringLiteral("Updating RootFS (%1%)")
                                .arg(uint64_t(std::min(i * kChunk, kLength)) * 100 / uint64_t(kLength)));
        return texts;
    }

    TestImage rootfs;
    TestImage logon;
    uint64_t rootfsOffset = 0;
    uint64_t rootfsLength = 0;
};

} // namespace

TEST_F(Pipeline, EveryChunkLandsInOrderWithItsProgressAndText)
{
    ASSERT_TRUE(openPackage());
    cPellixUpdateThread worker(nullptr, device(), package);
    ASSERT_EQ(worker.mError, 0);
    const Emitted emitted = runWorker(worker);
    EXPECT_EQ(worker.mError, 0);

    std::vector<int> progress{0, 0}; // the start, the kernel's step (no kernel: nothing weighed)
    for (int value : rootfsProgress(kChunks))
        progress.push_back(value);
    const int afterRootfs = int(100 * uint64_t(kLength) / kTotal);
    progress.push_back(afterRootfs);
    for (int j = 1; j <= 3; ++j) // LogOn's three chunks from there, then the step's end
        progress.push_back(afterRootfs + int(uint64_t(j) * kChunk * share(3 * kChunk) / (3 * kChunk)));
    progress.push_back(100);
    EXPECT_EQ(emitted.progress, progress);
    std::vector<QString> messages = rootfsMessages(kChunks);
    for (int percent : {33, 66, 100})
        messages.push_back(QStringLiteral("Updating LogOn (%1%)").arg(percent));
    EXPECT_EQ(emitted.messages, messages);
    EXPECT_EQ(rootfsBytes(), rootfs.bytes());
}

TEST_F(Pipeline, AFailureMidImageStopsTheCopyAtThatChunk)
{
    struct Case {
        const char* what;
        FaultyDevice::Fault fault;
        int chunk; // the first chunk whose write fails or does not read back
    } cases[] = {
        {"a write refused", FaultyDevice::FailWrites, 7},
        {"a write lost", FaultyDevice::DropWrites, 7},
        {"the last chunk refused", FaultyDevice::FailWrites, kChunks - 1},
        {"the first chunk lost", FaultyDevice::DropWrites, 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(makeDiskImage(disk, 0x12));
        const QByteArray before = rootfsBytes();
        uint64_t logonOffset = 0, logonLength = 0;
        ASSERT_TRUE(roleRange(disk, partLogOn, logonOffset, logonLength));
        const QByteArray logonBytes = readRange(disk, logonOffset, logonLength);
        ASSERT_TRUE(openPackage());

        cPellixUpdateThread worker(nullptr, faultyFrom(c.chunk, c.fault), package);
        ASSERT_EQ(worker.mError, 0) << c.what;
        const Emitted emitted = runWorker(worker);
        EXPECT_EQ(worker.mError, -4) << c.what;

        std::vector<int> progress{0, 0};
        for (int value : rootfsProgress(c.chunk))
            progress.push_back(value);
        EXPECT_EQ(emitted.progress, progress) << c.what;
        EXPECT_EQ(emitted.messages, rootfsMessages(c.chunk)) << c.what;

        const QByteArray after = rootfsBytes();
        const qsizetype written = qsizetype(c.chunk) * kChunk;
        EXPECT_EQ(after.left(written), rootfs.bytes().left(written)) << c.what;
        EXPECT_EQ(after.mid(written), before.mid(written)) << c.what << ": written past the failure";
        EXPECT_EQ(readRange(disk, logonOffset, logonLength), logonBytes) << c.what << ": LogOn was written";
        EXPECT_TRUE(package.Close(true));
    }
}

TEST_F(Pipeline, DamageDeepInAnImageIsFoundBeforeAnythingIsWritten)
{
    for (int chunk : {1, 33, kChunks - 1}) {
        ASSERT_TRUE(writePackage(packagePath, {0x13, 0, {}, {rootfs, logon}}));
        ASSERT_TRUE(damageChunk(packagePath, chunk));
        const QByteArray digest = diskDigest(disk);
        ASSERT_TRUE(openPackage());
        cPellixUpdateThread worker(nullptr, device(), package);
        const Emitted emitted = runWorker(worker);
        EXPECT_EQ(worker.mError, -4) << "chunk " << chunk;
        EXPECT_TRUE(emitted.messages.empty()) << "chunk " << chunk;
        EXPECT_EQ(diskDigest(disk), digest) << "chunk " << chunk;
        EXPECT_TRUE(package.Close(true));
    }
}

// The package as the programs open it, through its private copy, whose images are checked while
// the copy is made: damage deep in either image still stops the update before anything is
// written, whether the worker takes the verdicts while its disk opens or when it runs; a sound
// package is written whole.
TEST_F(Pipeline, ThroughThePrivateCopyDamageStopsTheUpdateBeforeTheFirstWrite)
{
    struct Case {
        const char* what;
        int image; // 0 RootFS, 1 LogOn, -1 none
        int chunk;
        int error;
    } cases[] = {
        {"RootFS's second chunk", 0, 1, -4},
        {"RootFS's last chunk", 0, kChunks - 1, -4},
        {"LogOn's last chunk, after a sound RootFS", 1, 2, -5},
        {"no damage", -1, 0, 0},
    };
    PackageCopySettings settings;
    settings.folders = {dir.path()};
    for (const Case& c : cases) {
        for (const bool openLater : {false, true}) {
            const std::string what = std::string(c.what) + (openLater ? ", disk opened by OpenDisk" : "");
            ASSERT_TRUE(makeDiskImage(disk, 0x12));
            ASSERT_TRUE(writePackage(packagePath, {0x13, 0, {}, {rootfs, logon}}));
            if (c.image >= 0) {
                ASSERT_TRUE(damageChunk(packagePath, c.chunk, c.image));
            }
            const QByteArray digest = diskDigest(disk);
            ASSERT_TRUE(openPrivateCopy(package, packagePath, nullptr, settings)) << what;

            std::unique_ptr<cPellixUpdateThread> worker;
            if (openLater) {
                worker = std::make_unique<cPellixUpdateThread>(nullptr, device(), package, disk, cPellixThread::OpenLater());
                worker->OpenDisk();
            } else {
                worker = std::make_unique<cPellixUpdateThread>(nullptr, device(), package);
            }
            ASSERT_EQ(worker->mError, 0) << what;
            const Emitted emitted = runWorker(*worker);
            EXPECT_EQ(worker->mError, c.error) << what;
            if (c.error != 0) {
                EXPECT_TRUE(emitted.messages.empty()) << what;
                EXPECT_EQ(diskDigest(disk), digest) << what << ": written before the check's verdict";
            } else {
                EXPECT_EQ(rootfsBytes(), rootfs.bytes()) << what;
            }
            worker.reset();
            EXPECT_TRUE(package.Close(true));
        }
    }
}
