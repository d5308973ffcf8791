#include "updater/core/UpdatePackage.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include <QCoreApplication>
#include <QRegularExpression>

namespace {

constexpr int kResetFlag = 0x1;
constexpr int kOemFlag = 0x40000000;

// Copies every byte of `from` into `to`; false on a read or write error.
bool copyAll(int from, int to)
{
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(to, buffer.data() + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return false;
            done += w;
        }
    }
}

} // namespace

bool openPrivateCopy(cPellixPkg& package, const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const int source = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return false;
    struct stat st {};
    if (::fstat(source, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(source);
        return false;
    }
    // The copy has no name, and once sealed nobody, this process included, can change it.
    const int copy = ::memfd_create("pellix-package", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (copy < 0) {
        ::close(source);
        return bool(package.Open(name.constData()));
    }
    const bool copied = copyAll(source, copy);
    ::close(source);
    if (!copied) {
        ::close(copy);
        return false;
    }
    ::fcntl(copy, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
    // The package opens the copy through its own descriptor; ours can go.
    const bool opened = bool(package.Open(QByteArray("/proc/self/fd/" + QByteArray::number(copy)).constData()));
    ::close(copy);
    return opened || package.Open(name.constData());
}

bool openUpdatePackage(cPellixPkg& package, const QString& path, QString* opened)
{
    const QStringList candidates = path.isEmpty()
                                       ? QStringList{QStringLiteral("pellixupdate.cab"),
                                                     QStringLiteral(".pellixupdate.cab")}
                                       : QStringList{path};
    for (const QString& candidate : candidates) {
        if (openPrivateCopy(package, candidate)) {
            if (opened)
                *opened = candidate;
            return true;
        }
    }
    return false;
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
