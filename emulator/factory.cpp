/*
 * Turns factory settings into a disk image in two stages: the first computes in memory the sectors
 * that are not zero, the second writes them to a new file. Settings are checked and content is
 * complete before a file is opened, so refused settings leave the disk untouched. The list of
 * block-addressed writes is all that passes between the stages. The file itself is either created
 * under its final name or built under a temporary one and renamed.
 */
#include "emulator/factory.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <set>
#include <span>
#include <sys/stat.h>
#include <unistd.h>

#include "fs/DOSPartitionTable.h"
#include "pellix/NetworkConfiguration.h"
#include "pellix/PellixMap.h"
#include "pellix/UserDB.h"

namespace VarnoEmulator {

namespace {

constexpr uint64_t kBlock = 512;
// The image holds the users' passwords: readable by its owner only, whatever the umask.
constexpr mode_t kImageMode = 0600;
constexpr uint8_t kLinuxType = 0x83;
constexpr uint8_t kBootable = 0x80;

// The casts would drop high bits silently. The size limit of 2^32 blocks keeps the highest sector
// number at 2^32 - 1, which still fits.
VarnoFS::dosEntry_t entry(uint8_t boot, uint8_t type, uint64_t first, uint64_t count)
{
    return VarnoFS::dosEntry_t{boot, type, uint32_t(first), uint32_t(count)};
}

bool hasZeroByte(const std::string& text)
{
    return text.find('\0') != std::string::npos;
}

bool writeAll(int fd, const uint8_t* data, size_t size, off_t offset)
{
    // pwrite may store only part of the data, so the loop moves on by what was written. A call
    // interrupted by a signal is repeated unchanged, and a result of zero counts as failure, which
    // avoids looping forever.
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
        offset += n;
    }
    return true;
}

// Sizes the open file and writes the content; false on any failure.
bool fillImage(int fd, uint64_t size, const std::vector<FactoryWrite>& writes)
{
    // Growing an empty file makes it read as zeros, so only the listed sectors need writing. Both
    // callers pass a file they have just created.
    if (::ftruncate(fd, off_t(size)) != 0)
        return false;
    for (const FactoryWrite& w : writes)
        if (!writeAll(fd, w.bytes.data(), w.bytes.size(), off_t(w.block * kBlock)))
            return false;
    // Write errors that surface late are caught here, before a caller reports success or renames
    // over an old file.
    return ::fsync(fd) == 0;
}

} // namespace

factoryResult_e checkFactorySettings(const FactorySettings& s)
{
    if (s.size < kMinFactoryImageSize)
        return frSizeTooSmall;
    if (s.size > kMaxFactoryImageSize)
        return frSizeTooLarge;
    if (s.size % kBlock != 0)
        return frSizeNotBlocks;
    if (s.deviceName.size() > VarnoPellix::kServerNameSize)
        return frNameTooLong;
    if (hasZeroByte(s.deviceName))
        return frNameInvalid;
    if (s.macAddress > 0xFFFFFFFFFFFFull)
        return frMacInvalid;
    if (s.dns.size() > VarnoPellix::kMaxDNSServers)
        return frTooManyDNS;
    if (s.users.size() > kFactoryUserCapacity)
        return frTooManyUsers;
    std::set<std::string> names;
    for (const FactoryUser& u : s.users) {
        if (u.name.empty())
            return frUserNameEmpty;
        if (u.name.size() > VarnoPellix::kUserNameSize)
            return frUserNameTooLong;
        if (u.password.size() > VarnoPellix::kUserPasswordSize)
            return frUserPasswordTooLong;
        if (hasZeroByte(u.name) || hasZeroByte(u.password))
            return frUserInvalid;
        // insert reports false in second when the name is already there. The comparison is by
        // exact bytes, so "Ann" and "ann" are two users.
        if (!names.insert(u.name).second)
            return frUserDuplicate;
    }
    return frOk;
}

