// pellixctl update and reset: the window's own workers, questions and result texts, on a
// terminal or in a script.
#include "pellixctl/operation_support.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <nlohmann/json.hpp>

#include "updater/core/DiskOperation.h"
#include "iodevice/FileIODevice.h"
#include "updater/core/Translations.h"
#include "updater/core/UpdatePackage.h"
#include "updater/core/UpdaterRules.h"
#include "updater/core/cPellixResetThread.h"
#include "updater/core/cPellixUpdateThread.h"
#include "updater/core/WorkerWait.h"
#include "pellixctl/disk_report.h"
#include "pellixctl/exit_status.h"
#include "pellixctl/parse.h"
#include "pellixctl/progress_display.h"
#include "pellixctl/signal_shield.h"
#include "pellixctl/signature_report.h"
#include "pellixctl/update_all.h"
#include "pellixctl/output.h"
#include "sdk/printable.h"
#include "pellixctl/package_messages.h"
#include "pellixctl/release_notes.h"
#include "pellixctl/words.h"

namespace pellixctl {

namespace {

enum class Operation { Update, Reset };

struct OperationArgs {
    std::string disk;
    std::string package;
    bool force = false;
    bool yes = false;
    TrustOptions trust;
};

// Runs the worker to its end, its status texts and progress on the display.
void runWorker(cPellixThread& worker, ProgressDisplay& display)
{
    QEventLoop loop;
    // The worker reports every chunk; the display is drawn on the worker's own thread, so that
    // a report costs no wake-up of this one. This thread touches the display again only after
    // wait(), which orders every report before it.
    QObject::connect(&worker, &cPellixThread::signal_SetProgress, &loop,
                     [&display](int value) { display.setProgress(value); }, Qt::DirectConnection);
    forwardWorkerStatus(
        worker, &loop, [&display](const std::string& text) { display.setStatus(text); },
        [&display](const std::string& tag, int percent, const std::string& text) {
            display.setImageStatus(tag, percent, text);
        });
    QObject::connect(&worker, &QThread::finished, &loop, &QEventLoop::quit);
    // Said once, before the first byte is written, on a line of its own: a bar already drawn is
    // ended first and starts again below it.
    QObject::connect(
        &worker, &cPellixThread::signal_Note, &loop,
        [&display](const QString& note) {
            display.finish();
            report(VarnoSDK::printableUtf8Text(note.toStdString()));
        },
        Qt::DirectConnection);

    SignalShield shield;
    worker.start(QThread::InheritPriority);
    loop.exec();
    // Bounded as every owner's wait for its worker (WorkerWait.h): past the deadline it is said
    // and goes on, since the worker still uses the display, the package and the disk.
    (void)waitForWorkerEnd(worker, "pellixctl");
    display.finish();
}

// What the last object of `--json` output tells besides the exit status: the worker's result
// code and the window's words for it, once the disk was opened, and why it stopped.
struct OperationResult {
    bool known = false;
    int code = 0;
    AlertTexts box;
    operationFailure_t failure;
};

void printResult(const OperationResult& result, int exitStatus)
{
    nlohmann::ordered_json line;
    line["result"] = exitStatus == kExitSuccess ? "success" : "failure";
    if (result.known) {
        line["code"] = result.code;
        line["outcome"] = result.box.text.toStdString();
        line["message"] = result.box.informative.toStdString();
    }
    if (result.failure.failed()) {
        line["step"] = result.failure.step.toStdString();
        line["cause"] = causeName(result.failure.cause).toStdString();
        line["detail"] = result.failure.detail.toStdString();
    }
    line["exit_status"] = exitStatus;
    std::printf("%s\n", jsonLine(line).c_str());
    std::fflush(stdout);
}

void printOutcome(const AlertTexts& box, std::FILE* out)
{
    std::fprintf(out, "%s\n%s\n", box.text.toStdString().c_str(), box.informative.toStdString().c_str());
    std::fflush(out);
}

} // namespace

// The package given, or the one the window would find in the working directory.
int openPackage(const std::string& given, cPellixPkg& package, UpdatePackageInfo& info,
                std::string& path, operationFailure_t& refusal)
{
    PackageChoice choice;
    std::string why;
    refusal = {failureStep::kPackage, failureCause_e::PackageMissing, QString()};
    if (!findPackage(given, choice, why)) {
        report(why);
        refusal.detail = QString::fromStdString(why);
        return kExitPackage;
    }
    if (!choice.present) {
        report(say(Words::tr("no update package: give --package FILE, or put pellixupdate.cab in the "
                             "working directory")));
        refusal.detail = QStringLiteral("no package file");
        return kExitPackage;
    }
    // A private copy: what the signature check reads is what the worker writes. Without one
    // there is no operation: the file is not read again by its name.
    PackageCopyFailure failure;
    if (const packageCopyResult_t copied = openPrivateCopy(package, QFile::decodeName(choice.path.c_str()), &failure);
        !copied) {
        const std::string reason = copied == packageCopyError_t::NotAPackage
                                       ? describePackageError(failure.packageError)
                                       : packageCopyErrorText(copied, failure).toStdString();
        report(say(Words::tr("%1: %2; nothing was written"),
                   printable(choice.path), VarnoSDK::printableUtf8Text(reason)));
        refusal.detail = QString::fromStdString(reason);
        return kExitPackage;
    }
    if (!readUpdatePackageInfo(package, info)) {
        report(say(Words::tr("%1: cannot be read as an update package"), printable(choice.path)));
        refusal.detail = QStringLiteral("not an update package");
        return kExitPackage;
    }
    path = choice.path;
    refusal = {};
    return kExitSuccess;
}

int openTrustedPackage(const std::string& given, const TrustOptions& trustOptions, cPellixPkg& package,
                       UpdatePackageInfo& info, std::string& path, operationFailure_t& refusal)
{
    if (const int status = openPackage(given, package, info, path, refusal))
        return status;
    // Checked through the package's open file, which is what the workers write from.
    const SignaturePolicy policy = signaturePolicy(trustOptions);
    const PackageTrust trust = checkSignature(package, path, policy);
    if (const int status = enforceSignature(trust, policy, path)) {
        refusal = {failureStep::kSignature, failureCause_e::SignatureRefused,
                   QString::fromStdString(refusalText(trust, policy))};
        return status;
    }
    return kExitSuccess;
}

namespace {

int runOperation(Operation operation, const GlobalOptions& options, const OperationArgs& args,
                 OperationResult& result)
{
    const bool update = operation == Operation::Update;
    const std::string command = update ? "update" : "reset";
    if (!args.yes && ::isatty(STDIN_FILENO) != 1) {
        report(say(Words::tr("%1 asks for confirmation on a terminal and standard input is not one: "
                             "add --yes to go ahead without questions"),
                   command));
        return kExitUsage;
    }
    // A reader that goes away (pellixctl update | head) must not end the process mid-write.
    std::signal(SIGPIPE, SIG_IGN);
    cPellixPkg package;
    UpdatePackageInfo info;
    std::string packagePath;
    if (const int status = openTrustedPackage(args.package, args.trust, package, info, packagePath, result.failure))
        return status;

    // Lock, open and layout check, one disk's sequence as every front runs it; the operation
    // holds the lock until its worker is gone.
    DiskOperation::Target target;
    std::string label;
    if (!options.image.empty()) {
        if (const int status = pickImage(options, args.disk, label))
            return status;
        target.imagePath = options.image;
    } else {
        AttachedDisk disk;
        if (const int status = pickDisk(options, args.disk, disk))
            return status;
        target.drive = disk.drive;
        label = diskLabel(disk);
    }
    const VarnoScsiLib::spDriveInfo drive = target.drive;
    DiskOperation disk(update ? operationKind_e::Update : operationKind_e::Reset, std::move(target), package,
                            QString::fromStdString(packagePath));
    if (!disk.lock()) {
        reportLockRefusal(disk);
        result.failure = disk.failure();
        return kExitBusy;
    }
    const bool opened = disk.open();
    cPellixThread* const worker = &disk.worker();
    const QString verb = verbText(updateVerb(worker->mInitialVersion, info.version));
    if (!opened && worker->LayoutDamage().problem != VarnoPellix::layoutDamage_t::ldNone) {
        const AlertTexts refusal = layoutRefusal(worker->LayoutDamage());
        report(label + ": " + refusal.informative.toStdString());
        result.failure = disk.failure();
        return exitStatusForResult(worker->mError);
    }
    if (!opened) {
        std::string why = drive ? describeAccessProblem(drive) : std::string();
        if (why.empty())
            why = drive ? describeDriveOpenFailure(worker->OpenResult().error)
                        : describeImageOpenFailure(worker->OpenResult().error, disk.imageFile()->lastError());
        const int code = worker->mError;
        result = {true, code, update ? updateFailure(verb, code) : resetFailure(code), disk.failure()};
        printOutcome(result.box, stderr);
        report(say(Words::tr("%1 does not open: %2"), label, why));
        return exitStatusForResult(code);
    }
    if (update)
        worker->mForce = args.force || forceImages(worker->mInitialVersion, info.version);

    // Every byte that came from the disk is escaped before it reaches the terminal.
    const std::string shownName = printable(worker->mDeviceName);
    if (options.json) {
        nlohmann::ordered_json line;
        line["operation"] = command;
        // The disk is its unique ID, as in every command's --json (none for an image file).
        line["disk"] = drive && !drive->uniqueID.empty() ? nlohmann::ordered_json(drive->uniqueID)
                                                         : nlohmann::ordered_json(nullptr);
        line["label"] = label;
        line["name"] = worker->mDeviceName;
        line["firmware"] = formatVersion(worker->mInitialVersion);
        line["package"] = packagePath;
        line["package_version"] = formatVersion(info.version);
        if (update)
            line["notes"] = notesJson(package.GetReleaseNotes());
        std::printf("%s\n", jsonLine(line).c_str());
    } else {
        std::printf("%s\n", say(Words::tr("%1: '%2', firmware %3; package %4, version %5"),
                                label, shownName, formatVersion(worker->mInitialVersion), printable(packagePath),
                                 formatVersion(info.version))
                                .c_str());
        // What the release changes, read before the question (and said with --yes too, so that a
        // log shows what was written).
        if (const auto notes = notesForUser(package); update && !notes.empty()) {
            std::printf("%s\n", say(Words::tr("Release notes:", "update: before the package's release notes")).c_str());
            std::fflush(stdout);
            printNotes(stdout, notes, "  ");
        }
    }
    std::fflush(stdout);

    if (!args.yes) {
        const QString name = QString::fromStdString(shownName);
        const AlertTexts question = update ? updateQuestion(verb) : resetQuestion();
        const AlertTexts confirmation = update ? updateConfirmation(verb, name) : resetConfirmation(name);
        if (!ask(question, yesAnswers()) || !ask(confirmation, okAnswers())) {
            std::fprintf(stderr, "%s\n", say(Words::tr("Nothing was changed.")).c_str());
            result.failure = {failureStep::kConfirm, failureCause_e::Declined, QString()};
            return kExitDeclined;
        }
    }

    ProgressDisplay display(stdout, options.json);
    runWorker(*worker, display);

    const int code = worker->mError;
    if (code == 0) {
        result = {true, code,
                  update ? updateSuccess(verb, worker->mCurrentVersion, worker->mInitialVersion,
                                         info.resetUntilVersion)
                         : resetSuccess(),
                  operationFailure_t()};
        // With JSON the words travel in the result object.
        if (!options.json)
            printOutcome(result.box, stdout);
    } else {
        result = {true, code, update ? updateFailure(verb, code) : resetFailure(code), worker->Failure()};
        printOutcome(result.box, stderr);
    }
    return exitStatusForResult(code);
}

const char* const kExitStatuses = QT_TRANSLATE_NOOP("Words",
    "Exit status:\n"
    "  0      success\n"
    "  1      failure not listed below\n"
    "  2      usage error (also: no --yes while standard input is not a terminal)\n"
    "  3      a question was declined; nothing was changed\n"
    "  4      no disk attached, or DISK names none or several\n"
    "  5      update package missing, unreadable or without a version\n"
    "  7      the disk is busy: another program is updating it, or its lock cannot be\n"
    "         taken (nothing was changed)\n"
    "  8      the package's signature was refused (invalid, or absent where required)\n"
    "  10     (verify) the disk does not hold the package\n"
    "  11-15  the operation failed with the window's error -1 to -5 (status = 10 + N):\n");

const char* const kUpdateStatuses = QT_TRANSLATE_NOOP("Words",
    "         11 disk did not open or its layout is damaged (nothing written),\n"
    "         12 version not recorded, 13 \"LinuxKernel\",\n"
    "         14 \"RootFS\", 15 \"LogOn\" failed\n");

const char* const kResetStatuses = QT_TRANSLATE_NOOP("Words",
    "         11 disk did not open or its layout is damaged (nothing written),\n"
    "         12 users list, 13 network settings,\n"
    "         14 device name, 15 \"ConfLog\" failed\n");

} // namespace

} // namespace pellixctl

