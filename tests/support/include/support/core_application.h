#pragma once

#include <QCoreApplication>

// The one application object of a test process that drives the workers without a window: a
// QCoreApplication, unless the process already has an application (a window test's).
inline void testCoreApp()
{
    static int argc = 1;
    static char name[] = "pellix-tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}
