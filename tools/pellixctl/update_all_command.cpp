// pellixctl update --all: several disks updated at the same time, each on its own DiskOperation.
// The package is opened, its signature checked and its images read through once; each disk then
// reads its own descriptor of that one private copy, so that the workers never share a file
// position, and no disk is written before the images are known whole.
#include "pellixctl/update_all.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <mutex>
#include <memory>
#include <set>
#include <thread>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <nlohmann/json.hpp>

#include "package/cPellixPkg.h"
#include "sdk/printable.h"
#include "updater/core/DiskOperation.h"
#include "updater/core/UpdatePackage.h"
#include "updater/core/UpdaterRules.h"
#include "updater/core/cPellixUpdateThread.h"
#include "pellixctl/drives.h"
#include "pellixctl/exit_status.h"
#include "pellixctl/operation_support.h"
#include "pellixctl/output.h"
#include "pellixctl/parse.h"
#include "pellixctl/progress_board.h"
#include "pellixctl/signal_shield.h"
#include "pellixctl/release_notes.h"
#include "pellixctl/words.h"

namespace pellixctl {

// CLI11 writes the parsed values into args by reference, so args has to outlive the parse. That
// --all and --disks exclude each other is not checked here but at the start of runUpdateAll.
void addUpdateAllOptions(CLI::App* update, UpdateAllArgs& args)
{
    update->add_flag("--all", args.all,
                     pellixctl::say(pellixctl::Words::tr("Update every attached disk the package would change, all at the same time")));
    update->add_option("--disks", args.disks,
                       pellixctl::say(pellixctl::Words::tr("Update these disks at the same time: names as DISK takes them, separated by commas")))
        ->type_name("A,B,...");
    // The range applies to a value typed by the user, so --jobs 0 is rejected at the command line.
    // A 0 in args.jobs therefore means the option was not given, and runUpdateAll reads it as no
    // limit.
    update->add_option("--jobs", args.jobs, pellixctl::say(pellixctl::Words::tr("With --all or --disks: write at most N disks at once (default: all)")))
        ->type_name("N")
        ->check(CLI::Range(1u, 1000u));
    // The new text is appended to the footer the command already has, because footer() replaces
    // what was there.
    update->footer(update->get_footer() +
                   pellixctl::say(pellixctl::Words::tr(
                       "  With --all or --disks: 0 when every chosen disk ended well (updated, or left as it\n"
                       "         was because the package would not change it), otherwise the status of the\n"
                       "         first disk in the list's order that did not, named on the last line.\n")));
}

namespace all_disks {

// How one disk's part ended.
enum class Outcome { Pending, Unchanged, Refused, Declined, Succeeded, Failed };

// One chosen disk, from the choice to the summary. The operation is built on *package, so it is
// declared after it and destroyed before it. A null operation marks a disk that is finished with:
// refused, declined or ended.
struct Job {
    AttachedDisk disk;
    std::string label;
    std::unique_ptr<cPellixPkg> package; // this disk's own descriptor of the private copy
    std::unique_ptr<DiskOperation> operation;
    Outcome outcome = Outcome::Pending;
    std::string why;           // why it was left alone or refused, in words
    // Filled from the operation or its worker before those are destroyed, because the results are
    // printed long after both are gone.
    operationFailure_t failure;
    // The exit status of this disk alone. A disk left unchanged keeps kExitSuccess and so does not
    // make the whole run fail.
    int status = kExitSuccess;
    UpdateVerb change = UpdateVerb::Update; // what the package does to this disk
    QString verb;                           // the same in the window's words
    bool known = false;        // the worker ran: code and box hold its result
    int code = 0;
    AlertTexts box;
    // An index into the disks that go ahead, not into all the jobs: with A, B and C chosen and B
    // refused, C has row 1.
    size_t row = 0;            // its row on the board
};

// Cuts at commas, trims spaces and tabs, and drops empty pieces: " A, ,B," gives "A" and "B".
// Duplicates are kept here; chooseDisks merges them once the names are resolved to disks.
std::vector<std::string> splitNames(const std::string& text)
{
    std::vector<std::string> names;
    size_t at = 0;
    // With <= the piece after a trailing comma is looked at too. For "A," the second pass starts
    // at 2, the size of the text, where substr is still allowed and gives an empty piece that is
    // dropped. An empty text makes one such pass.
    while (at <= text.size()) {
        size_t comma = text.find(',', at);
        if (comma == std::string::npos)
            comma = text.size();
        std::string name = text.substr(at, comma - at);
        const size_t first = name.find_first_not_of(" \t");
        const size_t last = name.find_last_not_of(" \t");
        // A piece of blanks only has no first character to keep. It is tested first because substr
        // throws when it starts at npos.
        name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
        if (!name.empty())
            names.push_back(name);
        at = comma + 1;
    }
    return names;
}

// The disks chosen, in the list's order, each once: kExitSuccess, or the status with the reason
// reported.
int chooseDisks(const GlobalOptions& options, const UpdateAllArgs& args, std::vector<AttachedDisk>& chosen)
{
    std::vector<AttachedDisk> disks;
    if (const int status = attachedDisks(options, disks))
        return status;
    std::string why;
    if (disks.empty()) {
        report(say(Words::tr("no Pellix disk is attached")));
        return kExitNoDisk;
    }
    // Indexes in a set give both the list's order and each disk once: with A, B and C attached,
    // --disks C,A,C picks 0 and 2, so A then C. Two names for the same disk also collapse, which
    // keeps two workers off one disk.
    std::set<size_t> picked;
    if (args.all) {
        for (size_t i = 0; i < disks.size(); ++i)
            picked.insert(i);
    } else {
        const std::vector<std::string> names = splitNames(args.disks);
        if (names.empty()) {
            report(say(Words::tr("--disks names no disk")));
            return kExitUsage;
        }
        for (const std::string& name : names) {
            size_t which = 0;
            // One name that does not resolve ends the whole command, so a mistyped name does not
            // leave the other disks updated and that one forgotten.
            if (!selectDisk(disks, name, which, why)) {
                report(why);
                return kExitNoDisk;
            }
            picked.insert(which);
        }
    }
    chosen.clear();
    for (size_t i : picked)
        chosen.push_back(disks[i]);
    return kExitSuccess;
}

// The worker's reports on the disk's row; the notes (sleep not kept off, say) once each, above
// the rows.
void connectWorker(cPellixThread& worker, ProgressBoard& board, size_t row, QObject* context,
                   const std::shared_ptr<std::set<std::string>>& notes, const std::shared_ptr<std::mutex>& notesMutex)
{
    // A direct connection runs the lambda on the thread that emits, without waiting for the event
    // loop, so several workers can call the board at the same time. The board is captured by
    // reference and must outlive context, whose destruction ends the connections.
    QObject::connect(&worker, &cPellixThread::signal_SetProgress, context,
                     [&board, row](int value) { board.setProgress(row, value); }, Qt::DirectConnection);
    forwardWorkerStatus(
        worker, context, [&board, row](const std::string& text) { board.setStatus(row, text); },
        [&board, row](const std::string& tag, int percent, const std::string& text) {
            board.setImageStatus(row, tag, percent, text);
        });
    QObject::connect(
        &worker, &cPellixThread::signal_Note, context,
        [&board, notes, notesMutex](const QString& note) {
            // The text is made printable before it is compared, so the set holds exactly what is
            // shown.
            const std::string text = VarnoSDK::printableUtf8Text(note.toStdString());
            {
                // The set is shared by the workers of all the disks. The lock covers the lookup
                // and insert together, so of two workers bringing the same note one prints it and
                // the other returns; it is released before the board is called.
                const std::lock_guard<std::mutex> lock(*notesMutex);
                if (!notes->insert(text).second)
                    return;
            }
            board.printAbove(stderr, "pellixctl: " + text);
        },
        Qt::DirectConnection);
}

const char* outcomeName(Outcome outcome)
{
    // These words are the JSON result values and are not translated. A refused disk reads
    // "skipped", and one still Pending counts as a failure.
    switch (outcome) {
    case Outcome::Unchanged: return "unchanged";
    case Outcome::Refused: return "skipped";
    case Outcome::Declined: return "declined";
    case Outcome::Succeeded: return "success";
    case Outcome::Failed:
    case Outcome::Pending: break;
    }
    return "failure";
}

void addFailure(nlohmann::ordered_json& line, const operationFailure_t& failure)
{
    // Without a failure the keys are left out altogether, not written empty.
    if (!failure.failed())
        return;
    line["step"] = failure.step.toStdString();
    line["cause"] = causeName(failure.cause).toStdString();
    line["detail"] = failure.detail.toStdString();
}

void printJson(const nlohmann::ordered_json& line)
{
    // Flushed after each object, because stdout to a pipe is block buffered and a reader would
    // otherwise get the progress and results late.
    std::printf("%s\n", jsonLine(line).c_str());
    std::fflush(stdout);
}

// A disk left alone before anything was written: said on standard error (JSON: an object).
void refuse(Job& job, Outcome outcome, int status, const std::string& why, bool json)
{
    job.outcome = outcome;
    job.status = status;
    job.why = why;
    // A failure the caller has already recorded is kept. Otherwise the operation's own is copied,
    // and that has to happen before the operation is reset below.
    if (job.operation && job.operation->hasWorker() && job.failure.failed() == false)
        job.failure = job.operation->failure();
    job.operation.reset(); // its worker gone, then its lock
    // Released after the operation, which was constructed on this package.
    job.package.reset();
    if (json) {
        nlohmann::ordered_json line;
        line["disk"] = job.disk.uniqueID;
        line["label"] = job.label;
        line["result"] = outcomeName(outcome);
        line["reason"] = why;
        addFailure(line, job.failure);
        printJson(line);
    } else {
        report(job.label + ": " + why);
    }
}

} // namespace all_disks

int runUpdateAll(const GlobalOptions& options, const UpdateAllArgs& args, const UpdateCommon& common)
{
    using namespace all_disks;
    // The combinations that cannot work are turned away first, before the package is opened or a
    // disk looked for.
    if (!common.disk.empty()) {
        report(say(Words::tr("DISK cannot be given with --all or --disks")));
        return kExitUsage;
    }
    if (args.all && !args.disks.empty()) {
        report(say(Words::tr("--all and --disks cannot be given together")));
        return kExitUsage;
    }
    if (!options.image.empty()) {
        report(say(Words::tr("--image cannot be given with --all or --disks: the image is the one disk")));
        return kExitUsage;
    }
    // Without --yes a question must be answered later. Checking for a terminal now saves reading
    // the whole package and opening the disks just to find that nobody can answer.
    if (!common.yes && ::isatty(STDIN_FILENO) != 1) {
        report(say(Words::tr("%1 asks for confirmation on a terminal and standard input is not one: "
                             "add --yes to go ahead without questions"),
                   std::string("update")));
        return kExitUsage;
    }
    // If the reader of the output goes away, a write to the pipe then fails with an error instead
    // of killing the process while disks are being written.
    std::signal(SIGPIPE, SIG_IGN);

    // The package: opened, its signature checked, once for every disk.
    cPellixPkg package;
    UpdatePackageInfo info;
    std::string packagePath;
    operationFailure_t refusal;
    // On success package, info and packagePath are filled for the rest of the run; on failure
    // refusal holds the reason that is printed.
    if (const int status = openTrustedPackage(common.package, common.trust, package, info, packagePath, refusal)) {
        printFailure(operationKind_e::Update, refusal);
        return status;
    }

    std::vector<AttachedDisk> chosen;
    if (const int status = chooseDisks(options, args, chosen))
        return status;

    // The images checked once, on a descriptor of their own, while the disks open: the verdicts
    // made while the private copy was written are taken, and only what they do not cover is
    // read through again.
    cPellixPkg checked;
    std::string why;
    if (const packageResult_t shared = checked.OpenSharing(package); !shared) {
        report(say(Words::tr("%1: %2; nothing was written"), printable(packagePath),
                   describePackageError(shared.error)));
        return kExitPackage;
    }
    std::shared_ptr<cPellixThread::AheadCheck> check =
        cPellixThread::CheckImagesOnce(checked, cPellixUpdateThread::Tags(), &package);

    // Sized once and not resized afterwards: the opener threads, the going list and the finished
    // handlers hold pointers into these elements. A disk that fails below is refused and skipped,
    // and the others carry on.
    std::vector<Job> jobs(chosen.size());
    for (size_t i = 0; i < chosen.size(); ++i) {
        Job& job = jobs[i];
        job.disk = chosen[i];
        job.label = diskLabel(job.disk);
        job.package = std::make_unique<cPellixPkg>();
        if (const packageResult_t shared = job.package->OpenSharing(package); !shared) {
            why = describePackageError(shared.error);
            job.failure = {failureStep::kPackage, failureCause_e::PackageMissing, QString::fromStdString(why)};
            refuse(job, Outcome::Refused, kExitPackage, why, options.json);
            continue;
        }
        job.operation = std::make_unique<DiskOperation>(operationKind_e::Update, DiskOperation::Target{job.disk.drive, {}},
                                                        *job.package, QString::fromStdString(packagePath));
        // The lock is taken before the disk is opened. Either kind of lock failure gives
        // kExitBusy; the cause changes the words alone.
        if (!job.operation->lock()) {
            job.failure = job.operation->failure();
            const std::string words = job.failure.cause == failureCause_e::Busy
                                          ? busyWords()
                                          : VarnoSDK::printableUtf8Text(causeText(job.failure).toStdString());
            refuse(job, Outcome::Refused, kExitBusy, words, options.json);
            continue;
        }
        job.operation->shareImageCheck(check);
    }

    // Each disk opens on a thread of its own, so that a slow one holds up none of the others;
    // its worker then belongs to this thread, which starts it and waits for it.
    {
        QThread* const home = QThread::currentThread();
        std::vector<std::thread> openers;
        for (Job& job : jobs) {
            if (!job.operation)
                continue;
            // The thread gets the operation's pointer by value, since the loop variable is gone by
            // the time it runs. The operation itself stays in its job until every opener is
            // joined.
            DiskOperation* const operation = job.operation.get();
            openers.emplace_back([operation, home] {
                (void)operation->open(); // read below, once every opener has ended
                // Qt lets an object be moved only from the thread it lives in, so the opener hands
                // the worker over itself; after the join this thread could no longer pull it
                // across.
                if (operation->hasWorker())
                    operation->worker().moveToThread(home);
            });
        }
        // After the joins the openers' results can be read without a lock.
        for (std::thread& opener : openers)
            opener.join();
    }

    // The disks that will be written, still in the list's order.
    std::vector<Job*> going;
    for (Job& job : jobs) {
        if (!job.operation)
            continue;
        cPellixThread& worker = job.operation->worker();
        job.change = updateVerb(worker.mInitialVersion, info.version);
        job.verb = verbText(job.change);
        // Tested before whether the disk is open, so that a damaged layout is reported as such and
        // not as a disk that does not open.
        if (worker.LayoutDamage().problem != VarnoPellix::layoutDamage_t::ldNone) {
            job.failure = job.operation->failure();
            // The arguments are worked out before the call, while the worker exists. refuse()
            // destroys it, so the worker reference must not be used afterwards.
            refuse(job, Outcome::Refused, exitStatusForResult(worker.mError),
                   layoutRefusal(worker.LayoutDamage()).informative.toStdString(), options.json);
            continue;
        }
        if (!worker.IsDiskOpen()) {
            // The access problem is tried first, and an empty text means it found none; then the
            // error of the open itself supplies the words.
            std::string problem = describeAccessProblem(job.disk.drive);
            if (problem.empty())
                problem = describeDriveOpenFailure(worker.OpenResult().error);
            job.failure = job.operation->failure();
            refuse(job, Outcome::Refused, exitStatusForResult(worker.mError),
                   say(Words::tr("does not open: %1"), problem), options.json);
            continue;
        }
        const UpdateVerb verb = job.change;
        // Firmware equal to or newer than the package's is left alone unless --force is given. The
        // status is kExitSuccess, so a run in which every disk is already current ends with 0.
        if (verb != UpdateVerb::Update && !common.force) {
            const std::string firmware = formatVersion(worker.mInitialVersion);
            refuse(job, Outcome::Unchanged, kExitSuccess,
                   verb == UpdateVerb::Restore
                       ? say(Words::tr("firmware %1 already; left as it is (--force writes it again)"), firmware)
                       : say(Words::tr("firmware %1 is newer than the package's %2; left as it is (--force "
                                       "downgrades it)"),
                             firmware, formatVersion(info.version)),
                   options.json);
            continue;
        }
        // Without --force only an Update gets this far, and forceImages() then decides from the
        // two versions.
        worker.mForce = common.force || forceImages(worker.mInitialVersion, info.version);
        going.push_back(&job);
    }

    // What each disk is and what it gets; then, without --yes, one question for all of them.
    for (Job* job : going) {
        const cPellixThread& worker = job->operation->worker();
        if (options.json) {
            nlohmann::ordered_json line;
            line["operation"] = "update";
            line["disk"] = job->disk.uniqueID;
            line["label"] = job->label;
            line["name"] = worker.mDeviceName;
            line["firmware"] = formatVersion(worker.mInitialVersion);
            line["package"] = packagePath;
            line["package_version"] = formatVersion(info.version);
            line["notes"] = notesJson(package.GetReleaseNotes());
            printJson(line);
        } else {
            const UpdateVerb verb = job->change;
            const QString sentence = verb == UpdateVerb::Update    ? Words::tr("%1: '%2', firmware %3: update to %4")
                                     : verb == UpdateVerb::Restore ? Words::tr("%1: '%2', firmware %3: restore %4")
                                                                   : Words::tr("%1: '%2', firmware %3: downgrade to %4");
            std::printf("%s\n", say(sentence, job->label, printable(worker.mDeviceName),
                                    formatVersion(worker.mInitialVersion), formatVersion(info.version))
                                    .c_str());
        }
    }
    // What the release changes, once for all the disks, before the question.
    if (const auto notes = notesForUser(package); !options.json && !going.empty() && !notes.empty()) {
        std::printf("%s\n", say(Words::tr("Release notes:", "update: before the package's release notes")).c_str());
        std::fflush(stdout);
        printNotes(stdout, notes, "  ");
    }
    // What was printed about the disks must be on the screen before the question that refers to
    // it.
    std::fflush(stdout);
    if (!going.empty() && !common.yes) {
        AlertTexts question;
        question.text = Words::tr("The package %1, version %2, is about to be written to %3 disks at once.")
                            .arg(QString::fromStdString(printable(packagePath)),
                                 QString::fromStdString(formatVersion(info.version)), QString::number(going.size()));
        question.informative = Words::tr("Keep every one of them plugged in and the computer on until all have "
                                         "finished. Go ahead?");
        if (!ask(question, yesAnswers())) {
            std::fprintf(stderr, "%s\n", say(Words::tr("Nothing was changed.")).c_str());
            // The locks are released at once. The status is not kExitSuccess, so declining sets
            // the exit status of the run unless a disk earlier in the list was refused. Clearing
            // the list skips the writing below.
            for (Job* job : going) {
                job->outcome = Outcome::Declined;
                job->status = kExitDeclined;
                job->failure = {failureStep::kConfirm, failureCause_e::Declined, QString()};
                job->operation.reset();
            }
            going.clear();
        }
    }

    // The jobs, at most --jobs at once, each ending on its own.
    if (!going.empty()) {
        std::vector<ProgressBoard::Row> rows;
        for (size_t i = 0; i < going.size(); ++i) {
            going[i]->row = i;
            rows.push_back({going[i]->label, going[i]->disk.uniqueID});
        }
        // Declared before the loop and so destroyed after it: the workers' connections, which use
        // the board, have the loop as their context.
        ProgressBoard board(stdout, options.json, rows);
        QEventLoop loop;
        auto notes = std::make_shared<std::set<std::string>>();
        auto notesMutex = std::make_shared<std::mutex>();
        // At least 1 and at most the number of disks: with three disks, --jobs 2 gives 2, while
        // --jobs 8 or no --jobs gives 3.
        const size_t limit = args.jobs == 0 ? going.size() : std::min<size_t>(args.jobs, going.size());
        size_t next = 0;
        size_t running = 0;
        SignalShield shield;
        // A named std::function, so that the finished handler can call it again. With three disks
        // and a limit of 2, the first call starts 0 and 1; when either ends, running falls to 1
        // and disk 2 starts; when the last ends, running is 0, next is 3 and the loop quits.
        std::function<void()> startNext = [&] {
            while (running < limit && next < going.size()) {
                Job* job = going[next++];
                cPellixThread& worker = job->operation->worker();
                connectWorker(worker, board, job->row, &loop, notes, notesMutex);
                // The loop lives in this thread and finished is emitted in the worker's, so the
                // handler is queued and runs here. Handlers thus run one at a time, the counters
                // need no lock, and a worker that ends before exec() is still handled. job is
                // captured by value because it changes with each pass.
                QObject::connect(&worker, &QThread::finished, &loop, [&, job] {
                    cPellixThread& ended = job->operation->worker();
                    // finished is emitted shortly before the thread has really ended. Destroying a
                    // QThread that is still running aborts the program, so the handler waits
                    // before the operation is reset.
                    ended.wait();
                    --running;
                    job->known = true;
                    // Everything the report needs is copied out of the worker here, because the
                    // reset below destroys it.
                    job->code = ended.mError;
                    job->status = exitStatusForResult(ended.mError);
                    if (ended.mError == 0) {
                        job->outcome = Outcome::Succeeded;
                        job->box = updateSuccess(job->verb, ended.mCurrentVersion, ended.mInitialVersion,
                                                 info.resetUntilVersion);
                    } else {
                        job->outcome = Outcome::Failed;
                        job->box = updateFailure(job->verb, ended.mError);
                        job->failure = ended.Failure();
                    }
                    board.endRow(job->row, job->box.text.toStdString());
                    // Its disk closed and its lock released now, not when the others end.
                    job->operation.reset();
                    job->package.reset();
                    startNext();
                    // Tested after startNext(), which may have raised running again; tested
                    // earlier, running could be 0 with disks still waiting.
                    if (running == 0 && next == going.size())
                        loop.quit();
                });
                // Counted before the start, so the while condition already includes this worker.
                ++running;
                worker.start(QThread::InheritPriority);
            }
        };
        startNext();
        if (running > 0)
            loop.exec();
        board.finish();
    }
    // By now every operation that shared the check has been reset, and the package it was given to
    // read is still open.
    check.reset();

    // Each disk's result, then the summary.
    const Job* firstFailed = nullptr;
    // The jobs are in the list's order, not in the order they ended, so the disk that sets the
    // exit status does not depend on timing. If A is unchanged, B fails and C was refused earlier,
    // it is B.
    for (const Job& job : jobs) {
        if (job.status != kExitSuccess && !firstFailed)
            firstFailed = &job;
        // The others have been reported already: refused and unchanged disks by refuse(), declined
        // ones by the single line after the question.
        if (job.outcome != Outcome::Succeeded && job.outcome != Outcome::Failed)
            continue;
        if (options.json) {
            nlohmann::ordered_json line;
            line["disk"] = job.disk.uniqueID;
            line["result"] = outcomeName(job.outcome);
            // The worker's raw result; exit_status below is the same result mapped to the
            // command's exit codes.
            line["code"] = job.code;
            line["outcome"] = job.box.text.toStdString();
            line["message"] = job.box.informative.toStdString();
            addFailure(line, job.failure);
            line["exit_status"] = job.status;
            printJson(line);
            continue;
        }
        std::FILE* out = job.outcome == Outcome::Succeeded ? stdout : stderr;
        std::fprintf(out, "%s: %s\n%s\n", job.label.c_str(), job.box.text.toStdString().c_str(),
                     job.box.informative.toStdString().c_str());
        std::fflush(out);
        // A second line, on standard error, names the recorded failure in addition to the general
        // words of the box.
        if (job.failure.failed())
            std::fprintf(stderr, "%s: %s\n", job.label.c_str(),
                         VarnoSDK::printableUtf8Text(failureSentence(operationKind_e::Update, job.failure).toStdString())
                             .c_str());
        std::fflush(stderr);
    }
    const int status = firstFailed ? firstFailed->status : kExitSuccess;
    if (options.json) {
        nlohmann::ordered_json summary;
        summary["operation"] = "update";
        summary["result"] = status == kExitSuccess ? "success" : "failure";
        nlohmann::ordered_json disks = nlohmann::ordered_json::array();
        // Unlike the results above, the summary lists every chosen disk, including those that were
        // never written.
        for (const Job& job : jobs) {
            nlohmann::ordered_json entry;
            entry["disk"] = job.disk.uniqueID;
            entry["label"] = job.label;
            entry["result"] = outcomeName(job.outcome);
            addFailure(entry, job.failure);
            entry["exit_status"] = job.status;
            disks.push_back(entry);
        }
        summary["disks"] = disks;
        if (firstFailed)
            summary["failed_disk"] = firstFailed->disk.uniqueID;
        summary["exit_status"] = status;
        printJson(summary);
    } else {
        size_t updated = 0;
        size_t failed = 0;
        size_t left = 0;
        // Each disk is counted once, so the three numbers add up to the disks chosen. Declined
        // disks have a failing status and count with the failed ones. A updated, B unchanged and C
        // busy give 1, 1 and 1.
        for (const Job& job : jobs) {
            if (job.outcome == Outcome::Succeeded)
                ++updated;
            else if (job.status != kExitSuccess)
                ++failed;
            else
                ++left;
        }
        std::string line = say(Words::tr("%1 updated, %2 failed or refused, %3 left as they were"),
                               std::to_string(updated), std::to_string(failed), std::to_string(left));
        if (firstFailed)
            line += say(Words::tr("; the exit status is that of %1"), firstFailed->label);
        // The last line goes to standard error as soon as one disk did not end well, even if
        // others were updated.
        std::fprintf(firstFailed ? stderr : stdout, "%s\n", line.c_str());
    }
    return status;
}

} // namespace pellixctl