using namespace pellixctl;

void addUpdateCommands(CLI::App& app, GlobalOptions& options, int& exitStatus)
{
    const std::string packageHelp = say(Words::tr("Update package (default: pellixupdate.cab or .pellixupdate.cab in "
                                                  "the working directory)"));

    // Both commands end the same way: the status, and with --json the final result object.
    auto runAndReport = [&options, &exitStatus](Operation operation, std::shared_ptr<OperationArgs> args) {
        return [operation, args, &options, &exitStatus] {
            // Lives until the last line is worded, so that its translations still apply.
            const std::unique_ptr<QCoreApplication> application = makeApplication();
            OperationResult result;
            exitStatus = runOperation(operation, options, *args, result);
            // Whatever stopped it, the last line says where and why.
            if (result.failure.cause != failureCause_e::Declined)
                printFailure(operation == Operation::Update ? operationKind_e::Update : operationKind_e::Reset,
                             result.failure);
            if (options.json)
                printResult(result, exitStatus);
        };
    };
    auto update = std::make_shared<OperationArgs>();
    auto* updateCmd = app.add_subcommand(
        "update", pellixctl::say(pellixctl::Words::tr("Write the package's firmware to a disk (asks first; make a backup before)")));
    updateCmd->add_option("DISK", update->disk, say(QCoreApplication::translate("Words", kDiskHelp)));
    updateCmd->add_option("--package", update->package, packageHelp)->type_name("FILE");
    updateCmd->add_flag("--force", update->force,
                        pellixctl::say(pellixctl::Words::tr("Write every image whatever its version (a downgrade always does)")));
    updateCmd->add_flag("-y,--yes", update->yes, say(QCoreApplication::translate("Words", kYesHelp)));
    addTrustOptions(updateCmd, update->trust, true);
    updateCmd->footer(say(QCoreApplication::translate("Words", kExitStatuses)) + say(QCoreApplication::translate("Words", kUpdateStatuses)));
    auto all = std::make_shared<UpdateAllArgs>();
    addUpdateAllOptions(updateCmd, *all);
    updateCmd->callback([single = runAndReport(Operation::Update, update), all, update, &options, &exitStatus] {
        if (!all->requested()) {
            single();
            return;
        }
        const std::unique_ptr<QCoreApplication> application = makeApplication();
        exitStatus = runUpdateAll(options, *all,
                                  {update->disk, update->package, update->force, update->yes, update->trust});
    });

    auto reset = std::make_shared<OperationArgs>();
    auto* resetCmd = app.add_subcommand(
        "reset", pellixctl::say(pellixctl::Words::tr("Reset a disk's settings to factory default: users, network, name, ConfLog")));
    resetCmd->add_option("DISK", reset->disk, say(QCoreApplication::translate("Words", kDiskHelp)));
    resetCmd->add_option("--package", reset->package, packageHelp)->type_name("FILE");
    resetCmd->add_flag("-y,--yes", reset->yes, say(QCoreApplication::translate("Words", kYesHelp)));
    addTrustOptions(resetCmd, reset->trust, true);
    resetCmd->footer(say(QCoreApplication::translate("Words", kExitStatuses)) + say(QCoreApplication::translate("Words", kResetStatuses)));
    resetCmd->callback(runAndReport(Operation::Reset, reset));
}
