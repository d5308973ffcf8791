// pellixctl image create: a fresh factory disk image.
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "sdk/addresses.h"
#include "pellixctl/commands.h"
#include "pellixctl/words.h"
#include "pellixctl/exit_status.h"
#include "emulator/factory.h"
#include "pellixctl/parse.h"
#include "pellixctl/output.h"

using namespace pellixctl;

namespace {

// The options as typed; createImage parses them. The initial values apply when an option is not
// given, and an empty mac asks for a random address. The help texts below repeat these defaults in
// words, so change both together.
struct CreateArgs {
    std::string file;
    std::string size = "64M";
    std::string name = "Pellix";
    std::string mac;
    std::string version = "1.0";
    std::vector<std::string> users;
    bool force = false;
};

// A random unicast address with the locally administered bit set, so that it cannot clash with
// a maker's address.
uint64_t randomLocalMac()
{
    std::random_device random;
    uint64_t mac = 0;
    // Each round shifts the earlier bytes up by eight bits and adds one random byte, so six rounds
    // fill 48 bits and leave the upper 16 at zero.
    for (int i = 0; i < 6; ++i)
        mac = mac << 8 | (random() & 0xFF);
    // Bits 40 and 41 are the two lowest bits of the first byte. Both are cleared, which makes the
    // address unicast, and then bit 41 is set to mark it as local: a first byte of FF becomes FC
    // and then FE.
    return (mac & ~(uint64_t(0x03) << 40)) | (uint64_t(0x02) << 40);
}

std::string describeFactoryResult(VarnoEmulator::factoryResult_e result)
{
    using namespace VarnoEmulator;
    // There is no default case, so a compiler can warn about a result that is not listed. Such a
    // value gets the general sentence after the switch.
    switch (result) {
    case frOk: return say(Words::tr("done"));
    case frSizeTooSmall: return say(Words::tr("the size is below the smallest disk (64M)"));
    case frSizeTooLarge: return say(Words::tr("the size is above 2T, the most a DOS partition table can address"));
    case frSizeNotBlocks: return say(Words::tr("the size is not a whole number of 512-byte blocks"));
    case frNameTooLong: return say(Words::tr("the device name is longer than 64 bytes"));
    case frNameInvalid: return say(Words::tr("the device name holds a zero byte"));
    case frMacInvalid: return say(Words::tr("the MAC address has more than 48 bits"));
    case frUserNameEmpty: return say(Words::tr("a user name is empty"));
    case frUserNameTooLong: return say(Words::tr("a user name is longer than 64 bytes"));
    case frUserPasswordTooLong: return say(Words::tr("a password is longer than 63 bytes"));
    case frUserInvalid: return say(Words::tr("a user name or password holds a zero byte"));
    case frUserDuplicate: return say(Words::tr("two users have the same name"));
    case frTooManyUsers:
        // The limit is taken from the constant, so the message follows when the capacity changes.
        return say(Words::tr("there are more users than the user database holds (%1)"), std::to_string(kFactoryUserCapacity));
    case frTooManyDNS: return say(Words::tr("there are more than ten DNS servers"));
    case frFileExists: return say(Words::tr("the file exists already (add --force to replace it)"));
    case frCreateFailed: return say(Words::tr("the file cannot be created there"));
    case frWriteFailed: return say(Words::tr("the image could not be written (is the disk full?)"));
    }
    return say(Words::tr("the image could not be made"));
}

// Parses the arguments one after the other and stops at the first bad one with its reason
// reported. The file name is handed over only in makeFactoryImage at the end, so a bad size, name,
// address, version or user leaves an existing file alone even with --force.
int createImage(const CreateArgs& args)
{
    VarnoEmulator::FactorySettings settings;
    std::string why;
    if (!parseSize(args.size, settings.size, why)) {
        report(why);
        return kExitFailure;
    }
    // Checked here because the factory results have words for a name that is too long or holds a
    // zero byte, but none for an empty one.
    if (args.name.empty()) {
        report(say(Words::tr("the device name is empty")));
        return kExitFailure;
    }
    settings.deviceName = args.name;
    // Only an address that was typed can fail to parse; the random one needs no check.
    if (args.mac.empty())
        settings.macAddress = randomLocalMac();
    else if (!parseMac(args.mac, settings.macAddress, why)) {
        report(why);
        return kExitFailure;
    }
    if (!parseVersion(args.version, settings.version, &why)) {
        report(why);
        return kExitFailure;
    }
    // Tested after parsing, since the text can be well formed and still give the value reserved
    // for an unknown version.
    if (settings.version == kNoVersion) {
        report(say(Words::tr("version 15.15 is the mark of an unknown version; choose another")));
        return kExitFailure;
    }
    // The users keep the order of the command line. Duplicate names and too many users are not
    // looked for in this loop; those come back as results of makeFactoryImage.
    for (const std::string& text : args.users) {
        VarnoEmulator::FactoryUser user;
        if (!parseUser(text, user, why)) {
            report(why);
            return kExitFailure;
        }
        settings.users.push_back(user);
    }

    // Without force an existing file is answered with frFileExists, whose text points to --force.
    const auto result = VarnoEmulator::makeFactoryImage(args.file, settings, args.force);
    if (result != VarnoEmulator::frOk) {
        report(printable(args.file) + ": " + describeFactoryResult(result));
        return kExitFailure;
    }
    // Two whole sentences instead of an added "s", so that each can be translated by itself; no
    // users at all takes the plural, "0 users". The values come from the parsed settings, so this
    // line also tells the user which random MAC address was chosen.
    std::printf("%s\n", say(settings.users.size() == 1
                               ? Words::tr("Created %1: %2 bytes, device name \"%3\", MAC %4, version %5, %6 user", "image create")
                               : Words::tr("Created %1: %2 bytes, device name \"%3\", MAC %4, version %5, %6 users", "image create"),
                           printable(args.file), std::to_string(settings.size), printable(settings.deviceName),
                           VarnoSDK::MACAddress::MACAddressToString(settings.macAddress), formatVersion(settings.version),
                           std::to_string(settings.users.size()))
                           .c_str());
    return 0;
}

} // namespace

