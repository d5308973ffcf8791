// pellixctl image create, and pellixctl --image FILE info
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "commands.h"
#include "exit_status.h"
#include "disk_commands.h"
#include "backup_file.h"
#include "disk_report.h"
#include "drives.h"
#include "factory.h"
#include "parse.h"
#include "output.h"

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

struct InfoArgs {
    std::string disk;
    std::string package;
    TrustOptions trust;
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

int showImageInfo(const GlobalOptions& options)
{
    std::unique_ptr<VarnoPellix::PellixDrive> drive;
    std::string why;
    if (!openImageDisk(options.image, drive, why)) {
        report(printable(options.image) + ": " + why);
        return kExitFailure;
    }
    DiskReport disk;
    const bool described = describeDisk(*drive, disk);
    drive->closeDevice();
    if (!described) {
        report(printable(options.image) + ": the disk could not be read");
        return kExitFailure;
    }
    disk.interrupted = interruptionOf(OperationHistory::readAll(), OperationHistory::imageIdentity(options.image),
                                      disk.name, disk.mac);
    // A backup made by pellixctl says where it came from in its description beside it.
    BackupDescription backup;
    std::string backupProblem;
    const bool isBackup = readDescription(options.image, backup, backupProblem) == DescriptionRead::Read;
    if (options.json) {
        nlohmann::json out = diskReportJson(disk);
        out["backup"] = isBackup ? descriptionJson(backup) : nlohmann::json(nullptr);
        std::printf("%s\n", jsonText(out).c_str());
        return 0;
    }
    std::printf("%s", diskReportText(disk).c_str());
    if (isBackup) {
        std::printf("Backup of:    '%s', MAC %s, firmware %s, unique ID %s (drive %s)\n",
                    printable(backup.name).c_str(), printable(backup.mac).c_str(),
                    formatVersion(backup.firmware).c_str(),
                    backup.uniqueID.empty() ? "none" : printable(backup.uniqueID).c_str(),
                    printable(backup.drive).c_str());
        std::printf("Made:         %s; %llu bytes of disk, %s (%llu bytes copied)\n", printable(backup.time).c_str(),
                    static_cast<unsigned long long>(backup.capacity),
                    backup.wholeDisk ? "the whole disk" : "the system areas, without the data partition",
                    static_cast<unsigned long long>(blocksIn(backup.areas) * 512));
    } else if (!backupProblem.empty()) {
        std::printf("Backup:       its description cannot be used: %s\n", backupProblem.c_str());
    }
    return 0;
}

} // namespace

void addImageCommands(CLI::App& app, GlobalOptions& options, int& exitStatus)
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

    auto info = std::make_shared<InfoArgs>();
    auto* infoCmd = app.add_subcommand("info", "One disk: name, MAC, version, network settings, users, layout");
    infoCmd->add_option("DISK", info->disk, "Index from list, device name or MAC address of an attached disk");
    infoCmd->add_option("--package", info->package,
                        "Update package that decides the verb (default: pellixupdate.cab or "
                        ".pellixupdate.cab in the working directory)")
        ->type_name("FILE");
    addTrustOptions(infoCmd, info->trust, false);
    infoCmd->callback([info, &options, &exitStatus] {
        if (options.image.empty()) {
            exitStatus = showDriveInfo(options, info->disk, info->package, info->trust);
            return;
        }
        if (!info->disk.empty()) {
            report("info: give either --image FILE or DISK, not both");
            exitStatus = kExitFailure;
            return;
        }
        exitStatus = showImageInfo(options);
    });
}
