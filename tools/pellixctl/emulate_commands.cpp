// pellixctl emulate serve: an emulated Pellix drive as an iSCSI target, or as a USB 2.0
// mass-storage device over usbredir
#include <algorithm>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <signal.h>
#include <string>
#include <utility>
#include <vector>
#include <sys/random.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "emulator/EmulatedDrive.h"
#include "emulator/EmulatedPlatform.h"
#include "emulator/iscsi/IscsiTarget.h"
#include "emulator/usb/UsbRedirTarget.h"
#include "pellixctl/commands.h"
#include "pellixctl/words.h"
#include "sdk/hex.h"
#include "pellixctl/disk_report.h"
#include "pellixctl/exit_status.h"
#include "pellixctl/operation_support.h"
#include "pellixctl/output.h"
#include "updater/core/DiskLock.h"

using pellixctl::kExitBusy;
using pellixctl::kExitFailure;
using pellixctl::kExitUsage;
using pellixctl::report;

namespace {

struct ServeArgs {
    std::string image;
    std::string listen; // iSCSI only
    std::string secretFile; // iSCSI only; default IMAGE.chap-secret
    bool usb = false;
    std::string serial = "PLXUSB0001";
};

// The CHAP name an initiator logs in with; the secret is what proves it.
constexpr const char* kChapUser = "pellix";
constexpr const char* kSecretSuffix = ".chap-secret";

// A secret for this run alone: 128 bits from the kernel's random source, as 32 hexadecimal
// characters (a text that QEMU's secret object, iscsiadm and libiscsi all take as it is).
bool makeSecret(std::string& secret)
{
    unsigned char bytes[16];
    size_t filled = 0;
    while (filled < sizeof bytes) {
        const ssize_t got = ::getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        filled += size_t(got);
    }
    secret = VarnoSDK::hexText(bytes, sizeof bytes);
    return true;
}

// Whether files may be made in a folder (held open, `info` its fstat) without another user
// swapping them for links: the folder is this user's own or root's, and nobody else may change
// its entries (a sticky folder such as /tmp lets each keep their own). Root never builds in a
// folder of another user's.
bool folderIsSafe(const struct stat& info)
{
    if (!S_ISDIR(info.st_mode) || (info.st_uid != ::geteuid() && info.st_uid != 0))
        return false;
    return (info.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (info.st_mode & S_ISVTX) != 0;
}

// The folder part and the last name of a path ("." for a bare name).
std::pair<std::string, std::string> splitPath(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// A failure of a file or folder that serve makes: errno, or the folder it would be made in
// being one where another user could swap what it holds.
constexpr int kUnsafeFolder = -1;

// The file that hands the secret to the owner: made new with mode 0600 in its folder, held by
// its descriptor, never through a link. A file of that name left by an earlier run of this user
// (a serve that was killed) is replaced; anything else there (another user's file, a link, a
// folder) is refused. The image is locked by then, so no other serve of it can be using the file.
class SecretFile {
public:
    ~SecretFile() { remove(); }

    // 0 when written; otherwise errno, or kUnsafeFolder.
    int write(const std::string& path, const std::string& secret)
    {
        const auto [folderPath, name] = splitPath(path);
        if (name.empty() || name == "." || name == "..")
            return EISDIR;
        const int folder = ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0)
            return errno;
        struct stat info;
        if (::fstat(folder, &info) != 0 || !folderIsSafe(info)) {
            ::close(folder);
            return kUnsafeFolder;
        }
        struct stat old;
        if (::fstatat(folder, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode) &&
            old.st_uid == ::geteuid() && old.st_nlink == 1)
            ::unlinkat(folder, name.c_str(), 0);
        const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            const int error = errno;
            ::close(folder);
            return error;
        }
        mFolder = folder;
        mName = name;
        mFd = fd;
        if (::fchmod(fd, 0600) != 0 || ::write(fd, secret.data(), secret.size()) != ssize_t(secret.size()) ||
            ::fsync(fd) != 0) {
            const int error = errno ? errno : EIO;
            remove();
            return error;
        }
        return 0;
    }

    // Removes the file from its folder, if it is still the one this object made.
    void remove()
    {
        if (mFd < 0)
            return;
        struct stat mine, now;
        if (::fstat(mFd, &mine) == 0 && ::fstatat(mFolder, mName.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
            mine.st_dev == now.st_dev && mine.st_ino == now.st_ino)
            ::unlinkat(mFolder, mName.c_str(), 0);
        ::close(mFd);
        ::close(mFolder);
        mFd = -1;
        mFolder = -1;
    }

private:
    int mFolder = -1;
    std::string mName;
    int mFd = -1;
};

// A folder of the user's alone (mode 0700, made new) for the USB front's socket, held by its
// descriptor, and removed when the object goes (the socket in it is gone by then). It is made
// in the first of XDG_RUNTIME_DIR, TMPDIR and /tmp that is a safe folder: root with a user's
// environment (sudo -E) passes over the user's runtime folder.
class PrivateFolder {
public:
    ~PrivateFolder()
    {
        if (mFd >= 0) {
            struct stat mine, now;
            if (::fstat(mFd, &mine) == 0 && ::fstatat(mBase, mName.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
                mine.st_dev == now.st_dev && mine.st_ino == now.st_ino)
                ::unlinkat(mBase, mName.c_str(), AT_REMOVEDIR);
            ::close(mFd);
        }
        if (mBase >= 0)
            ::close(mBase);
    }

    // 0 when made; otherwise errno, or kUnsafeFolder when none of the places is safe.
    int make()
    {
        std::vector<std::string> places;
        for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR"})
            if (const char* value = std::getenv(variable); value && value[0] == '/')
                places.push_back(value);
        places.push_back("/tmp");
        int failure = kUnsafeFolder;
        for (const std::string& place : places) {
            const int base = ::open(place.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            struct stat info;
            if (base < 0 || ::fstat(base, &info) != 0 || !folderIsSafe(info)) {
                if (base < 0)
                    failure = errno;
                else
                    ::close(base);
                continue;
            }
            if (const int error = makeIn(base, place); error != 0) {
                failure = error;
                ::close(base);
                continue;
            }
            return 0;
        }
        return failure;
    }

    const std::string& path() const { return mPath; }
    int descriptor() const { return mFd; }

private:
    int makeIn(int base, const std::string& place)
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            unsigned char bytes[4];
            if (::getrandom(bytes, sizeof bytes, 0) != ssize_t(sizeof bytes))
                return errno ? errno : EIO;
            const std::string name = "pellix-usb." + VarnoSDK::hexText(bytes, sizeof bytes);
            if (::mkdirat(base, name.c_str(), 0700) != 0) {
                if (errno == EEXIST)
                    continue;
                return errno;
            }
            const int fd = ::openat(base, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            struct stat info;
            if (fd < 0 || ::fstat(fd, &info) != 0 || info.st_uid != ::geteuid() || ::fchmod(fd, 0700) != 0) {
                const int error = errno ? errno : EPERM;
                if (fd >= 0)
                    ::close(fd);
                return error;
            }
            mBase = base;
            mFd = fd;
            mName = name;
            mPath = place + (place.back() == '/' ? "" : "/") + name;
            return 0;
        }
        return EEXIST;
    }

    int mBase = -1;
    int mFd = -1;
    std::string mName;
    std::string mPath;
};

// "ADDRESS:PORT", with an IPv6 address in brackets ("[::1]:3260"). The address itself is checked
// when the target binds it.
bool parseListen(const std::string& text, std::string& address, uint16_t& port)
{
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size())
        return false;
    address = text.substr(0, colon);
    if (address.size() >= 2 && address.front() == '[' && address.back() == ']')
        address = address.substr(1, address.size() - 2);
    const std::string digits = text.substr(colon + 1);
    if (digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const unsigned long value = std::stoul(digits);
    if (value > 65535)
        return false;
    port = uint16_t(value);
    return !address.empty();
}

bool isLoopback(const std::string& address)
{
    return address.rfind("127.", 0) == 0 || address == "::1";
}

// The login deadline of the iSCSI front; PELLIX_SERVE_LOGIN_TIMEOUT_MS (1 to 600000) shortens
// it for tests. False with the reason reported for a value out of range.
bool loginTimeout(std::chrono::milliseconds& timeout)
{
    const char* text = std::getenv("PELLIX_SERVE_LOGIN_TIMEOUT_MS");
    if (!text || !*text)
        return true;
    const std::string value = text;
    if (value.size() > 6 || value.find_first_not_of("0123456789") != std::string::npos ||
        std::stoul(value) < 1 || std::stoul(value) > 600000) {
        report(pellixctl::say(pellixctl::Words::tr("PELLIX_SERVE_LOGIN_TIMEOUT_MS=%1 is not a number of milliseconds from 1 to 600000"), pellixctl::printable(value)));
        return false;
    }
    timeout = std::chrono::milliseconds(std::stoul(value));
    return true;
}

int serve(const ServeArgs& args)
{
    VarnoEmulator::IscsiTargetSettings settings;
    VarnoEmulator::UsbTargetSettings usbSettings;
    if (args.usb && (!args.listen.empty() || !args.secretFile.empty())) {
        report(pellixctl::say(pellixctl::Words::tr("%1 is for the iSCSI front: --usb listens on a Unix socket of your own"),
                              !args.listen.empty() ? "--listen" : "--secret-file"));
        return kExitUsage;
    }
    const std::string listen = !args.listen.empty() ? args.listen : "127.0.0.1:3260";
    if (!args.usb && !parseListen(listen, settings.address, settings.port)) {
        report(pellixctl::say(pellixctl::Words::tr("--listen %1 is not ADDRESS:PORT (for example 127.0.0.1:3260)"), pellixctl::printable(listen)));
        return kExitUsage;
    }
    if (!args.usb && !loginTimeout(settings.loginTimeout))
        return kExitUsage;
    const bool serialPrintable = !args.serial.empty() && args.serial.size() <= 126 &&
        std::all_of(args.serial.begin(), args.serial.end(), [](char c) { return c > 0x20 && c < 0x7F; });
    if (!serialPrintable) {
        report(pellixctl::say(pellixctl::Words::tr("--serial %1 is not 1 to 126 printable ASCII characters without blanks"), pellixctl::printable(args.serial)));
        return 2;
    }
    usbSettings.serialNumber = args.serial;

    VarnoEmulator::FaultPlan plan;
    VarnoEmulator::AttachFailure planFailure;
    if (!VarnoEmulator::planFromEnvironment(plan, &planFailure)) {
        report(VarnoEmulator::describeAttachFailure(planFailure));
        return 2;
    }

    // The image is the disk of every other pellixctl and window that opens it: held for the
    // whole run, so that none of them writes it under the initiator's feet, and the other way
    // round.
    DiskLock lock;
    const DiskLock::Result locked = lock.acquire(args.image);
    if (locked == DiskLock::Result::Busy) {
        report(pellixctl::busyWords());
        return kExitBusy;
    }

    VarnoEmulator::spEmulatedDrive drive(
        new VarnoEmulator::EmulatedDrive(args.image,
                                         args.usb ? args.serial : VarnoEmulator::EmulatedDrive::serialFor(args.image)));
    int sysError = 0;
    if (!drive->attach(sysError)) {
        report(pellixctl::say(pellixctl::Words::tr("cannot serve %1: %2"), pellixctl::printable(args.image),
                              sysError == EINVAL ? pellixctl::say(pellixctl::Words::tr("not a disk image file"))
                                                 : std::string(std::strerror(sysError))));
        return kExitFailure;
    }
    if (locked != DiskLock::Result::Locked) {
        report(pellixctl::say(pellixctl::Words::tr("cannot serve %1: it cannot be locked against other programs"), pellixctl::printable(args.image)));
        return kExitBusy;
    }

    SecretFile secretFile;
    const std::string secretPath = !args.secretFile.empty() ? args.secretFile : args.image + kSecretSuffix;
    PrivateFolder folder;
    if (args.usb) {
        if (const int error = folder.make()) {
            report(error == kUnsafeFolder
                       ? pellixctl::say(pellixctl::Words::tr("cannot make a private folder for the USB socket: XDG_RUNTIME_DIR, "
                                                             "TMPDIR and /tmp each belong to another user or may be changed by others"))
                       : pellixctl::say(pellixctl::Words::tr("cannot make a private folder for the USB socket: %1"), std::strerror(error)));
            return kExitFailure;
        }
        usbSettings.socketPath = folder.path() + "/usbredir.sock";
        usbSettings.folderFd = folder.descriptor();
    } else {
        settings.chapUser = kChapUser;
        if (!makeSecret(settings.chapSecret)) {
            report(pellixctl::say(pellixctl::Words::tr("cannot make a secret: %1"), std::strerror(errno)));
            return kExitFailure;
        }
        if (const int error = secretFile.write(secretPath, settings.chapSecret)) {
            report(error == kUnsafeFolder
                       ? pellixctl::say(pellixctl::Words::tr("cannot write the secret to %1: its folder belongs to another user or may be "
                                                             "changed by others (give --secret-file in a folder of yours)"),
                                        pellixctl::printable(secretPath))
                   : error == EEXIST
                       ? pellixctl::say(pellixctl::Words::tr("cannot write the secret to %1: %2 (it is not a file of yours; remove it or give --secret-file)"),
                           pellixctl::printable(secretPath), std::strerror(error))
                       : pellixctl::say(pellixctl::Words::tr("cannot write the secret to %1: %2"), pellixctl::printable(secretPath), std::strerror(error)));
            return kExitFailure;
        }
    }

    // SIGINT and SIGTERM are taken as a readable descriptor that the target watches, so that
    // they end it cleanly instead of killing the process in the middle of a write. The mask is
    // set before any connection thread exists, so that every thread inherits it.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &stopSignals, &previous);
    const int signalFd = ::signalfd(-1, &stopSignals, SFD_CLOEXEC | SFD_NONBLOCK);
    if (signalFd < 0) {
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        report(pellixctl::say(pellixctl::Words::tr("cannot watch for signals: %1"), std::strerror(errno)));
        return kExitFailure;
    }

    drive->setFaultPlan(plan);

    int status = 0;
    if (args.usb) {
        VarnoEmulator::UsbRedirTarget target(drive, usbSettings);
        VarnoEmulator::UsbListenError error;
        if (!target.listen(error)) {
            report(pellixctl::say(pellixctl::Words::tr("cannot listen on %1: %2"), pellixctl::printable(usbSettings.socketPath),
                                  error.code == VarnoEmulator::UsbListenError::BadPath
                                      ? pellixctl::say(pellixctl::Words::tr("the path is too long for a Unix socket"))
                                  : error.code == VarnoEmulator::UsbListenError::UnsafeFolder
                                      ? pellixctl::say(pellixctl::Words::tr("its folder belongs to another user or may be changed by others"))
                                      : std::string(std::strerror(error.sysError))));
            status = kExitFailure;
        } else {
            std::printf("%s\n", pellixctl::say(pellixctl::Words::tr("Serving %1 as a USB 2.0 disk, serial number %2 (usbredir)"),
                                               pellixctl::printable(args.image), pellixctl::printable(args.serial))
                                   .c_str());
            // The socket (mode 0600, in a folder of mode 0700) is the owner's alone: QEMU connects
            // with -chardev socket,path=SOCKET. The line stays English in every language: scripts
            // wait for it and read the socket or the port from it.
            std::printf("Listening on %s (Ctrl-C stops)\n", pellixctl::printable(usbSettings.socketPath).c_str());
            std::fflush(stdout);
            (void)target.serve(signalFd); // false only without a listen, which succeeded above
            std::printf("%s\n", pellixctl::say(pellixctl::Words::tr("Stopped after %1 connection(s)"),
                                               std::to_string(target.acceptedConnections()))
                                   .c_str());
        }
    } else {
        VarnoEmulator::IscsiTarget target(drive, settings);
        VarnoEmulator::IscsiListenError error;
        if (!target.listen(error)) {
            report(pellixctl::say(pellixctl::Words::tr("cannot listen on %1: %2"), pellixctl::printable(listen),
                                  error.code == VarnoEmulator::IscsiListenError::BadAddress
                                      ? pellixctl::say(pellixctl::Words::tr("not an IPv4 or IPv6 address"))
                                  : error.code == VarnoEmulator::IscsiListenError::NoCredentials
                                      ? pellixctl::say(pellixctl::Words::tr("no secret to authenticate initiators with"))
                                      : std::string(std::strerror(error.sysError))));
            status = kExitFailure;
        } else {
            if (!isLoopback(settings.address))
                report(pellixctl::say(pellixctl::Words::tr("warning: %1 is not a loopback address: CHAP keeps the drive to "
                                                           "those who have the secret, but nothing on the wire is encrypted"),
                                      settings.address));
            const std::string shown = settings.address.find(':') != std::string::npos
                                          ? "[" + settings.address + "]"
                                          : settings.address;
            std::printf("%s\n", pellixctl::say(pellixctl::Words::tr("Serving %1 as %2, logical unit 0"),
                                               pellixctl::printable(args.image), settings.targetName)
                                   .c_str());
            std::printf("%s\n", pellixctl::say(pellixctl::Words::tr("CHAP user %1, secret in %2 (yours alone; a new one each "
                                                                    "run, removed when serving stops)"),
                                               kChapUser, pellixctl::printable(secretPath))
                                   .c_str());
            // English in every language, as the USB front's line.
            std::printf("Listening on %s:%u (Ctrl-C stops)\n", shown.c_str(), unsigned(target.port()));
            std::fflush(stdout);
            (void)target.serve(signalFd); // false only without a listen, which succeeded above
            std::printf("%s\n", pellixctl::say(pellixctl::Words::tr("Stopped after %1 connection(s)"),
                                               std::to_string(target.acceptedConnections()))
                                   .c_str());
        }
    }
    // The signal that stopped the target is still pending: take it, or unblocking would
    // deliver it again and end the process with it.
    signalfd_siginfo taken;
    while (::read(signalFd, &taken, sizeof taken) == ssize_t(sizeof taken)) {
    }
    ::close(signalFd);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return status;
}

} // namespace

void addEmulateCommands(CLI::App& app, GlobalOptions&, int& exitStatus)
{
    auto* group = app.add_subcommand("emulate", pellixctl::say(pellixctl::Words::tr("Serve a disk image as an emulated Pellix drive")));
    group->require_subcommand(1);

    auto args = std::make_shared<ServeArgs>();
    auto* serveCommand = group->add_subcommand(
        "serve", pellixctl::say(pellixctl::Words::tr("Serve IMAGE as an iSCSI target (logical unit 0), or with --usb as a USB 2.0 "
                 "mass-storage device over usbredir (QEMU's usb-redir), until interrupted")));
    serveCommand->add_option("IMAGE", args->image, pellixctl::say(pellixctl::Words::tr("Disk image file (see pellixctl image create)")))
        ->required()
        ->type_name("IMAGE");
    serveCommand
        ->add_option("--listen", args->listen,
                     pellixctl::say(pellixctl::Words::tr("iSCSI: address and port to listen on; PORT 0 picks a free one (default "
                     "127.0.0.1:3260)")))
        ->type_name("ADDRESS:PORT");
    serveCommand
        ->add_option("--secret-file", args->secretFile,
                     pellixctl::say(pellixctl::Words::tr("iSCSI: where this run's CHAP secret is written, mode 0600 (default "
                     "IMAGE.chap-secret); initiators log in as user pellix with it")))
        ->type_name("FILE");
    serveCommand->add_flag("--usb", args->usb,
                           pellixctl::say(pellixctl::Words::tr("A USB 2.0 high-speed disk (Bulk-Only Transport) for QEMU's usb-redir "
                           "device instead of an iSCSI target, on a Unix socket of your own")));
    serveCommand->add_option("--serial", args->serial,
                             pellixctl::say(pellixctl::Words::tr("With --usb: the USB serial number, the disk's unique ID (default PLXUSB0001)")))
        ->type_name("TEXT");
    serveCommand->footer(pellixctl::say(pellixctl::Words::tr("Only you (and root) reach the drive: iSCSI initiators must log in with CHAP, "
                         "user pellix and the secret in the secret file; the USB socket (printed "
                         "on start) is yours alone. The image is locked against other programs "
                         "while it is served. PELLIX_EMULATE_FAULTS and PELLIX_EMULATE_RATE apply to "
                         "the served drive (see pellixctl(1)); the USB device's block limits carry "
                         "max-transfer (default 120 KiB, as usb-storage allows at high speed).")));
    serveCommand->callback([args, &exitStatus] { exitStatus = serve(*args); });
}
