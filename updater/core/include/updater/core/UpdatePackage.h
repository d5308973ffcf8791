#pragma once

#include <cstdint>

#include <QString>

#include "package/cPellixPkg.h"

// What the window and pellixctl take from the update package.
struct UpdatePackageInfo {
    uint8_t version = 255;
    // Highest disk version whose update needs a settings reset afterwards; 0 never, 255 always.
    uint8_t resetUntilVersion = 0;
    // Window title with %1 and %2 for the package's major and minor version.
    QString titleTemplate;
};

// Opens the package at `path`; with an empty path, "pellixupdate.cab" and then
// ".pellixupdate.cab" in the working directory. `opened` receives the file that opened. What
// opens is a private copy (see openPrivateCopy).
[[nodiscard]] bool openUpdatePackage(cPellixPkg& package, const QString& path, QString* opened = nullptr);

// Opens a private copy of the package file: its bytes are read once into a memory file that is
// sealed against every change, and the package reads that copy. Whatever happens to the file
// afterwards (replaced by another, or written over in place as cp does), the bytes a signature
// check reads through the package and the bytes the workers write are the same. Where a memory
// file cannot be made, the file itself is opened. False when neither opens as a package.
[[nodiscard]] bool openPrivateCopy(cPellixPkg& package, const QString& path);

// Reads the version, the title (flag 0x40000000: an OEM package, titled by its "OEMPkgTitle"
// attribute) and the settings-reset limit (flag 0x1: the "ResetUntilVersion" attribute, 255
// when it is missing or 0). False for a package without a version (255).
[[nodiscard]] bool readUpdatePackageInfo(const cPellixPkg& package, UpdatePackageInfo& info);

// The template with %1 and %2 replaced by the version's major and minor numbers.
QString packageTitle(const QString& titleTemplate, uint8_t version);
