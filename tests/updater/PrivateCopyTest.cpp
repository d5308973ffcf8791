// The private copy of the update package: a file with no name on disk (not in memory), read
// once through one descriptor; refused with its reason, and never replaced by the file itself,
// when it cannot be made; a file larger than any package refused before a byte is copied.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/magic.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "package/cQCompressedStream.h"
#include "package/cQStreamReader.h"
#include "support/environment_value.h"
#include "support/core_application.h"
#include "support/temp_dir.h"
#include "support/test_packages.h"
#include "updater/core/UpdatePackage.h"

namespace {

TestPackage twoImages(int seed)
{
    return {0x13, 0, {}, {makeImage("LinuxKernel", 0x13, 40000, 65536, seed), makeImage("RootFS", 0x13, 9000, 65536, seed + 1)}};
}

// The whole image with this tag as the package delivers it, or empty.
QByteArray imageBytes(cPellixPkg& package, const char* tag)
{
    cQCompressedStream stream;
    if (!package.OpenFileStream(tag, stream))
        return QByteArray();
    QByteArray all;
    for (;;) {
        QByteArray chunk;
        const packageResult_t read = stream.ReadData(chunk);
        if (!read)
            break;
        all += chunk;
    }
    (void)stream.CloseStream(true);
    return all;
}

std::string linkOf(int fd)
{
    char target[4096];
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
    return n < 0 ? std::string() : std::string(target, size_t(n));
}

class PrivateCopy : public ::testing::Test {
protected:
    void SetUp() override
    {
        testCoreApp();
        ASSERT_TRUE(dir.isValid());
        packagePath = dir.filePath(QStringLiteral("update.cab"));
        ASSERT_TRUE(writePackage(packagePath, twoImages(1)));
        cache = dir.filePath(QStringLiteral("cache"));
        ASSERT_TRUE(QDir().mkpath(cache));
    }

