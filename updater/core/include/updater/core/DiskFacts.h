#pragma once

// What a disk says of itself, read from the disk model once it is open: its records (name,
// MAC address, version, network settings), its users without their passwords, its role
// partitions and the damage of its layout. pellixctl info prints it; the window's details of a
// disk show it.

#include <cstdint>
#include <string>
#include <vector>

#include "pellix/PellixDrive.h"

struct DiskUser {
    std::string name;
    bool readOnly = false;
};

struct DiskRole {
    VarnoPellix::_partType role;
    uint64_t firstBlock = 0;
    uint64_t blockCount = 0;
};

// Passwords are never collected.
struct DiskFacts {
    std::string name;
    std::string mac;
    uint8_t version = 0;
    bool dhcp = false;
    std::string address;
    std::string netmask;
    std::string gateway;
    std::string wins;
    std::vector<std::string> dns;
    std::vector<DiskUser> users;
    std::vector<DiskRole> layout;       // the ten roles in role order
    VarnoPellix::layoutDamage_t damage; // ldNone for a layout that may be written
};

// Reads the facts of an open disk; false (and `facts` left as it was) when the disk is not
// open or a record does not read.
bool readDiskFacts(VarnoPellix::PellixDrive& drive, DiskFacts& facts);

// A role's short name, the disk's own word for it: "mbr", "map", "netconf", "userdb", "dos1",
// "kernel", "rootfs", "conflog", "logon", "dos6"; "unknown" for any other value.
const char* diskRoleName(VarnoPellix::_partType role);
