#include "pellix/PellixDrive.h"

#include "scsilib/ScsiCartridge.h"
#include "scsilib/ScsiIODevice.h"

namespace VarnoPellix {

namespace {

// An attached drive as the disk model needs it: the raw device is a ScsiVendorIODevice over the
// drive's ScsiCartridge, and closing the disk ends the cartridge's connection.
class ScsiCartridgeCommandSet : public PellixCommandSet {
public:
    explicit ScsiCartridgeCommandSet(const VarnoScsiLib::spDriveInfo& drive)
        : mCartridge(new VarnoScsiLib::ScsiCartridge(drive))
    {
    }

    VarnoIODevice::spBaseIODevice makeRawDevice() override
    {
        return VarnoIODevice::spBaseIODevice(new VarnoIODevice::ScsiVendorIODevice(
            VarnoSDK::SmartPtr<VarnoScsiLib::ScsiVarnoVendor>(mCartridge)));
    }

    void closeTransport() override
    {
        mCartridge->HoldConnection(false);
        // The disk is let go whatever the system answers: nothing is left to do on a refusal.
        (void)mCartridge->Close();
    }

    void holdTransport(bool hold) override { mCartridge->HoldConnection(hold); }

private:
    VarnoSDK::SmartPtr<VarnoScsiLib::ScsiCartridge> mCartridge;
};

} // namespace

PellixDrive::PellixDrive(const VarnoScsiLib::spDriveInfo& drive)
    : PellixDrive(spPellixCommandSet(new ScsiCartridgeCommandSet(drive)))
{
}

} // namespace VarnoPellix
