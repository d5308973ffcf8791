// pellixctl emulate serve: an emulated Pellix drive as an iSCSI target, or as a USB 2.0
// mass-storage device over usbredir
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <signal.h>
#include <string>
#include <sys/signalfd.h>
#include <unistd.h>

#include "emulator/EmulatedDrive.h"
#include "emulator/EmulatedPlatform.h"
#include "emulator/iscsi/IscsiTarget.h"
#include "emulator/usb/UsbRedirTarget.h"
#include "pellixctl/commands.h"
#include "pellixctl/disk_report.h"
#include "pellixctl/exit_status.h"
#include "pellixctl/output.h"

using pellixctl::kExitFailure;
using pellixctl::report;

namespace {

struct ServeArgs {
    std::string image;
    std::string listen; // default per front
    bool usb = false;
    std::string serial = "PLXUSB0001";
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

int serve(const ServeArgs& args)
{
    VarnoEmulator::IscsiTargetSettings settings;
    VarnoEmulator::UsbTargetSettings usbSettings;
    const std::string listen = !args.listen.empty() ? args.listen : args.usb ? "127.0.0.1:4000" : "127.0.0.1:3260";
    std::string& address = args.usb ? usbSettings.address : settings.address;
    uint16_t& port = args.usb ? usbSettings.port : settings.port;
    if (!parseListen(listen, address, port)) {
        report("--listen " + pellixctl::printable(listen) +
               " is not ADDRESS:PORT (for example 127.0.0.1:3260)");
        return 2;
    }
    const bool serialPrintable = !args.serial.empty() && args.serial.size() <= 126 &&
        std::all_of(args.serial.begin(), args.serial.end(), [](char c) { return c > 0x20 && c < 0x7F; });
    if (!serialPrintable) {
        report("--serial " + pellixctl::printable(args.serial) +
               " is not 1 to 126 printable ASCII characters without blanks");
        return 2;
    }
    usbSettings.serialNumber = args.serial;

    VarnoEmulator::FaultPlan plan;
    VarnoEmulator::AttachFailure planFailure;
    if (!VarnoEmulator::planFromEnvironment(plan, &planFailure)) {
        report(VarnoEmulator::describeAttachFailure(planFailure));
        return 2;
    }

    VarnoEmulator::spEmulatedDrive drive(
        new VarnoEmulator::EmulatedDrive(args.image, args.usb ? args.serial : std::string("PLXEMU0000")));
    int sysError = 0;
    if (!drive->attach(sysError)) {
        report("cannot serve " + pellixctl::printable(args.image) + ": " +
               (sysError == EINVAL ? std::string("not a disk image file")
                                   : std::string(std::strerror(sysError))));
        return kExitFailure;
    }

    // SIGINT and SIGTERM are taken as a readable descriptor that the target watches, so that
    // they end it cleanly instead of killing the process in the middle of a write. The mask is
    // set before any connection thread exists, so that every thread inherits it.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &signals, &previous);
    const int signalFd = ::signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
    if (signalFd < 0) {
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        report(std::string("cannot watch for signals: ") + std::strerror(errno));
        return kExitFailure;
    }

    drive->setFaultPlan(plan);

    int status = 0;
    if (args.usb) {
        VarnoEmulator::UsbRedirTarget target(drive, usbSettings);
        VarnoEmulator::UsbListenError error;
        if (!target.listen(error)) {
            report("cannot listen on " + pellixctl::printable(listen) + ": " +
                   (error.code == VarnoEmulator::UsbListenError::BadAddress
                        ? std::string("not an IPv4 or IPv6 address")
                        : std::string(std::strerror(error.sysError))));
            status = kExitFailure;
        } else {
            if (!isLoopback(usbSettings.address))
                report("warning: " + usbSettings.address +
                       " is not a loopback address: anyone who reaches it can rewrite the image");
            const std::string shown = usbSettings.address.find(':') != std::string::npos
                                          ? "[" + usbSettings.address + "]"
                                          : usbSettings.address;
            std::printf("Serving %s as a USB 2.0 disk, serial number %s (usbredir)\n",
                        pellixctl::printable(args.image).c_str(), pellixctl::printable(args.serial).c_str());
            std::printf("Listening on %s:%u (Ctrl-C stops)\n", shown.c_str(), unsigned(target.port()));
            std::fflush(stdout);
            (void)target.serve(signalFd); // false only without a listen, which succeeded above
            std::printf("Stopped after %llu connection(s)\n",
                        static_cast<unsigned long long>(target.acceptedConnections()));
        }
    } else {
        VarnoEmulator::IscsiTarget target(drive, settings);
        VarnoEmulator::IscsiListenError error;
        if (!target.listen(error)) {
            report("cannot listen on " + pellixctl::printable(listen) + ": " +
                   (error.code == VarnoEmulator::IscsiListenError::BadAddress
                        ? std::string("not an IPv4 or IPv6 address")
                        : std::string(std::strerror(error.sysError))));
            status = kExitFailure;
        } else {
            if (!isLoopback(settings.address))
                report("warning: " + settings.address +
                       " is not a loopback address: anyone who reaches it can rewrite the image");
            const std::string shown = settings.address.find(':') != std::string::npos
                                          ? "[" + settings.address + "]"
                                          : settings.address;
            std::printf("Serving %s as %s, logical unit 0\n", pellixctl::printable(args.image).c_str(),
                        settings.targetName.c_str());
            std::printf("Listening on %s:%u (Ctrl-C stops)\n", shown.c_str(), unsigned(target.port()));
            std::fflush(stdout);
            (void)target.serve(signalFd); // false only without a listen, which succeeded above
            std::printf("Stopped after %llu connection(s)\n",
                        static_cast<unsigned long long>(target.acceptedConnections()));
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
    auto* group = app.add_subcommand("emulate", "Serve a disk image as an emulated Pellix drive");
    group->require_subcommand(1);

    auto args = std::make_shared<ServeArgs>();
    auto* serveCommand = group->add_subcommand(
        "serve", "Serve IMAGE as an iSCSI target (logical unit 0), or with --usb as a USB 2.0 "
                 "mass-storage device over usbredir (QEMU's usb-redir), until interrupted");
    serveCommand->add_option("IMAGE", args->image, "Disk image file (see pellixctl image create)")
        ->required()
        ->type_name("IMAGE");
    serveCommand
        ->add_option("--listen", args->listen,
                     "Address and port to listen on; PORT 0 picks a free one (default "
                     "127.0.0.1:3260, with --usb 127.0.0.1:4000; loopback only)")
        ->type_name("ADDRESS:PORT");
    serveCommand->add_flag("--usb", args->usb,
                           "A USB 2.0 high-speed disk (Bulk-Only Transport) for QEMU's usb-redir "
                           "device instead of an iSCSI target");
    serveCommand->add_option("--serial", args->serial,
                             "With --usb: the USB serial number, the disk's unique ID (default PLXUSB0001)")
        ->type_name("TEXT");
    serveCommand->footer("PELLIX_EMULATE_FAULTS and PELLIX_EMULATE_RATE apply to the served drive "
                         "(see pellixctl(1)); the USB device's block limits carry max-transfer "
                         "(default 120 KiB, as usb-storage allows at high speed).");
    serveCommand->callback([args, &exitStatus] { exitStatus = serve(*args); });
}
