/*
 * Gathers what an open disk tells about itself into one DiskFacts value: its name, network
 * settings, users and layout. It also gives partition roles their printable names.
 */
#include "updater/core/DiskFacts.h"

using namespace VarnoPellix;

// All or nothing: the facts are collected in a local value and moved out at the end, so a failed
// read leaves `facts` as it was.
bool readDiskFacts(PellixDrive& drive, DiskFacts& facts)
{
    auto conf = drive.getNetworkConfiguration();
    auto users = drive.getUserDB();
    if (!drive.isOpen() || !conf || !users)
        return false;
    DiskFacts r;
    if (!drive.getName(r.name) || !drive.getMACAddress(r.mac) || !drive.getVersion(&r.version))
        return false;
    r.dhcp = conf->isDHCP();
    r.address = conf->getAddress().getIPAddressAsString();
    r.netmask = conf->getNetmask().getIPAddressAsString();
    r.gateway = conf->getGateway().getIPAddressAsString();
    r.wins = conf->getWINS().getIPAddressAsString();
    for (const VarnoSDK::IPAddress& server : conf->getDNSList())
        r.dns.push_back(server.getIPAddressAsString());
    for (const UserEntry* user : users->getEntries())
        r.users.push_back({user->getName(), user->isReadOnly()});
    for (const auto& [role, range] : drive.getLayout())
        r.layout.push_back({role, range.startBlock, range.nbBlocks});
    r.damage = drive.getLayoutDamage();
    facts = std::move(r);
    return true;
}

const char* diskRoleName(_partType role)
{
    // Indexed by the role's numeric value, so the order must follow _partType: role 5 gives
    // "kernel". Values out of range give "unknown".
    static const char* const names[kPellixRoleCount] = {"mbr",    "map",    "netconf", "userdb", "dos1",
                                                        "kernel", "rootfs", "conflog", "logon",  "dos6"};
    return role >= 0 && role < kPellixRoleCount ? names[role] : "unknown";
}
