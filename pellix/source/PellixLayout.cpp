#include "pellix/PellixLayout.h"

#include <algorithm>

namespace VarnoPellix {

namespace {

// The order here is the order in which checkLayout reports, and isWrittenRole answers from the
// same list. The first and sixth DOS partitions are not in it: they are only areas to stay clear
// of.
constexpr _partType kWrittenRoles[] = {partNetConf, partUserDB, partKernel, partRootFS, partConfLog, partLogOn};

bool insideDisk(const blockRange_t& range, uint64_t diskBlocks)
{
    // The first test keeps the subtraction from wrapping, and no sum is formed that could
    // overflow. On a disk of 100 blocks, start 90 with 10 blocks fits and with 11 does not.
    return range.startBlock <= diskBlocks && range.nbBlocks <= diskBlocks - range.startBlock;
}

layoutArea_t roleArea(_partType role, const blockRange_t& range)
{
    layoutArea_t area;
    area.kind = layoutArea_t::akRole;
    area.role = role;
    area.range = range;
    return area;
}

// Everything a written area must stay clear of, in the order collisions are reported: the
// table's own sectors and the map first, then the other roles, then partitions without a role.
std::vector<layoutArea_t> otherAreas(const layoutFacts_t& facts, _partType self)
{
    std::vector<layoutArea_t> areas;
    for (const auto& [role, range] : facts.roles)
        if (role != self && (role == partMBR || role == partMap))
            areas.push_back(roleArea(role, range));
    for (uint64_t sector : facts.tableSectors) {
        if (sector == 0)
            continue; // the master boot record is a role of its own
        layoutArea_t area;
        area.kind = layoutArea_t::akExtendedRecord;
        area.range = {sector, 1};
        areas.push_back(area);
    }
    for (const auto& [role, range] : facts.roles)
        if (role != self && role != partMBR && role != partMap)
            areas.push_back(roleArea(role, range));
    for (const blockRange_t& range : facts.otherPartitions) {
        layoutArea_t area;
        area.kind = layoutArea_t::akOtherPartition;
        area.range = range;
        areas.push_back(area);
    }
    return areas;
}

} // namespace

bool rangesOverlap(const blockRange_t& a, const blockRange_t& b)
{
    if (a.nbBlocks == 0 || b.nbBlocks == 0)
        return false;
    // Subtracting the lower start from the higher cannot wrap. Block 2 alone and a range from
    // block 3 do not overlap: 3 - 2 = 1 is not less than 1.
    if (a.startBlock <= b.startBlock)
        return b.startBlock - a.startBlock < a.nbBlocks;
    return a.startBlock - b.startBlock < b.nbBlocks;
}

bool isWrittenRole(_partType role)
{
    return std::find(std::begin(kWrittenRoles), std::end(kWrittenRoles), role) != std::end(kWrittenRoles);
}

bool checkLayout(const layoutFacts_t& facts, layoutDamage_t& damage)
{
    damage = layoutDamage_t();
    if (facts.tableDoubt) {
        damage.problem = layoutDamage_t::ldTableDoubt;
        damage.doubt = facts.tableDoubt.kind;
        if (facts.tableDoubt.sector == 0) {
            damage.area = roleArea(partMBR, {0, 1});
        } else {
            damage.area.kind = layoutArea_t::akExtendedRecord;
            damage.area.range = {facts.tableDoubt.sector, 1};
        }
        return false;
    }
    for (_partType role : kWrittenRoles) {
        const auto found = facts.roles.find(role);
        const blockRange_t range = found == facts.roles.end() ? blockRange_t() : found->second;
        damage.area = roleArea(role, range);
        if (range.nbBlocks == 0) {
            damage.problem = layoutDamage_t::ldEmpty;
            return false;
        }
        if (!insideDisk(range, facts.diskBlocks)) {
            damage.problem = layoutDamage_t::ldOutsideDisk;
            damage.other.kind = layoutArea_t::akDiskEnd;
            damage.other.range = {facts.diskBlocks, 0};
            return false;
        }
        for (const layoutArea_t& other : otherAreas(facts, role)) {
            if (rangesOverlap(range, other.range)) {
                damage.problem = layoutDamage_t::ldOverlap;
                damage.other = other;
                return false;
            }
        }
    }
    damage = layoutDamage_t();
    return true;
}

} // namespace VarnoPellix