    QTemporaryDir dir;
    QString packagePath;
    QString cache;
};

// Where the copy goes, by setting and by environment: in every case a file without a name,
// mode 0600, on the folder's own file system, never a memory file.
TEST_F(PrivateCopy, IsAFileWithoutANameOnDiskInTheChosenFolder)
{
    struct Case {
        const char* name;
        QStringList folders;      // the setting; empty: the environment decides
        QByteArray copyDirectory; // PELLIX_PACKAGE_COPY_DIR; null: unset
        QByteArray cacheHome;     // XDG_CACHE_HOME; null: unset
        QString expectedFolder;
    };
    const QString other = dir.filePath(QStringLiteral("other"));
    ASSERT_TRUE(QDir().mkpath(other));
    const Case cases[] = {
        {"the setting", {cache}, "/nonexistent", QByteArray(), cache},
        {"XDG_CACHE_HOME", {}, QByteArray(), QFile::encodeName(cache), cache},
        {"PELLIX_PACKAGE_COPY_DIR", {}, QFile::encodeName(other), QFile::encodeName(cache), other},
        {"a missing cache falls back to /var/tmp", {}, QByteArray(), "/nonexistent/cache", QStringLiteral("/var/tmp")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EnvironmentValue copyDirectory("PELLIX_PACKAGE_COPY_DIR", c.copyDirectory);
        const EnvironmentValue cacheHome("XDG_CACHE_HOME", c.cacheHome);
        PackageCopySettings settings;
        settings.folders = c.folders;
        cPellixPkg package;
        PackageCopyFailure why;
        const packageCopyResult_t opened = openPrivateCopy(package, packagePath, &why, settings);
        ASSERT_TRUE(opened) << packageCopyErrorText(opened, why).toStdString();
        const int fd = package.GetFileHandle();
        ASSERT_GE(fd, 0);

        const std::string link = linkOf(fd);
        EXPECT_EQ(link.rfind(c.expectedFolder.toStdString() + "/", 0), 0u) << link;
        EXPECT_EQ(link.find("memfd:"), std::string::npos) << link;
        EXPECT_NE(link.find("(deleted)"), std::string::npos) << link;
        struct stat st {};
        ASSERT_EQ(::fstat(fd, &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_nlink, 0u) << "the copy has a name";
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(uint64_t(st.st_size), uint64_t(QFileInfo(packagePath).size()));
        struct statfs copyFs {}, folderFs {};
        ASSERT_EQ(::fstatfs(fd, &copyFs), 0);
        ASSERT_EQ(::statfs(QFile::encodeName(c.expectedFolder).constData(), &folderFs), 0);
        EXPECT_EQ(copyFs.f_type, folderFs.f_type);
        EXPECT_EQ(std::memcmp(&copyFs.f_fsid, &folderFs.f_fsid, sizeof copyFs.f_fsid), 0);
        // No file was left behind in the folder.
        EXPECT_TRUE(QDir(c.expectedFolder).entryList({QStringLiteral(".pellix-package-*")}, QDir::Files | QDir::Hidden).isEmpty());
        EXPECT_EQ(imageBytes(package, "LinuxKernel"), twoImages(1).images[0].bytes());
    }
}

// Every way the copy can fail refuses the package with its reason; the package stays closed and
// is never opened by its name instead.
TEST_F(PrivateCopy, FailsClosedWithTheReason)
{
    const QString notAFolder = dir.filePath(QStringLiteral("plain-file"));
    writeWholeFile(notAFolder.toStdString(), "x");
    const QString notAPackage = dir.filePath(QStringLiteral("garbage.cab"));
    writeWholeFile(notAPackage.toStdString(), std::string(5000, 'g'));
    const QString foreign = dir.filePath(QStringLiteral("foreign"));
    ASSERT_TRUE(QDir().mkpath(foreign));
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
    }

    struct Case {
        const char* name;
        QString package;
        QStringList folders;
        uint64_t maxSize;
        packageCopyError_t expected;
        QString words;
    };
    const Case cases[] = {
        {"no such package", dir.filePath(QStringLiteral("none.cab")), {cache}, kMaxPackageSize,
         packageCopyError_t::CannotOpen, QStringLiteral("the package cannot be opened (No such file or directory)")},
        {"a folder as the package", cache, {cache}, kMaxPackageSize, packageCopyError_t::NotAFile,
         QStringLiteral("the package is not a regular file")},
        {"the copy folder is missing", packagePath, {dir.filePath(QStringLiteral("gone"))}, kMaxPackageSize,
         packageCopyError_t::NoFolder, QStringLiteral("no folder can hold a private copy of the package (")},
        {"the copy folder is a file", packagePath, {notAFolder}, kMaxPackageSize, packageCopyError_t::NoFolder,
         QStringLiteral("Not a directory")},
        {"larger than a package can be", packagePath, {cache}, 1000, packageCopyError_t::TooLarge,
         QStringLiteral("the file is larger than any update package can be")},
        {"the copy is no package", notAPackage, {cache}, kMaxPackageSize, packageCopyError_t::NotAPackage,
         QStringLiteral("the file is not an update package")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cPellixPkg package;
        PackageCopyFailure why;
        PackageCopySettings settings;
        settings.folders = c.folders;
        settings.maxSize = c.maxSize;
        const packageCopyResult_t result = openPrivateCopy(package, c.package, &why, settings);
        EXPECT_EQ(result, c.expected);
        EXPECT_FALSE(package.IsOpen()) << "the package was opened after all";
        EXPECT_EQ(package.GetFileHandle(), -1);
        EXPECT_TRUE(packageCopyErrorText(result, why).contains(c.words)) << packageCopyErrorText(result, why).toStdString();
    }
    if (root) {
        SCOPED_TRACE("a copy folder that belongs to someone else");
        cPellixPkg package;
        PackageCopyFailure why;
        PackageCopySettings settings;
        settings.folders = {foreign};
        EXPECT_EQ(openPrivateCopy(package, packagePath, &why, settings), packageCopyError_t::NoFolder);
        EXPECT_EQ(why.systemError, EPERM);
        EXPECT_FALSE(package.IsOpen());
    }
    // The folders are tried in order: a missing one is passed over.
    cPellixPkg package;
    PackageCopySettings settings;
    settings.folders = {dir.filePath(QStringLiteral("gone")), notAFolder, cache};
    EXPECT_TRUE(openPrivateCopy(package, packagePath, nullptr, settings));
}

// A sparse file past the bound is refused from its size alone: no folder is even looked at, so
// a missing one does not change the verdict.
TEST_F(PrivateCopy, AFileLargerThanAnyPackageIsRefusedBeforeItIsCopied)
{
    const QString huge = dir.filePath(QStringLiteral("pellixupdate.cab"));
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(qint64(kMaxPackageSize) + 1));
    }
    for (const QStringList& folders : {QStringList{cache}, QStringList{dir.filePath(QStringLiteral("gone"))}}) {
        cPellixPkg package;
        PackageCopyFailure why;
        PackageCopySettings settings;
        settings.folders = folders;
        EXPECT_EQ(openPrivateCopy(package, huge, &why, settings), packageCopyError_t::TooLarge);
        EXPECT_EQ(why.size, kMaxPackageSize + 1);
        EXPECT_EQ(packageCopyErrorText(packageCopyError_t::TooLarge, why),
                  QStringLiteral("the file is larger than any update package can be (8193 MiB; at most 8192 MiB)"));
    }
    // The same from the working folder, as the window finds it.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    cPellixPkg package;
    PackageCopyFailure why;
    const packageCopyResult_t found = openUpdatePackage(package, QString(), nullptr, &why);
    QDir::setCurrent(before);
    EXPECT_EQ(found, packageCopyError_t::TooLarge);
}

// With /proc hidden (a private mount namespace with an empty file system over it) the copy is
// still read through its own descriptor: a package written over in place after the copy was
// made is not what the package delivers. Needs the right to make a mount namespace.
TEST_F(PrivateCopy, APackageWrittenOverInPlaceWithProcHiddenIsNotWhatIsRead)
{
    const std::string evil = dir.filePath(QStringLiteral("evil.cab")).toStdString();
    ASSERT_TRUE(writePackage(QString::fromStdString(evil), twoImages(40)));
    const std::string folder = cache.toStdString();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0)
            ::_exit(77);
        cPellixPkg package;
        PackageCopySettings settings;
        settings.folders = {QString::fromStdString(folder)};
        if (!openPrivateCopy(package, packagePath, nullptr, settings))
            ::_exit(2);
        const std::string bytes = readWholeFile(evil);
        std::fstream inPlace(packagePath.toStdString(), std::ios::binary | std::ios::in | std::ios::out);
        inPlace.write(bytes.data(), std::streamsize(bytes.size()));
        inPlace.close();
        if (readWholeFile(packagePath.toStdString()).substr(0, bytes.size()) != bytes)
            ::_exit(3);
        const bool same = imageBytes(package, "LinuxKernel") == twoImages(1).images[0].bytes();
        (void)package.Close(true); // its check's thread ends with it, before _exit skips that
        ::_exit(same ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no right to hide /proc in a mount namespace";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: no copy, 3: not written over, 4: the new bytes were read";
}

// A folder without room for the copy is said as such, at once (the room is claimed before the
// copy starts), and the next folder is tried. A file system of a few pages, mounted in a private
// mount namespace, stands in for a full disk.
TEST_F(PrivateCopy, NoRoomForTheCopyIsSaidAndTheNextFolderTried)
{
    const std::string tiny = dir.filePath(QStringLiteral("tiny")).toStdString();
    ASSERT_EQ(::mkdir(tiny.c_str(), 0700), 0);
    const QString missing = dir.filePath(QStringLiteral("gone"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("none", tiny.c_str(), "tmpfs", 0, "size=16k") != 0)
            ::_exit(77);
        const QString full = QString::fromStdString(tiny);
        cPellixPkg package;
        PackageCopyFailure why;
        PackageCopySettings settings;
        settings.folders = {full, missing};
        if (openPrivateCopy(package, packagePath, &why, settings) != packageCopyError_t::NoRoom || package.IsOpen())
            ::_exit(2);
        const QString expected = QStringLiteral("there is no room for a private copy of the package (1 MiB) in ") + full;
        if (packageCopyErrorText(packageCopyError_t::NoRoom, why) != expected)
            ::_exit(3);
        settings.folders = {full, cache};
        const bool next = openPrivateCopy(package, packagePath, &why, settings) && why.folder == cache;
        (void)package.Close(true); // its check's thread ends with it, before _exit skips that
        ::_exit(next ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no right to mount a small file system in a mount namespace";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: not refused for room, 3: other words, 4: the next folder was not used";
}

} // namespace

// The images are checked while the copy is made, before any disk is chosen: from then on the
// package holds a verdict on each image's stream, the one reading it through gives. A package
// opened by its name has none: its images are checked when they are read.
TEST_F(PrivateCopy, ItsImagesAreCheckedWhileTheCopyIsMade)
{
    TestPackage damaged = twoImages(3);
    damaged.images[1].corruptData = true;
    const struct Case {
        const char* what;
        TestPackage made;
        bool rootfsSound;
    } cases[] = {
        {"sound", twoImages(2), true},
        {"RootFS damaged", damaged, false},
    };
    PackageCopySettings settings;
    settings.folders = {cache};
    for (const Case& c : cases) {
        ASSERT_TRUE(writePackage(packagePath, c.made)) << c.what;
        cPellixPkg package;
        ASSERT_TRUE(openPrivateCopy(package, packagePath, nullptr, settings)) << c.what;
        const std::vector<packageImage_t> images = package.GetImages();
        ASSERT_EQ(images.size(), 2u) << c.what;
        for (size_t i = 0; i < images.size(); ++i) {
            packageResult_t verdict;
            unsigned long long total = 0;
            ASSERT_TRUE(package.CopiedStreamVerdict(uint64_t(images[i].offset), verdict, total)) << c.what << ", " << i;
            cQCompressedStream stream;
            ASSERT_TRUE(package.OpenImageStream(i, stream));
            bool stopped = false;
            const packageResult_t read = PackageIO::readStreamThrough(stream, [](const QByteArray&) { return true; }, stopped);
            EXPECT_EQ(verdict.error, read.error) << c.what << ", " << i;
            EXPECT_EQ(total, stream.GetSize()) << c.what << ", " << i;
            EXPECT_EQ(bool(read), i == 0 || c.rootfsSound) << c.what << ", " << i;
            (void)stream.CloseStream(true);
        }

        cPellixPkg byName;
        ASSERT_TRUE(byName.Open(QFile::encodeName(packagePath).constData()));
        packageResult_t verdict;
        unsigned long long total = 0;
        EXPECT_FALSE(byName.CopiedStreamVerdict(uint64_t(images[0].offset), verdict, total)) << c.what;
    }
}
