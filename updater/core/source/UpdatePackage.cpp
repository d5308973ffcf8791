#include "updater/core/UpdatePackage.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <utility>

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>

#include "package/CopyCheck.h"

namespace {

constexpr int kResetFlag = 0x1;
constexpr int kOemFlag = 0x40000000;
constexpr size_t kCopyBufferSize = size_t(1) << 20;

// Closes a descriptor on every way out unless it was handed on.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : mFd(fd) {}
    ~Descriptor()
    {
        if (mFd >= 0)
            ::close(mFd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return mFd; }
    int release() { return std::exchange(mFd, -1); }
    void reset(int fd)
    {
        if (mFd >= 0)
            ::close(mFd);
        mFd = fd;
    }

private:
    int mFd;
};

} // namespace

QStringList defaultCopyFolders()
{
    const QString chosen = qEnvironmentVariable("PELLIX_PACKAGE_COPY_DIR");
    if (!chosen.isEmpty())
        return {chosen};
    QStringList folders;
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache)) {
        const QString home = qEnvironmentVariable("HOME");
        cache = home.isEmpty() ? QString() : home + QStringLiteral("/.cache");
    }
    if (!cache.isEmpty())
        folders << cache;
    folders << QStringLiteral("/var/tmp");
    return folders;
}

