#pragma once

#include "sdk/smartpointer"

namespace VarnoScsiLib {

// Tells that drives may have come or gone: a file descriptor that the caller's event loop
// watches for reading, and the call that takes what it says. Nothing is read from the drives
// themselves; the caller takes a fresh inventory when it is told of a change.
class ScsiChangeMonitor {
public:
    virtual ~ScsiChangeMonitor() = default;

    // The descriptor that becomes readable when something changed; -1 when the monitor could
    // not be set up (the system offers no notifications here).
    virtual int Descriptor() const = 0;

    // Takes, without waiting, what is pending on the descriptor. True when it told of a drive
    // that came, went or changed.
    [[nodiscard]] virtual bool TakeChanges() = 0;
};
typedef VarnoSDK::SmartPtr<ScsiChangeMonitor> spScsiChangeMonitor;

} // namespace VarnoScsiLib
