// pellixctl image create: a fresh factory disk image.
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "sdk/addresses.h"
#include "pellixctl/commands.h"
#include "pellixctl/exit_status.h"
#include "emulator/factory.h"
#include "pellixctl/parse.h"
#include "pellixctl/output.h"

using namespace pellixctl;

namespace {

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
    for (int i = 0; i < 6; ++i)
        mac = mac << 8 | (random() & 0xFF);
    return (mac & ~(uint64_t(0x03) << 40)) | (uint64_t(0x02) << 40);
}

std::string describeFactoryResult(VarnoEmulator::factoryResult_e result)
{
    using namespace VarnoEmulator;
    switch (result) {
    case frOk: return "done";
    case frSizeTooSmall: return "the size is below the smallest disk (64M)";
    case frSizeTooLarge: return "the size is above 2T, the most a DOS partition table can address";
    case frSizeNotBlocks: return "the size is not a whole number of 512-byte blocks";
    case frNameTooLong: return "the device name is longer than 64 bytes";
    case frNameInvalid: return "the device name holds a zero byte";
    case frMacInvalid: return "the MAC address has more than 48 bits";
    case frUserNameEmpty: return "a user name is empty";
    case frUserNameTooLong: return "a user name is longer than 64 bytes";
    case frUserPasswordTooLong: return "a password is longer than 63 bytes";
    case frUserInvalid: return "a user name or password holds a zero byte";
    case frUserDuplicate: return "two users have the same name";
    case frTooManyUsers: return "there are more users than the user database holds (" +
                                std::to_string(kFactoryUserCapacity) + ")";
    case frTooManyDNS: return "there are more than ten DNS servers";
    case frFileExists: return "the file exists already (add --force to replace it)";
    case frCreateFailed: return "the file cannot be created there";
    case frWriteFailed: return "the image could not be written (is the disk full?)";
    }
    return "the image could not be made";
}

int createImage(const CreateArgs& args)
{
    VarnoEmulator::FactorySettings settings;
    std::string why;
    if (!parseSize(args.size, settings.size, why)) {
        report(why);
        return kExitFailure;
    }
    if (args.name.empty()) {
        report("the device name is empty");
        return kExitFailure;
    }
    settings.deviceName = args.name;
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
    if (settings.version == kNoVersion) {
        report("version 15.15 is the mark of an unknown version; choose another");
        return kExitFailure;
    }
    for (const std::string& text : args.users) {
        VarnoEmulator::FactoryUser user;
        if (!parseUser(text, user, why)) {
            report(why);
            return kExitFailure;
        }
        settings.users.push_back(user);
    }

    const auto result = VarnoEmulator::makeFactoryImage(args.file, settings, args.force);
    if (result != VarnoEmulator::frOk) {
        report(printable(args.file) + ": " + describeFactoryResult(result));
        return kExitFailure;
    }
    std::printf("Created %s: %llu bytes, device name \"%s\", MAC %s, version %s, %zu user%s\n",
                printable(args.file).c_str(), static_cast<unsigned long long>(settings.size),
                printable(settings.deviceName).c_str(),
                VarnoSDK::MACAddress::MACAddressToString(settings.macAddress).c_str(),
                formatVersion(settings.version).c_str(), settings.users.size(),
                settings.users.size() == 1 ? "" : "s");
    return 0;
}

} // namespace

void addImageCommands(CLI::App& app, GlobalOptions&, int& exitStatus)
{
    auto* image = app.add_subcommand("image", "Disk images with the Pellix layout");
    image->require_subcommand(1);

    auto create = std::make_shared<CreateArgs>();
    auto* createCmd = image->add_subcommand("create", "Make a fresh factory disk image");
    createCmd->add_option("FILE", create->file, "The image file to make")->required();
    createCmd->add_option("--size", create->size, "Size in bytes, or with K, M or G (default 64M)")
        ->type_name("N[K|M|G]");
    createCmd->add_option("--name", create->name, "Device name (default Pellix)");
    createCmd->add_option("--mac", create->mac, "MAC address (default: a random locally administered one)");
    createCmd->add_option("--version", create->version, "Firmware version (default 1.0)")
        ->type_name("MAJOR.MINOR");
    createCmd->add_option("--user", create->users, "A user (repeatable); a final :ro makes the user read-only")
        ->type_name("NAME:PASSWORD[:ro]");
    createCmd->add_flag("--force", create->force, "Replace an existing file");
    createCmd->callback([create, &exitStatus] { exitStatus = createImage(*create); });
}