int createNamelessFile(const QString& folder)
{
    const QByteArray name = QFile::encodeName(folder);
    const Descriptor directory(::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() < 0)
        return -1;
    struct stat st {};
    if (::fstat(directory.get(), &st) != 0)
        return -1;
    if (st.st_uid != ::geteuid() && st.st_uid != 0) {
        errno = EPERM;
        return -1;
    }
    const int fd = ::openat(directory.get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return fd;
    // A file system without O_TMPFILE: a name that lives only until the next call.
    QByteArray pattern = name + "/.pellix-package-XXXXXX";
    const int named = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (named < 0)
        return -1;
    if (::unlink(pattern.constData()) != 0 || ::fchmod(named, 0600) != 0) {
        const int error = errno;
        ::unlink(pattern.constData());
        ::close(named);
        errno = error;
        return -1;
    }
    return named;
}

namespace {

// Writes all of `data`; false with errno on failure.
bool writeAll(int fd, const char* data, size_t length)
{
    for (size_t done = 0; done < length;) {
        const ssize_t w = ::write(fd, data + done, length - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            if (w == 0)
                errno = EIO;
            return false;
        }
        done += size_t(w);
    }
    return true;
}

} // namespace

packageCopyResult_t openPrivateCopy(cPellixPkg& package, const QString& path, PackageCopyFailure* why,
                                    const PackageCopySettings& settings)
{
    (void)package.Close(true); // a package open for reading closes without fail
    PackageCopyFailure ignored;
    PackageCopyFailure& failure = why ? *why : ignored;
    failure = PackageCopyFailure();
    const auto failed = [&failure](packageCopyError_t code, int systemError) {
        failure.systemError = systemError;
        return packageCopyResult_t(code);
    };

    // The one descriptor the package is read through, once. A name given is followed as given
    // (a link to a package is the user's choice); from here on it is never looked up again.
    const QByteArray name = QFile::encodeName(path);
    const Descriptor source(::open(name.constData(), O_RDONLY | O_CLOEXEC));
    if (source.get() < 0)
        return failed(packageCopyError_t::CannotOpen, errno);
    struct stat st {};
    if (::fstat(source.get(), &st) != 0)
        return failed(packageCopyError_t::CannotOpen, errno);
    if (!S_ISREG(st.st_mode))
        return failed(packageCopyError_t::NotAFile, 0);
    failure.size = uint64_t(st.st_size);
    if (uint64_t(st.st_size) > settings.maxSize)
        return failed(packageCopyError_t::TooLarge, 0);

    // The first folder that takes a file of the package's size. Nothing has been read yet, so
    // moving on to the next folder reads nothing twice.
    const QStringList folders = settings.folders.isEmpty() ? defaultCopyFolders() : settings.folders;
    Descriptor copy;
    packageCopyError_t folderProblem = packageCopyError_t::NoFolder;
    int folderError = ENOENT;
    // The reason told is the most telling one met: a folder without room over one missing.
    const auto passOver = [&](const QString& folder, packageCopyError_t problem, int error) {
        if (folderProblem == packageCopyError_t::NoFolder || problem != packageCopyError_t::NoFolder) {
            folderProblem = problem;
            folderError = error;
            failure.folder = folder;
        }
    };
    for (const QString& folder : folders) {
        Descriptor candidate(createNamelessFile(folder));
        if (candidate.get() < 0) {
            passOver(folder, packageCopyError_t::NoFolder, errno);
            continue;
        }
        // The room is claimed before the copy starts, so that a full disk is said at once.
        const int reserved = st.st_size > 0 ? ::posix_fallocate(candidate.get(), 0, st.st_size) : 0;
        if (reserved == ENOSPC || reserved == EDQUOT) {
            passOver(folder, packageCopyError_t::NoRoom, reserved);
            continue;
        }
        if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL) {
            passOver(folder, packageCopyError_t::WriteFailed, reserved);
            continue;
        }
        failure.folder = folder;
        copy.reset(candidate.release());
        break;
    }
    if (copy.get() < 0)
        return failed(folderProblem, folderError);

    // The images are checked from the copy as it fills, on the other cores: by the time the
    // copy is made, most of the check that must come before the first write is done too.
    auto check = std::make_unique<PackageIO::CopyCheck>(copy.get(), uint64_t(st.st_size));

    // Read once, front to back, through the one descriptor. A file that grows past the bound
    // while it is read is refused as if it had been that large at the start. The kernel copies
    // from file to file where it can, without the bytes passing through this process; anything
    // it refuses (another kind of file, an old kernel) is read and written here instead, from
    // where the copy got to.
    std::unique_ptr<char[]> buffer;
    bool inKernel = true;
    uint64_t copied = 0;
    for (;;) {
        ssize_t n = 0;
        if (inKernel) {
            n = ::copy_file_range(source.get(), nullptr, copy.get(), nullptr, kCopyBufferSize, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == ENOSPC || errno == EDQUOT))
                return failed(packageCopyError_t::NoRoom, errno);
            if (n <= 0) {
                // Refused, failed, or at what it takes for the end (some files tell it no
                // bytes at all): reading says which.
                inKernel = false;
                continue;
            }
        } else {
            if (!buffer)
                buffer.reset(new char[kCopyBufferSize]);
            n = ::read(source.get(), buffer.get(), kCopyBufferSize);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return failed(packageCopyError_t::ReadFailed, errno);
            if (n == 0)
                break;
        }
        copied += uint64_t(n);
        if (copied > settings.maxSize) {
            failure.size = copied;
            return failed(packageCopyError_t::TooLarge, 0);
        }
        if (!inKernel && !writeAll(copy.get(), buffer.get(), size_t(n))) {
            const int error = errno;
            return failed(error == ENOSPC || error == EDQUOT ? packageCopyError_t::NoRoom
                                                             : packageCopyError_t::WriteFailed,
                          error);
        }
        check->arrived(copied);
    }
    check->ended(copied == uint64_t(st.st_size));
    // A file cut short while it was read leaves the room claimed beyond its end.
    if (copied < uint64_t(st.st_size) && ::ftruncate(copy.get(), off_t(copied)) != 0)
        return failed(packageCopyError_t::WriteFailed, errno);

    // The package takes the copy's descriptor: the copy goes when the package closes.
    if (const packageResult_t opened = package.OpenDescriptor(copy.release()); !opened) {
        failure.packageError = opened.error;
        return failed(packageCopyError_t::NotAPackage, 0);
    }
    package.KeepCopyCheck(std::move(check));
    return {};
}

