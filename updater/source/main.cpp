// pellix-updater: updates the firmware of an attached Pellix disk and resets its settings.
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QSettings>
#include <QSocketNotifier>
#include <QStandardPaths>

#include "updater/window/DriverCheck.h"
#include "updater/window/PackageChooser.h"
#include "updater/core/Translations.h"
#include "updater/window/UpdaterOptions.h"
#include "updater/window/cPellixUpdater.h"

namespace {

int gSignalPipe[2] = {-1, -1};
// Set once the window's event loop runs; before that only start-up messages can be on screen.
bool gWindowShown = false;
// A termination signal came before the window was shown: the start-up ends.
bool gEndRequested = false;

void forwardSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[1], &byte, 1);
}

// SIGINT, SIGTERM and SIGHUP end the event loop like Quit does, so that a running worker is
// waited for and the demo's temporary files are removed on the way out. Before the window is
// shown no operation can run: a start-up message box, the file dialog or the driver check's
// installer wait is ended at once (quit() would do nothing before the main loop runs).
void quitOnTerminationSignals(QCoreApplication& app)
{
    if (::pipe2(gSignalPipe, O_CLOEXEC) != 0)
        return;
    auto* notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char byte = 0;
        [[maybe_unused]] const ssize_t n = ::read(gSignalPipe[0], &byte, 1);
        if (gWindowShown) {
            QCoreApplication::quit();
            return;
        }
        gEndRequested = true;
        // Ends every event loop running now: the modal box's or dialog's among them.
        QCoreApplication::exit(0);
    });
    struct sigaction action {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    installTranslations(app);
    // The window's slots for its workers follow the on_object_signal naming without being
    // connected by name; that is intended, not worth a warning at every start.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.core.qmetaobject.connectslotsbyname=false"));
    quitOnTerminationSignals(app);
    if (const auto directory = finderStartDirectory(app.arguments(), QDir::currentPath(),
                                                    QCoreApplication::applicationDirPath()))
        QDir::setCurrent(*directory);

    UpdaterOptions options;
    QString problem;
    if (!parseUpdaterOptions(app.arguments(), options, problem)) {
        std::fprintf(stderr, "pellix-updater: %s\n\n%s", qPrintable(problem), qPrintable(updaterUsage()));
        return 2;
    }
    if (options.help) {
        std::fputs(qPrintable(updaterUsage()), stdout);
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
    if (gEndRequested)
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
    search.endRequested = [] { return gEndRequested; };
    const std::optional<QString> package = findUpdatePackage(search);
    if (!package || gEndRequested)
        return 0;

    SignatureSettings signatures;
    signatures.trustDirectories = options.trustDirectories;
    signatures.requireSignature = options.requireSignature;
    cPellixUpdater window(nullptr, *package, VarnoScsiLib::spScsiRegistry(), signatures);
    if (!window.isPackageLoaded() || gEndRequested)
        return 0;
    window.show();
    gWindowShown = true;
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, &app, &QCoreApplication::quit);
    return app.exec();
}
