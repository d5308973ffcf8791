/*
 * Connects the Pellix command set to a drive reached over SCSI: `makePellixCommandSet` builds a
 * `CartridgeCommandSet`, which opens its own `ScsiCartridge` object for the drive and makes raw
 * devices on top of it.
 */
#include "PellixDriveAccess.h"

#include "ScsiCartridge.h"
#include "ScsiIODevice.h"

namespace {

class CartridgeCommandSet : public VarnoPellix::PellixCommandSet {
public:
    explicit CartridgeCommandSet(const VarnoScsiLib::spDriveInfo& drive)
        : mCartridge(new VarnoScsiLib::ScsiCartridge(drive))
    {
    }

    VarnoIODevice::spBaseIODevice makeRawDevice() override
    {
        // Each call makes a new device over the same `mCartridge`, the one `closeTransport`
        // closes.
        return VarnoIODevice::spBaseIODevice(new VarnoIODevice::ScsiVendorIODevice(
            VarnoSDK::SmartPtr<VarnoScsiLib::ScsiVarnoVendor>(mCartridge)));
    }

    void closeTransport() override { mCartridge->Close(); }

private:
    VarnoSDK::SmartPtr<VarnoScsiLib::ScsiCartridge> mCartridge;
};

} // namespace

VarnoPellix::spPellixCommandSet makePellixCommandSet(const VarnoScsiLib::spDriveInfo& drive)
{
    return VarnoPellix::spPellixCommandSet(new CartridgeCommandSet(drive));
}