packageCopyResult_t openUpdatePackage(cPellixPkg& package, const QString& path, QString* opened,
                                      PackageCopyFailure* why, const PackageCopySettings& settings)
{
    const QStringList candidates = path.isEmpty()
                                       ? QStringList{QStringLiteral("pellixupdate.cab"),
                                                     QStringLiteral(".pellixupdate.cab")}
                                       : QStringList{path};
    packageCopyResult_t first = packageCopyError_t::CannotOpen;
    PackageCopyFailure firstWhy;
    firstWhy.systemError = ENOENT;
    bool haveFirst = false;
    for (const QString& candidate : candidates) {
        PackageCopyFailure failure;
        const packageCopyResult_t result = openPrivateCopy(package, candidate, &failure, settings);
        if (result) {
            if (opened)
                *opened = candidate;
            return result;
        }
        const bool missing = result == packageCopyError_t::CannotOpen && failure.systemError == ENOENT;
        if (!haveFirst && (!missing || candidates.size() == 1)) {
            first = result;
            firstWhy = failure;
            haveFirst = true;
        }
    }
    if (why)
        *why = firstWhy;
    return first;
}

QString packageCopyErrorText(packageCopyResult_t result, const PackageCopyFailure& why)
{
    const QString system = why.systemError != 0 ? QString::fromLocal8Bit(std::strerror(why.systemError)) : QString();
    const auto mebibytes = [](uint64_t bytes) { return QString::number((bytes + (1 << 20) - 1) >> 20); };
    switch (result.error) {
    case packageCopyError_t::None:
        return QString();
    case packageCopyError_t::CannotOpen:
        return QCoreApplication::translate("cPellixUpdater", "the package cannot be opened (%1)").arg(system);
    case packageCopyError_t::NotAFile:
        return QCoreApplication::translate("cPellixUpdater", "the package is not a regular file");
    case packageCopyError_t::TooLarge:
        return QCoreApplication::translate("cPellixUpdater",
                                           "the file is larger than any update package can be (%1 MiB; at most %2 MiB)")
            .arg(mebibytes(why.size), mebibytes(kMaxPackageSize));
    case packageCopyError_t::NoFolder:
        return QCoreApplication::translate("cPellixUpdater",
                                           "no folder can hold a private copy of the package (%1: %2)")
            .arg(why.folder, system);
    case packageCopyError_t::NoRoom:
        return QCoreApplication::translate("cPellixUpdater",
                                           "there is no room for a private copy of the package (%1 MiB) in %2")
            .arg(mebibytes(why.size), why.folder);
    case packageCopyError_t::ReadFailed:
        return QCoreApplication::translate("cPellixUpdater", "the package could not be read to its end (%1)").arg(system);
    case packageCopyError_t::WriteFailed:
        return QCoreApplication::translate("cPellixUpdater",
                                           "the private copy of the package in %1 could not be written (%2)")
            .arg(why.folder, system);
    case packageCopyError_t::NotAPackage:
        return QCoreApplication::translate("cPellixUpdater", "the file is not an update package");
    }
    return QString();
}

bool readUpdatePackageInfo(const cPellixPkg& package, UpdatePackageInfo& info)
{
    info.version = package.GetVersion();
    if (info.version == 255)
        return false;

    const int flags = package.GetFlags();
    if (!(flags & kOemFlag)) {
        info.titleTemplate = QCoreApplication::translate("cPellixUpdater", "Pellix updater - package %1.%2");
    } else if (!package.GetAttribute("OEMPkgTitle", info.titleTemplate)) {
        info.titleTemplate = QCoreApplication::translate("cPellixUpdater", "Pellix updater - OEM package %1.%2");
    }

    if (flags & kResetFlag) {
        int until = 0;
        info.resetUntilVersion =
            package.GetAttribute("ResetUntilVersion", until) && until != 0 ? uint8_t(until & 0xFF) : 255;
    } else {
        info.resetUntilVersion = 0;
    }
    return true;
}

QString packageTitle(const QString& titleTemplate, uint8_t version)
{
    // Two successive substitutions, each only when a marker is left: a title without markers
    // (an OEM package may have one) is taken as it stands.
    static const QRegularExpression marker(QStringLiteral("%\\d"));
    QString title = titleTemplate;
    if (title.contains(marker))
        title = title.arg(version >> 4);
    if (title.contains(marker))
        title = title.arg(version & 0xF);
    return title;
}
