#include "UpdatePackage.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace {

constexpr int kResetFlag = 0x1;
constexpr int kOemFlag = 0x40000000;

} // namespace

bool openUpdatePackage(cPellixPkg& package, const QString& path, QString* opened)
{
    const QStringList candidates = path.isEmpty()
                                       ? QStringList{QStringLiteral("pellixupdate.cab"),
                                                     QStringLiteral(".pellixupdate.cab")}
                                       : QStringList{path};
    for (const QString& candidate : candidates) {
        if (package.Open(QFile::encodeName(candidate).constData())) {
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
