#include "updater/window/PackageChooser.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>

#include "updater/window/QVarnoMessageBox.h"
#include "updater/core/UpdatePackage.h"

namespace {

// Why the file does not load as an update package; None when it does.
packageError_t packageProblem(const QString& path, bool& noVersion)
{
    // Two results have to be read together: None with noVersion set is still a failure for the
    // caller. When the file does not open, noVersion stays false and the error alone tells why.
    cPellixPkg package;
    UpdatePackageInfo info;
    noVersion = false;
    // Only a look at the file: the window makes its private copy of the one chosen.
    if (const packageResult_t opened = package.Open(QFile::encodeName(path).constData()); !opened)
        return opened.error;
    noVersion = !readUpdatePackageInfo(package, info);
    return packageError_t::None;
}

// The window's own package error, naming the file that did not load. The package that ships
// beside the program keeps the window's words (the updater's own files are damaged); a file
// the user chose is said to be broken, with what is wrong with it.
void reportUnloadable(const QString& path, const QString& workingDirectory, packageError_t error, bool noVersion)
{
    const QString informative = isShippedPackage(path, workingDirectory)
                                    ? QCoreApplication::translate("cPellixUpdater",
                                          "The package seems to be corrupted. Please reinstall the updater.")
                                    : chosenPackageProblem(error, noVersion);
    QVarnoMessageBox::messagebox(
        QCoreApplication::translate("cPellixUpdater", "Pellix updater error..."),
        QCoreApplication::translate("cPellixUpdater", "The package cannot be loaded."),
        informative + QStringLiteral("\n\n") + QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()),
        QMessageBox::Critical, 1);
}

QString inWorkingDirectory(const QString& directory)
{
    const QDir dir(directory);
    // The order matters: the name without the dot wins when both exist. Only existence is tested,
    // so a damaged first file is reported later and the second is not tried in its place.
    for (const char* name : {"pellixupdate.cab", ".pellixupdate.cab"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        if (QFileInfo::exists(path))
            return path;
    }
    return QString();
}

} // namespace

// Both the name and the folder must match, so a copy of pellixupdate.cab in a download folder
// counts as the user's own file. The folders are compared as absolute, cleaned text; symbolic
// links are not resolved.
bool isShippedPackage(const QString& path, const QString& workingDirectory)
{
    const QFileInfo file(path);
    if (file.fileName() != QLatin1String("pellixupdate.cab") && file.fileName() != QLatin1String(".pellixupdate.cab"))
        return false;
    return QDir::cleanPath(file.absolutePath()) == QDir::cleanPath(QDir(workingDirectory).absolutePath());
}

QString chosenPackageProblem(packageError_t error, bool noVersion)
{
    QString what;
    switch (error) {
    case packageError_t::None:
        what = noVersion ? QCoreApplication::translate("cPellixUpdater", "The file names no firmware version.")
                         : QString();
        break;
    case packageError_t::FileOpenFailed:
        what = QCoreApplication::translate("cPellixUpdater", "The file cannot be read.");
        break;
    case packageError_t::HeaderShort:
    case packageError_t::MagicMismatch:
        what = QCoreApplication::translate("cPellixUpdater",
                                           "The file is not a Pellix update package, or it is incomplete.");
        break;
    case packageError_t::TocNotAtEnd:
    case packageError_t::TocOverlapsHeader:
    case packageError_t::TocReadFailed:
        what = QCoreApplication::translate("cPellixUpdater",
                                           "The file is incomplete or has been altered: it does not end where the package ends.");
        break;
    // Each error without a case above is described as a damaged table of contents, so a new error
    // value needs its own case if that wording does not fit.
    default:
        what = QCoreApplication::translate("cPellixUpdater", "The table of contents of the package is damaged.");
        break;
    }
    return what + QLatin1Char(' ')
           + QCoreApplication::translate("cPellixUpdater",
                                         "The file may have been damaged while it was downloaded: please download it again.");
}

// The remembered folder may have been deleted or unmounted since, so it is tested again on each
// call. The home folder is the last resort and is returned untested.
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
    QString candidate = search.askFirst        ? QString()
                        : search.given.isEmpty() ? inWorkingDirectory(search.workingDirectory)
                                                 : search.given;
    bool chosen = false;
    for (;;) {
        if (!candidate.isEmpty()) {
            bool noVersion = false;
            const packageError_t problem = packageProblem(candidate, noVersion);
            if (problem == packageError_t::None && !noVersion) {
                if (chosen && search.settings) {
                    search.settings->setValue(QLatin1String(kPackageFolderKey),
                                              QFileInfo(candidate).absolutePath());
                    search.settings->sync();
                }
                return candidate;
            }
            reportUnloadable(candidate, search.workingDirectory, problem, noVersion);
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

// One responder serves the whole process. It is returned by reference so that ScopedResponder can
// replace it, and it starts empty, which selects the real dialog.
PackageDialog::Responder& PackageDialog::responder()
{
    static Responder current;
    return current;
}

// The old responder is saved in the initializer, before the body overwrites it. Nested scopes must
// end in reverse order for each to restore the right one.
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
    // The responder's answer is used as it is; an empty string from it counts as a cancelled
    // dialog.
    if (responder())
        return responder()(folder, filter);
    return QFileDialog::getOpenFileName(nullptr,
                                        QCoreApplication::translate("cPellixUpdater", "Open an update package"),
                                        folder, filter);
}
