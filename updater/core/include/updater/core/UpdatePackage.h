#pragma once

#include <cstdint>
#include <string>

#include <QString>

#include <QStringList>

#include "package/cPellixPkg.h"
#include "sdk/result.h"

// What the window and pellixctl take from the update package.
struct UpdatePackageInfo {
    uint8_t version = 255;
    // Highest disk version whose update needs a settings reset afterwards; 0 never, 255 always.
    uint8_t resetUntilVersion = 0;
    // Window title with %1 and %2 for the package's major and minor version.
    QString titleTemplate;
};

// Why the private copy of a package could not be made or opened.
enum class packageCopyError_t : int {
    None = 0,
    CannotOpen,  // the package file cannot be opened for reading (systemError says why)
    NotAFile,    // the name is not a regular file
    TooLarge,    // larger than any package can be (kMaxPackageSize); nothing was copied
    NoFolder,    // no folder for the copy can be used (systemError: the last folder's reason)
    NoRoom,      // the folder's file system has no room for the copy
    ReadFailed,  // reading the package file failed part-way (systemError)
    WriteFailed, // writing the copy failed part-way (systemError)
    NotAPackage, // the copy does not open as an update package (packageError says why)
};
using packageCopyResult_t = VarnoSDK::Result<packageCopyError_t>;

// The size no package is ever near: the format itself has no limit (64-bit offsets), while every
// image in it is written to a partition of a Pellix disk whose firmware areas hold megabytes. A
// larger file is refused before a byte of it is copied.
constexpr uint64_t kMaxPackageSize = uint64_t(8) << 30;

// Where the private copy goes, and what went wrong when it could not be made.
struct PackageCopySettings {
    // Folders tried in order. Empty: PELLIX_PACKAGE_COPY_DIR when set (that folder alone, so that
    // a test can make copying fail); otherwise $XDG_CACHE_HOME (or ~/.cache), then /var/tmp.
    // A folder is used only when it is owned by the user running the program, or by root.
    QStringList folders;
    uint64_t maxSize = kMaxPackageSize;
};
struct PackageCopyFailure {
    int systemError = 0;    // errno of the failed call, where there was one
    QString folder;         // the folder of the copy, for NoFolder, NoRoom and WriteFailed
    uint64_t size = 0;      // the package file's size, for TooLarge and NoRoom
    packageError_t packageError = packageError_t::None; // for NotAPackage
};

// The folders a private copy may go to, in order: PELLIX_PACKAGE_COPY_DIR alone when set;
// otherwise $XDG_CACHE_HOME (or ~/.cache), then /var/tmp.
QStringList defaultCopyFolders();
// A file with no name in `folder`, open for reading and writing, mode 0600; -1 with errno set.
// The folder must belong to the user running the program or to root: the cache named by the
// environment of a user whose programs root runs (sudo -E) is that user's, and its file
// system could be one the user serves.
int createNamelessFile(const QString& folder);

// Opens the package at `path`; with an empty path, "pellixupdate.cab" and then
// ".pellixupdate.cab" in the working directory (the second is tried when the first is missing
// or is no package). `opened` receives the file that opened. What opens is a private copy (see
// openPrivateCopy); on failure `why` says what failed for the first file that exists.
packageCopyResult_t openUpdatePackage(cPellixPkg& package, const QString& path, QString* opened = nullptr,
                                      PackageCopyFailure* why = nullptr, const PackageCopySettings& settings = {});

// Opens a private copy of the package file: the file is opened once, and its bytes are read
// once, through that descriptor, into a temporary file that has no name (O_TMPFILE, or a name
// removed at once), mode 0600, in one of the settings' folders; the package reads that copy
// through its descriptor and nothing else. Whatever happens to the file afterwards (replaced
// by another, or written over in place as cp does), the bytes a signature check reads through
// the package and the bytes the workers write are the same. The copy lives on disk, so memory
// stays flat whatever the package's size; it goes when the package is closed.
// Fails closed: when the copy cannot be made or does not open as a package, the package stays
// closed and the result (with `why`) says what failed; the file is never opened again by name.
packageCopyResult_t openPrivateCopy(cPellixPkg& package, const QString& path, PackageCopyFailure* why = nullptr,
                                    const PackageCopySettings& settings = {});

// The reason as a clause for both programs ("there is no room for a private copy of the package
// in /var/tmp"). For NotAPackage only the general words: each program names packageError itself.
QString packageCopyErrorText(packageCopyResult_t result, const PackageCopyFailure& why);

// Reads the version, the title (flag 0x40000000: an OEM package, titled by its "OEMPkgTitle"
// attribute) and the settings-reset limit (flag 0x1: the "ResetUntilVersion" attribute, 255
// when it is missing or 0). False for a package without a version (255).
[[nodiscard]] bool readUpdatePackageInfo(const cPellixPkg& package, UpdatePackageInfo& info);

// The template with %1 and %2 replaced by the version's major and minor numbers.
QString packageTitle(const QString& titleTemplate, uint8_t version);
