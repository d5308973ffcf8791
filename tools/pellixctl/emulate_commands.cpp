// pellixctl emulate serve: an emulated Pellix drive as an iSCSI target
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <signal.h>
#include <string>
#include <sys/signalfd.h>
#include <unistd.h>

#include "EmulatedDrive.h"
#include "IscsiTarget.h"
#include "commands.h"
#include "disk_report.h"

namespace {

struct ServeArgs {
    std::string image;
    std::string listen = "127.0.0.1:3260";
};

void report(const std::string& text)
{
    std::fprintf(stderr, "pellixctl: %s\n", text.c_str());
}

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
    if (!parseListen(args.listen, settings.address, settings.port)) {
        report("--listen " + pellixctl::printable(args.listen) +
               " is not ADDRESS:PORT (for example 127.0.0.1:3260)");
        return 2;
    }

    VarnoEmulator::spEmulatedDrive drive(new VarnoEmulator::EmulatedDrive(args.image, "PLXEMU0000"));
    int sysError = 0;
    if (!drive->attach(sysError)) {
        report("cannot serve " + pellixctl::printable(args.image) + ": " +
               (sysError == EINVAL ? std::string("not a disk image file")
                                   : std::string(std::strerror(sysError))));
        return 1;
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
        return 1;
    }

    int status = 0;
    {
        VarnoEmulator::IscsiTarget target(drive, settings);
        VarnoEmulator::IscsiListenError error;
        if (!target.listen(error)) {
            report("cannot listen on " + pellixctl::printable(args.listen) + ": " +
                   (error.code == VarnoEmulator::IscsiListenError::BadAddress
                        ? std::string("not an IPv4 or IPv6 address")
                        : std::string(std::strerror(error.sysError))));
            status = 1;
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
            target.serve(signalFd);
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
        "serve", "Serve IMAGE as an iSCSI target (logical unit 0) until interrupted");
    serveCommand->add_option("IMAGE", args->image, "Disk image file (see pellixctl image create)")
        ->required()
        ->type_name("IMAGE");
    serveCommand
        ->add_option("--listen", args->listen,
                     "Address and port to listen on; PORT 0 picks a free one (default "
                     "127.0.0.1:3260, loopback only)")
        ->type_name("ADDRESS:PORT");
    serveCommand->callback([args, &exitStatus] { exitStatus = serve(*args); });
}
