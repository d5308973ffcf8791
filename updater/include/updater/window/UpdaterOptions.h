#pragma once

#include <optional>
#include <vector>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// The application's own command line (beside the toolkit's options):
//   --package FILE    the update package (otherwise pellixupdate.cab, then .pellixupdate.cab,
//                     in the working directory)
//   --emulate IMAGE   attach a disk image as an emulated Pellix drive (repeatable; the
//                     colon-separated PELLIX_EMULATE adds more)
//   --demo            a temporary factory disk at 1.2 and a demo package at 1.3, removed at exit
//   --trust-dir DIR   trusted certificates for the package's signature (repeatable), instead of
//                     /etc/pellix-updater/trusted and ~/.config/pellix-updater/trusted
//   --require-signature  refuse a package without a valid signature
struct UpdaterOptions {
    QString package;
    QStringList emulate;
    QStringList trustDirectories;
    bool requireSignature = false;
    bool demo = false;
    bool help = false;
    bool version = false;
};

// False with `problem` set for an unknown option, a missing value or a stray argument.
// "-psn_..." arguments are the Finder's and are ignored.
bool parseUpdaterOptions(const QStringList& arguments, UpdaterOptions& options, QString& problem);
// What --help prints: the usage line, the description and every option, in the user's language.
QString updaterUsage();
// What --version prints: "pellix-updater X.Y.Z" and a line end.
QString updaterVersion();

// --help and --version, answered before any application object that needs a display exists:
// the answer goes to standard output and the status to return from main (0; 2 for a command
// line that does not parse) is returned. -1 when neither is asked for: the program goes on.
int answerWithoutDisplay(int argc, char** argv);

// The Finder start-up rule: started by the Finder ("-psn_" argument) with "/" as working
// directory, the application works in the folder that holds its bundle, when `bundlePath`
// (the folder of the executable here) ends in ".app". Nothing otherwise.
std::optional<QString> finderStartDirectory(const QStringList& arguments, const QString& workingDirectory,
                                            const QString& bundlePath);

// What the application runs on: the package to load and the drives to list, with the demo's
// temporary files for as long as the session lives.
class UpdaterSession {
public:
    UpdaterSession();
    ~UpdaterSession();

    // Makes the demo files when asked and chooses the drives' backend once: emulated drives
    // when any image is named (options, PELLIX_EMULATE or the demo) or PELLIX_EMULATE_DIR names
    // a folder of them, the system's otherwise.
    // False with `problem` set when the demo cannot be made or an image cannot be attached.
    bool start(const UpdaterOptions& options, QString& problem);

    bool emulated() const { return mEmulated; }
    const QString& packagePath() const { return mPackagePath; }

private:
    std::unique_ptr<QTemporaryDir> mDemoDirectory;
    QString mPackagePath;
    bool mEmulated = false;
};
