#pragma once

#include <functional>
#include <optional>

#include <QString>

#include "package/PackageError.h"

class QSettings;
class QWidget;

// Where the window finds its update package on a desktop. The working directory's rule comes
// first ("pellixupdate.cab", then ".pellixupdate.cab", or the file given with --package); when
// it finds nothing, a file dialog offers to open a package, starting in the folder a package
// was last opened from, else the Downloads folder, else the home folder.
struct PackageSearch {
    QString given;            // --package FILE; empty: the working directory's rule
    QString workingDirectory; // where the rule looks
    QString downloads;        // the user's Downloads folder (may not exist)
    QString home;             // the user's home folder
    QSettings* settings = nullptr; // keeps the folder of the last package opened; none: nothing kept
    // Asked before the dialog opens again: true ends the search (a termination request).
    std::function<bool()> endRequested;
    // The dialog at once, whatever `given` and the working directory hold: the package found
    // there was refused by the window.
    bool askFirst = false;
};

// The key under which the folder of the last package opened is kept.
inline constexpr const char* kPackageFolderKey = "packageFolder";

// The package for the window: a file that loads as an update package, or nothing when the user
// gives up (closes the dialog) or an end is requested. A file that does not load is named in
// the window's package error box and the dialog is offered again: the package beside the
// program is said to be corrupted (reinstall the updater), any other file is said to be broken,
// with what is wrong with it (download it again).
std::optional<QString> findUpdatePackage(const PackageSearch& search);

// Whether `path` is the package that ships beside the program: "pellixupdate.cab" or
// ".pellixupdate.cab" directly in `workingDirectory`. Any other file is one the user chose.
bool isShippedPackage(const QString& path, const QString& workingDirectory);

// What is wrong with a package file the user chose, as sentences for the package error box,
// ending with the advice to download it again: `error` from opening it, `noVersion` for a
// package that opens but names no version.
QString chosenPackageProblem(packageError_t error, bool noVersion);

// The folder the dialog opens in.
QString packageDialogFolder(const PackageSearch& search);

// The file dialog, with one injection point for tests in the manner of the message boxes': while
// a Responder is installed, ask() hands it the folder and the filter instead of showing a dialog
// and returns its answer (empty: cancelled).
class PackageDialog {
public:
    static QString ask(const QString& folder, const QString& filter);

    using Responder = std::function<QString(const QString& folder, const QString& filter)>;
    class ScopedResponder {
    public:
        explicit ScopedResponder(Responder responder);
        ~ScopedResponder();
        ScopedResponder(const ScopedResponder&) = delete;
        ScopedResponder& operator=(const ScopedResponder&) = delete;

    private:
        Responder mPrevious;
    };

private:
    static Responder& responder();
};
