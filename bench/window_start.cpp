// The window's start as a user meets it: the package loaded, the emulated drives discovered and
// opened, the device list filled, the window shown. Runs the application's own start-up (the
// same session and window classes as pellix-updater) and ends as soon as the window is on
// screen, printing how long that took from the start of main(); the whole run, process start
// and teardown included, is what scripts/bench times.
//
//   QT_QPA_PLATFORM=offscreen window_start PACKAGE IMAGE...
#include <chrono>
#include <cstdio>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QWindow>

#include "updater/window/UpdaterOptions.h"
#include "updater/window/cPellixUpdater.h"

int main(int argc, char** argv)
{
    const auto started = std::chrono::steady_clock::now();
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("qt.core.qmetaobject.connectslotsbyname=false"));
    const QStringList arguments = app.arguments();
    if (arguments.size() < 3) {
        std::fprintf(stderr, "usage: window_start PACKAGE IMAGE...\n");
        return 2;
    }
    UpdaterOptions options;
    options.package = arguments[1];
    options.emulate = arguments.mid(2);
    UpdaterSession session;
    QString problem;
    if (!session.start(options, problem)) {
        std::fprintf(stderr, "window_start: %s\n", qPrintable(problem));
        return 1;
    }
    cPellixUpdater window(nullptr, session.packagePath());
    if (!window.isPackageLoaded()) {
        std::fprintf(stderr, "window_start: the package did not load\n");
        return 1;
    }
    window.show();
    QElapsedTimer waited;
    waited.start();
    while (!(window.windowHandle() && window.windowHandle()->isExposed()) && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents(); // the first paint
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    const int drives = window.findChild<QComboBox*>(QStringLiteral("pellixListCB"))
                           ? window.findChild<QComboBox*>(QStringLiteral("pellixListCB"))->count()
                           : -1;
    std::printf("shown after %.1f ms with %d drive%s listed\n", ms, drives, drives == 1 ? "" : "s");
    return window.windowHandle() && window.windowHandle()->isExposed() ? 0 : 1;
}