factoryResult_e factoryImageContent(const FactorySettings& s, std::vector<FactoryWrite>& writes)
{
    const factoryResult_e check = checkFactorySettings(s);
    if (check != frOk)
        return check;
    FactoryLayout l;
    if (!factoryLayout(s.size, l))
        return frSizeTooSmall;

    std::vector<FactoryWrite> out;
    // The returned reference holds only until the next call, because push_back may move the
    // elements. Fill each sector before asking for another.
    auto sector = [&](uint64_t block, size_t blocks = 1) -> std::vector<uint8_t>& {
        out.push_back({block, std::vector<uint8_t>(blocks * kBlock, 0)});
        return out.back().bytes;
    };

    // Master boot record: three primaries and the extended partition.
    const auto& p = l.partitions;
    VarnoFS::dosEntries_t mbr{};
    mbr[0] = entry(kBootable, kLinuxType, p[0].firstBlock, p[0].nbBlocks);
    mbr[1] = entry(0, kLinuxType, p[1].firstBlock, p[1].nbBlocks);
    mbr[2] = entry(0, kLinuxType, p[2].firstBlock, p[2].nbBlocks);
    mbr[3] = entry(0, VarnoFS::kDOSExtendedType, l.extendedFirst, l.extendedBlocks);
    // A sector of kBlock bytes always holds a table: encoding cannot fail.
    static_assert(kBlock >= VarnoFS::kDOSSectorSize);
    (void)VarnoFS::encodeDOSSector(mbr, sector(0));

    // The chain: each record holds its logical (counted from the record) and a link to the
    // next record (counted from the start of the extended partition).
    for (size_t i = 0; i < l.extendedRecords.size(); ++i) {
        const uint32_t record = l.extendedRecords[i];
        // Partitions 0 to 2 are the primaries, so record i belongs to partition 3 + i.
        const FactoryPartition& part = p[3 + i];
        VarnoFS::dosEntries_t ebr{};
        ebr[0] = entry(0, kLinuxType, part.firstBlock - record, part.nbBlocks);
        // The last record gets no link: its second entry stays zero, which ends the chain.
        if (i + 1 < l.extendedRecords.size()) {
            const uint32_t next = l.extendedRecords[i + 1];
            const FactoryPartition& nextPart = p[3 + i + 1];
            // The count runs from the next record to the end of its logical, gap included: a
            // record at 1000 with a logical of 50 blocks at 1008 gives 1008 + 50 - 1000 = 58.
            ebr[1] = entry(0, VarnoFS::kDOSExtendedType, next - l.extendedFirst,
                           uint64_t(nextPart.firstBlock) + nextPart.nbBlocks - next);
        }
        (void)VarnoFS::encodeDOSSector(ebr, sector(record));
    }

    VarnoPellix::PellixMap map;
    map.resetMap();
    map.writeMap(sector(1).data());

    VarnoPellix::networkRecord_t record;
    record.version = s.version;
    record.dhcp = s.dhcp;
    record.address = s.address;
    record.netmask = s.netmask;
    record.gateway = s.gateway;
    record.wins = s.wins;
    record.dns = s.dns;
    record.mac = s.macAddress;
    record.serverName = s.deviceName;
    VarnoPellix::encodeNetworkRecord(
        record, std::span<uint8_t, VarnoPellix::kNetworkRecordSize>(sector(l.netConfFirst).data(),
                                                                   VarnoPellix::kNetworkRecordSize));

    // Users, then the zero entry that ends the list (the rest of the area is zero already).
    const size_t perBlock = VarnoPellix::kUserBlockSize / VarnoPellix::kUserEntrySize;
    // The extra 1 leaves room for the ending zero entry even when the users fill their blocks
    // exactly. At four entries per block, 4 users take 2 blocks and the full 243 take 61.
    std::vector<uint8_t>& users = sector(l.userDBFirst, s.users.size() / perBlock + 1);
    for (size_t i = 0; i < s.users.size(); ++i) {
        const FactoryUser& u = s.users[i];
        VarnoPellix::encodeUserEntry(
            VarnoPellix::UserEntry(u.name, u.password, u.readOnly),
            std::span<uint8_t, VarnoPellix::kUserEntrySize>(users.data() + i * VarnoPellix::kUserEntrySize,
                                                            VarnoPellix::kUserEntrySize));
    }

    // The caller's vector is replaced only on success; the earlier error returns leave it as it
    // was.
    writes = std::move(out);
    return frOk;
}

factoryResult_e makeFactoryImage(const std::string& path, const FactorySettings& settings, bool overwrite)
{
    std::vector<FactoryWrite> writes;
    const factoryResult_e content = factoryImageContent(settings, writes);
    if (content != frOk)
        return content;

    if (!overwrite) {
        // O_EXCL: a name that is taken, by a file or a symbolic link, is never written through.
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return errno == EEXIST ? frFileExists : frCreateFailed;
        // The umask can clear bits of the mode given to open, but does not affect fchmod.
        const bool ok = ::fchmod(fd, kImageMode) == 0 && fillImage(fd, settings.size, writes);
        // close stands first so that the descriptor is released even when filling failed. The
        // unlink can only hit the file created above, since O_EXCL refused an existing one.
        if (::close(fd) != 0 || !ok) {
            ::unlink(path.c_str());
            return frWriteFailed;
        }
        return frOk;
    }

    // Build beside the target and rename over it, so that a failure keeps the old file.
    const size_t slash = path.rfind('/');
    // The temporary shares the target's directory because rename cannot cross file systems.
    // "a/b.img" gives "a/.b.img.XXXXXX", and a bare "b.img" gives "./.b.img.XXXXXX".
    const std::string dir = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temp = dir + (slash == std::string::npos ? "/." : ".") + base + ".XXXXXX";
    // mkostemp replaces the X characters in place, so from here on temp holds the real name for
    // rename and unlink.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return frCreateFailed;
    const bool ok = ::fchmod(fd, kImageMode) == 0 && fillImage(fd, settings.size, writes);
    // The order matters: close always runs, and rename is reached only after a clean close and a
    // complete fill, so a partial image never takes the target's name.
    if (::close(fd) != 0 || !ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return frWriteFailed;
    }
    return frOk;
}

} // namespace VarnoEmulator
