#pragma once

#include <cstdint>

namespace VarnoPellix {

// The roles of the Pellix disk's areas and partitions.
enum _partType {
    partMBR = 0,
    partMap = 1,
    partNetConf = 2,
    partUserDB = 3,
    partDos1 = 4,    // lowest DOS partition
    partKernel = 5,  // receives "LinuxKernel"
    partRootFS = 6,  // receives "RootFS"
    partConfLog = 7, // receives "ConfLog" on a settings reset
    partLogOn = 8,   // receives "LogOn"
    partDos6 = 9,    // sixth DOS partition
};
constexpr int kPellixRoleCount = 10;
constexpr uint32_t kPellixBlockSize = 512;

} // namespace VarnoPellix
