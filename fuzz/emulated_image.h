#pragma once

// The disk image behind the network fronts' fuzz targets: one small factory image for the whole
// run, and a fresh drive on it for every input, so that no raw mode, unplug or silence carries
// over from one input to the next.

#include <cstdlib>
#include <string>

#include "emulator/EmulatedDrive.h"
#include "emulator/factory.h"

inline const std::string& fuzzImage()
{
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/pellix-fuzz.XXXXXX";
        if (!::mkdtemp(pattern.data()))
            std::abort();
        const std::string image = pattern + "/disk.img";
        if (VarnoEmulator::makeFactoryImage(image, VarnoEmulator::FactorySettings()) != VarnoEmulator::frOk)
            std::abort();
        return image;
    }();
    return path;
}

inline VarnoEmulator::spEmulatedDrive freshDrive(const std::string& serial)
{
    VarnoEmulator::spEmulatedDrive drive(new VarnoEmulator::EmulatedDrive(fuzzImage(), serial));
    int error = 0;
    if (!drive->attach(error))
        std::abort();
    return drive;
}
