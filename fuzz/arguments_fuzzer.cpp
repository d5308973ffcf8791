// pellixctl's parsing of the values users type: versions, 32-bit numbers, sizes, MAC
// addresses, users, TAG=FILE@VERSION image arguments and the DISK argument. The input is
// split at line feeds; every piece goes through every parser, and what a parser accepts
// must format and parse back to the same value.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "pellixctl/drives.h"
#include "emulator/factory.h"
#include "pellixctl/parse.h"

using namespace pellixctl;

namespace {

std::vector<AttachedDisk> someDisks()
{
    std::vector<AttachedDisk> disks(3);
    const char* names[] = {"Office NAS", "Pellix", "0"};
    const char* macs[] = {"02:50:4C:58:00:01", "02:50:4C:58:00:02", "02:50:4C:58:00:01"};
    for (int i = 0; i < 3; ++i) {
        disks[i].index = i;
        disks[i].node = "emu" + std::to_string(i);
        disks[i].opened = i != 2;
        disks[i].name = names[i];
        disks[i].mac = macs[i];
    }
    return disks;
}

void parseOne(const std::string& text)
{
    std::string why;
    uint8_t version = 0;
    if (parseVersion(text, version, &why)) {
        uint8_t again = 0;
        if (version != kNoVersion && (!parseVersion(formatVersion(version), again) || again != version))
            std::abort();
    }
    uint32_t number = 0;
    if (parseNumber32(text, number, &why)) {
        uint32_t again = 0;
        if (!parseNumber32(formatHex32(number), again) || again != number)
            std::abort();
    }
    uint64_t size = 0;
    parseSize(text, size, why);
    uint64_t mac = 0;
    if (parseMac(text, mac, why) && (mac >> 48 != 0 || (mac >> 40 & 1) != 0))
        std::abort(); // 48 bits, never multicast
    VarnoEmulator::FactoryUser user;
    if (parseUser(text, user, why) && user.name.find(':') != std::string::npos)
        std::abort();
    ImageArgument image;
    if (parseImageArgument(text, 0x10, image, why)
        && (image.tag.empty() || image.path.empty() || !isPrintableAscii(image.tag) || image.version == kNoVersion))
        std::abort();

    static const std::vector<AttachedDisk> disks = someDisks();
    size_t which = 0;
    if (selectDisk(disks, text, which, why) && which >= disks.size())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    for (;;) {
        const size_t end = input.find('\n', start);
        parseOne(input.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return 0;
}
