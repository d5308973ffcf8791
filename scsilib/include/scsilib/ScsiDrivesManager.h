#pragma once

#include <list>
#include <string>

#include "scsilib/DriveInfo.h"
#include "scsilib/ScsiGeneric.h"

namespace VarnoScsiLib {

// Appends the extension's drives, each with its name, unique ID and volumes. True when the
// registry has no drives or cannot be asked; false when a drive's volumes cannot be listed
// (the drives found before it stay in the list).
[[nodiscard]] bool EnumerateDrives(std::list<spDriveInfo>& drives);
[[nodiscard]] bool EnumerateDrives(ScsiRegistry& registry, std::list<spDriveInfo>& drives);

// Rebuilds the drive's volumes with their mount state. False without an entry or when the
// partitions cannot be listed.
[[nodiscard]] bool EnumerateVolumes(spDriveInfo& drive);
[[nodiscard]] bool EnumerateVolumes(ScsiRegistry& registry, spDriveInfo& drive);

// The USB serial number of the drive, else its GUID in decimal, else empty.
std::string getUniqueID(const spScsiService& service);

// Discovery: the drives of the extension, identified with INQUIRY and READ CAPACITY(10).
class ScsiDrivesManager {
public:
    // Uses the registry that serves the process.
    ScsiDrivesManager();
    // Uses the given registry (tests, tools).
    explicit ScsiDrivesManager(const spScsiRegistry& registry);
    ~ScsiDrivesManager();

    // Rebuilds the list and identifies every drive. The result is the outcome of the last
    // drive (true with none); a drive that does not answer stays listed unidentified.
    [[nodiscard]] bool Enumerate();

    // The drives whose vendor (and, when given, product) equal the filters exactly; every
    // drive when the vendor filter is empty.
    std::list<spDriveInfo> GetDrivesList(const std::string& vendor, const std::string& product) const;

    // A ScsiCartridge for a Pellix disk, a ScsiGeneric for anything else.
    VarnoSDK::SmartPtr<ScsiGeneric> CreateScsiGeneric(const spDriveInfo& drive) const;

    // The drive at `index`, empty when out of range.
    spDriveInfo operator[](int index) const;
    int GetNbDrives() const;
    void Clean();

private:
    std::list<spDriveInfo> mDrives;
    spScsiRegistry mRegistry; // empty: the platform's
};

// Fills vendor, product, vendorSpecific and removable from INQUIRY data (zero bytes of the
// identification fields read as blanks).
void ApplyInquiry(const _InquiryData& data, DriveInfo& drive);

} // namespace VarnoScsiLib
