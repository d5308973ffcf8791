// pellix-updater: updates the firmware of an attached Pellix disk and resets its settings.
#include <cstdio>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QSettings>
#include <QStandardPaths>

#include "updater/window/DriverCheck.h"
#include "updater/window/PackageChooser.h"
#include "updater/window/TerminationSignals.h"
#include "updater/core/Translations.h"
#include "updater/window/UpdaterOptions.h"
#include "updater/window/cPellixUpdater.h"

int main(int argc, char** argv)
{
    // A terminal's questions need no display: they are answered before the window's toolkit
    // looks for one.
    if (const int answered = answerWithoutDisplay(argc, argv); answered >= 0)
        return answered;
    // On a Wayland session the wayland plugin is tried first and X (XWayland) after it, so that a
    // desktop without either plugin's display still finds the other's.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "wayland;xcb");
    QApplication app(argc, argv);
    installTranslations(app);
    // The window's slots for its workers follow the on_object_signal naming without being
    // connected by name; that is intended, not worth a warning at every start.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.core.qmetaobject.connectslotsbyname=false"));
    // SIGTERM, SIGINT and SIGHUP end the program as soon as nothing is being written. Before
    // the window is shown no operation can run: a start-up message box, the file dialog or the
    // driver check's installer wait is ended at once (the window's own boxes are the window's
    // to end). exit() ends every event loop running now, a box's or a dialog's among them, and
    // any started before the main loop would have run.
    bool endRequested = false;
    cPellixUpdater* shownWindow = nullptr;
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::received, &app, [&endRequested, &shownWindow] {
        if (shownWindow) {
            shownWindow->endSession();
            return;
        }
        endRequested = true;
        QCoreApplication::exit(0);
    });
    if (const auto directory = finderStartDirectory(app.arguments(), QDir::currentPath(),
                                                    QCoreApplication::applicationDirPath()))
        QDir::setCurrent(*directory);

    UpdaterOptions options;
    QString problem;
    if (!parseUpdaterOptions(app.arguments(), options, problem)) {
        std::fprintf(stderr, "pellix-updater: %s\n\n%s", qPrintable(problem), qPrintable(updaterUsage()));
        return 2;
    }
    if (options.help || options.version) {
        std::fputs(qPrintable(options.help ? updaterUsage() : updaterVersion()), stdout);
        return 0;
    }

    UpdaterSession session;
    if (!session.start(options, problem)) {
        std::fprintf(stderr, "pellix-updater: %s\n", qPrintable(problem));
        return 1;
    }

    // With emulated drives no system component is involved.
    if (!session.emulated() && !CheckForScsiDriver(DriverCheckSettings::defaults()))
        return 0;
    if (endRequested)
        return 0;

    // Started from the applications menu the working directory is the home folder: without a
    // package there the user is offered a file dialog rather than an error.
    QSettings settings(QStringLiteral("Varno"), QStringLiteral("Pellix updater"));
    PackageSearch search;
    search.given = session.packagePath();
    search.workingDirectory = QDir::currentPath();
    search.downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    search.home = QDir::homePath();
    search.settings = &settings;
    search.endRequested = [&endRequested] { return endRequested; };
    SignatureSettings signatures;
    signatures.trustDirectories = options.trustDirectories;
    signatures.requireSignature = options.requireSignature;
    std::unique_ptr<cPellixUpdater> window;
    for (;;) {
        const std::optional<QString> package = findUpdatePackage(search);
        if (endRequested)
            return 0;
        if (!package) {
            // The dialog closed without a file: the disks are shown all the same, and a package
            // can be opened from the window.
            window = std::make_unique<cPellixUpdater>(nullptr, cPellixUpdater::NoPackage{},
                                                      VarnoScsiLib::spScsiRegistry(), signatures);
            break;
        }
        window = std::make_unique<cPellixUpdater>(nullptr, *package, VarnoScsiLib::spScsiRegistry(), signatures);
        // A file the user chose whose images are damaged: the box said so, and the dialog is
        // offered again.
        if (window->isPackageLoaded() || endRequested || !window->wantsAnotherPackage())
            break;
        window.reset();
        search.askFirst = true;
    }
    if (!window->isBuilt() || endRequested)
        return 0;
    window->show();
    shownWindow = window.get();
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, &app, &QCoreApplication::quit);
    const int status = app.exec();
    shownWindow = nullptr;
    return status;
}
