#pragma once

#include <memory>
#include <string>

#include "emulator/EmulatedChangeSignal.h"
#include "scsilib/ScsiChangeMonitor.h"

namespace VarnoEmulator {

// The emulated drives coming and going: attaches and detaches through the registry, and, when
// the registry takes its drives from a folder, images put into it or taken out of it (inotify).
// One descriptor (an epoll set) covers both.
class EmulatedChangeMonitor : public VarnoScsiLib::ScsiChangeMonitor {
public:
    // `folder` empty: no folder is watched.
    EmulatedChangeMonitor(const std::shared_ptr<EmulatedChangeSignal>& signal, const std::string& folder);
    ~EmulatedChangeMonitor() override;
    EmulatedChangeMonitor(const EmulatedChangeMonitor&) = delete;
    EmulatedChangeMonitor& operator=(const EmulatedChangeMonitor&) = delete;

    int Descriptor() const override { return mEpoll; }
    [[nodiscard]] bool TakeChanges() override;

private:
    std::shared_ptr<EmulatedChangeSignal> mSignal;
    int mEpoll = -1;
    int mEvent = -1;
    int mFolder = -1; // inotify, -1 without a folder
};

} // namespace VarnoEmulator