// Only declares the command and its options; the work happens in the callback, when the command
// line is parsed. exitStatus is held by reference and has to outlive that parse.
void addImageCommands(CLI::App& app, GlobalOptions&, int& exitStatus)
{
    auto* image = app.add_subcommand("image", pellixctl::say(pellixctl::Words::tr("Disk images with the Pellix layout")));
    // "pellixctl image" without a subcommand is a usage error instead of doing nothing.
    image->require_subcommand(1);

    // Shared because the options keep references to these fields and are filled after this
    // function has returned. The callback's copy of the pointer keeps them alive until then.
    auto create = std::make_shared<CreateArgs>();
    auto* createCmd = image->add_subcommand("create", pellixctl::say(pellixctl::Words::tr("Make a fresh factory disk image")));
    createCmd->add_option("FILE", create->file, pellixctl::say(pellixctl::Words::tr("The image file to make")))->required();
    createCmd->add_option("--size", create->size, pellixctl::say(pellixctl::Words::tr("Size in bytes, or with K, M or G (default 64M)")))
        ->type_name("N[K|M|G]");
    createCmd->add_option("--name", create->name, pellixctl::say(pellixctl::Words::tr("Device name (default Pellix)")));
    createCmd->add_option("--mac", create->mac, pellixctl::say(pellixctl::Words::tr("MAC address (default: a random locally administered one)")));
    createCmd->add_option("--version", create->version, pellixctl::say(pellixctl::Words::tr("Firmware version (default 1.0)")))
        ->type_name("MAJOR.MINOR");
    // Bound to a vector, so repeated --user options add up instead of the last one winning. The
    // text is split into its parts later, in createImage.
    createCmd->add_option("--user", create->users, pellixctl::say(pellixctl::Words::tr("A user (repeatable); a final :ro makes the user read-only")))
        ->type_name("NAME:PASSWORD[:ro]");
    createCmd->add_flag("--force", create->force, pellixctl::say(pellixctl::Words::tr("Replace an existing file")));
    // Runs after the options have been stored, so createImage sees the final values. Its result
    // reaches the caller through exitStatus, as a callback returns nothing.
    createCmd->callback([create, &exitStatus] { exitStatus = createImage(*create); });
}
