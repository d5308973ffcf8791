// pellix-updater: updates the firmware of an attached Pellix disk and resets its settings.
#include <csignal>
#include <cstdio>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QSocketNotifier>

#include "DriverCheck.h"
#include "UpdaterOptions.h"
#include "cPellixUpdater.h"

namespace {

int gSignalPipe[2] = {-1, -1};

void forwardSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[1], &byte, 1);
}

// SIGINT, SIGTERM and SIGHUP end the event loop like Quit does, so that a running worker is
// waited for and the demo's temporary files are removed on the way out.
void quitOnTerminationSignals(QCoreApplication& app)
{
    if (::pipe(gSignalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char byte = 0;
        [[maybe_unused]] const ssize_t n = ::read(gSignalPipe[0], &byte, 1);
        QCoreApplication::quit();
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

    SignatureSettings signatures;
    signatures.trustDirectories = options.trustDirectories;
    signatures.requireSignature = options.requireSignature;
    cPellixUpdater window(nullptr, session.packagePath(), VarnoScsiLib::spScsiRegistry(), signatures);
    if (!window.isPackageLoaded())
        return 0;
    window.show();
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, &app, &QCoreApplication::quit);
    return app.exec();
}
