#include "updater/window/PackageChooser.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>

#include "updater/window/QVarnoMessageBox.h"
#include "updater/core/UpdatePackage.h"

namespace {

bool packageLoads(const QString& path)
{
    cPellixPkg package;
    UpdatePackageInfo info;
    // Only a look at the file: the window makes its private copy of the one chosen.
    return package.Open(QFile::encodeName(path).constData()) && readUpdatePackageInfo(package, info);
}

// The window's own package error, naming the file that did not load.
void reportUnloadable(const QString& path)
{
    QVarnoMessageBox::messagebox(
        QCoreApplication::translate("cPellixUpdater", "Pellix updater error..."),
        QCoreApplication::translate("cPellixUpdater", "The package cannot be loaded."),
        QCoreApplication::translate("cPellixUpdater",
                                    "The package seems to be corrupted. Please reinstall the updater.")
            + QStringLiteral("\n\n") + QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()),
        QMessageBox::Critical, 1);
}

QString inWorkingDirectory(const QString& directory)
{
    const QDir dir(directory);
    for (const char* name : {"pellixupdate.cab", ".pellixupdate.cab"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        if (QFileInfo::exists(path))
            return path;
    }
    return QString();
}

} // namespace

QString packageDialogFolder(const PackageSearch& search)
{
    if (search.settings) {
        const QString remembered = search.settings->value(QLatin1String(kPackageFolderKey)).toString();
        if (!remembered.isEmpty() && QFileInfo(remembered).isDir())
            return remembered;
    }
    if (!search.downloads.isEmpty() && QFileInfo(search.downloads).isDir())
        return search.downloads;
    return search.home;
}

std::optional<QString> findUpdatePackage(const PackageSearch& search)
{
    QString candidate = search.given.isEmpty() ? inWorkingDirectory(search.workingDirectory) : search.given;
    bool chosen = false;
    for (;;) {
        if (!candidate.isEmpty()) {
            if (packageLoads(candidate)) {
                if (chosen && search.settings) {
                    search.settings->setValue(QLatin1String(kPackageFolderKey),
                                              QFileInfo(candidate).absolutePath());
                    search.settings->sync();
                }
                return candidate;
            }
            reportUnloadable(candidate);
        }
        if (search.endRequested && search.endRequested())
            return std::nullopt;
        candidate = PackageDialog::ask(packageDialogFolder(search),
                                       QCoreApplication::translate("cPellixUpdater", "Pellix update packages")
                                           + QStringLiteral(" (*.cab)"));
        if (candidate.isEmpty())
            return std::nullopt;
        chosen = true;
    }
}

PackageDialog::Responder& PackageDialog::responder()
{
    static Responder current;
    return current;
}

PackageDialog::ScopedResponder::ScopedResponder(Responder responder) : mPrevious(PackageDialog::responder())
{
    PackageDialog::responder() = std::move(responder);
}

PackageDialog::ScopedResponder::~ScopedResponder()
{
    PackageDialog::responder() = std::move(mPrevious);
}

QString PackageDialog::ask(const QString& folder, const QString& filter)
{
    if (responder())
        return responder()(folder, filter);
    return QFileDialog::getOpenFileName(nullptr,
                                        QCoreApplication::translate("cPellixUpdater", "Open an update package"),
                                        folder, filter);
}
