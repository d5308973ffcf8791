// pellixctl info (on an attached drive or, with --image, on an image file), list and history
#include "pellixctl/commands.h"
#include "pellixctl/exit_status.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include <nlohmann/json.hpp>

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include "updater/core/OperationHistory.h"
#include "pellix/PellixDrive.h"
#include "package/cPellixPkg.h"
#include "pellixctl/release_notes.h"
#include "updater/core/UpdaterRules.h"
#include "pellixctl/backup_file.h"
#include "pellixctl/disk_report.h"
#include "pellixctl/drives.h"
#include "pellixctl/parse.h"
#include "pellixctl/signature_report.h"
#include "pellixctl/operation_support.h"
#include "pellixctl/output.h"
#include "pellixctl/watch_loop.h"
#include "pellixctl/words.h"

namespace pellixctl {

namespace {

using ordered_json = nlohmann::ordered_json;

// Null stands for no version, so a script need not know the number kept for it. Both arms are
// wrapped in ordered_json because a conditional needs one type, and nullptr and text share none.
ordered_json versionJson(uint8_t version)
{
    return version == kNoVersion ? ordered_json(nullptr) : ordered_json(formatVersion(version));
}

// What "disk" says in every command's --json: the disk's unique ID (null when the drive gives
// none); the words a person reads it by ("disk 0 (sdb)") are its "label".
ordered_json diskJson(const AttachedDisk& disk)
{
    return disk.uniqueID.empty() ? ordered_json(nullptr) : ordered_json(disk.uniqueID);
}

// A version given as the byte the disk or package holds (the history's lines, a backup's
// description) has its text beside it, under the same name with "Text" appended.
template <typename Json>
void addVersionText(Json& object, const std::string& key)
{
    if (!object.is_object() || !object.contains(key) || !object[key].is_number_integer())
        return;
    const int64_t version = object[key].template get<int64_t>();
    object[key + "Text"] = version >= 0 && version < kNoVersion ? Json(formatVersion(uint8_t(version))) : Json(nullptr);
}

ordered_json packageJson(const PackageChoice& package)
{
    if (!package.present)
        return nullptr;
    ordered_json out;
    out["file"] = package.path;
    out["version"] = versionJson(package.version);
    out["notes"] = notesJson(package.notes);
    return out;
}

// The package's signature, for the package line of list and info: the verb says what an update
// would do, this whether the updater would write the package at all.
struct PackageSignatureLine {
    // False when no package is present or its file does not open; `text` and `json` then hold
    // nothing, so look here before using either.
    bool checked = false;
    std::string text;
    ordered_json json;
};

PackageSignatureLine signatureOf(const PackageChoice& package, const TrustOptions& trust)
{
    PackageSignatureLine line;
    cPellixPkg reader;
    if (!package.present || !reader.Open(package.path.c_str()))
        return line;
    const SignaturePolicy policy = signaturePolicy(trust);
    const PackageTrust verdict = checkSignature(reader, package.path, policy);
    line.checked = true;
    line.text = signatureLine(verdict);
    line.json = signatureJson(verdict, policy);
    return line;
}

// The verb the window would show for this disk, or nothing when the disk does not open or no
// package is known. An unreadable version counts as 0, as the window counts it.
std::string verbFor(const AttachedDisk& disk, const PackageChoice& package)
{
    // The empty text stands for no verb: JSON turns it into null and the table leaves its cell
    // blank, while the VERB column stays in place.
    if (!disk.opened || !package.present)
        return "";
    return verbText(::updateVerb(disk.versionKnown ? disk.version : 0, package.version)).toStdString();
}

// The choice of drives and the package, shared by both commands. False when the command must
// stop (the reason has been reported).
bool prepare(const GlobalOptions& options, const std::string& packagePath, PackageChoice& package,
             std::vector<AttachedDisk>& disks)
{
    std::string why;
    // Runs before the disks are looked for, so that drives attached here can be found. With
    // --watch listDisks has called it already by the time its first callback comes here, so it is
    // called twice with the same options.
    if (!attachDrives(options, why)) {
        report(why);
        return false;
    }
    // The empty path separates the two cases: nothing was named, so a failure may be survived. A
    // path the user gave ends the command instead, before the disks are looked for.
    if (!findPackage(packagePath, package, why)) {
        if (!packagePath.empty()) {
            report(why);
            return false;
        }
        // A package that happens to lie in the folder only adds the verb; a broken one is
        // worth a warning, not a refusal to list.
        report(say(Words::tr("warning: %1 (no verbs shown)"), why));
    }
    if (!findDisks(disks, why)) {
        report(why);
        return false;
    }
    return true;
}

// The list of disks, as a table or as one JSON document (on one line when `compact`).
void printList(const GlobalOptions& options, const PackageChoice& package, const PackageSignatureLine& signature,
               const std::vector<AttachedDisk>& disks, bool compact)
{
    if (options.json) {
        ordered_json out;
        out["package"] = packageJson(package);
        if (signature.checked)
            out["package"]["signature"] = signature.json;
        ordered_json list = ordered_json::array();
        for (const AttachedDisk& disk : disks) {
            ordered_json d;
            d["index"] = disk.index;
            d["disk"] = diskJson(disk);
            d["label"] = diskLabel(disk);
            d["drive"] = disk.node;
            d["uniqueID"] = disk.uniqueID;
            d["opened"] = disk.opened;
            d["busy"] = disk.busy;
            if (disk.opened) {
                d["layoutDamaged"] = disk.layoutDamaged;
                d["interrupted"] = disk.interrupted.empty() ? ordered_json(nullptr) : ordered_json(disk.interrupted);
                d["interruption"] = ordered_json::parse(disk.interruption.dump());
                d["name"] = disk.name;
                d["mac"] = disk.mac;
                d["version"] = disk.versionKnown ? versionJson(disk.version) : ordered_json(nullptr);
                const std::string verb = verbFor(disk, package);
                d["verb"] = verb.empty() ? ordered_json(nullptr) : ordered_json(verb);
            } else {
                d["error"] = disk.problem;
            }
            list.push_back(d);
        }
        out["disks"] = list;
        std::printf("%s\n", (compact ? jsonLine(out) : jsonText(out)).c_str());
        return;
    }

    if (package.present)
        std::printf("%s\n", say(Words::tr("Package %1, version %2", "list: the package line"), printable(package.path),
                               formatVersion(package.version)).c_str());
    if (signature.checked)
        std::printf("%s\n", say(Words::tr("Signature %1", "list: the signature line"), signature.text).c_str());
    if (package.present && !package.notes.empty()) {
        std::printf("%s\n", say(Words::tr("Release notes:", "list: before the package's release notes")).c_str());
        std::fflush(stdout);
        printNotes(stdout, package.notes, "  ");
    }
    if (disks.empty()) {
        std::printf("%s\n", say(Words::tr("No Pellix disk attached.")).c_str());
        return;
    }
    // The columns are as wide as the English table sets them, wider where a heading in the
    // user's language or a cell needs more room, counted in characters.
    struct Row {
        std::vector<std::string> cells; // an opened disk: every column; otherwise the first two
        std::string rest;               // after the first two columns of a disk that did not open
        std::vector<std::string> notes; // lines below the row
    };
    const std::vector<std::string> headings{
        "#",
        say(Words::tr("DRIVE", "list: a column heading")),
        say(Words::tr("NAME", "list: a column heading, the device name")),
        "MAC",
        say(Words::tr("VERSION", "list: a column heading")),
        package.present ? say(Words::tr("VERB", "list: a column heading, what an update would do")) : "",
        say(Words::tr("UNIQUE ID", "list: a column heading")),
    };
    std::vector<size_t> widths{3, 8, 20, 17, 7, 9, 0};
    std::vector<Row> rows;
    for (const AttachedDisk& disk : disks) {
        Row row;
        row.cells = {std::to_string(disk.index), printable(disk.node)};
        if (disk.opened)
            row.cells.insert(row.cells.end(), {printable(disk.name), disk.mac,
                                               disk.versionKnown ? formatVersion(disk.version) : "?",
                                               verbFor(disk, package), printable(disk.uniqueID)});
        else if (disk.busy)
            row.rest = disk.problem;
        else
            row.rest = say(Words::tr("does not open: %1", "list: after a drive that does not open"), disk.problem);
        if (disk.opened && disk.layoutDamaged)
            row.notes.push_back(say(Words::tr("its layout is damaged: update and reset are refused (see pellixctl info %1)"),
                                    disk.index));
        if (!disk.interrupted.empty())
            row.notes.push_back(disk.interrupted);
        rows.push_back(row);
    }
    std::vector<std::vector<std::string>> table{headings};
    for (const Row& row : rows)
        table.push_back(row.cells);
    widths = columnWidths(table, widths);
    auto line = [&](const std::vector<std::string>& cells, const std::string& rest) {
        // A row cut short goes on after a blank with the rest of its line.
        const std::string gap = cells.size() < widths.size() ? " " : "";
        std::printf("%s\n", (alignedRow(cells, widths) + gap + rest).c_str());
    };
    line(headings, "");
    for (const Row& row : rows) {
        line(row.cells, row.rest);
        for (const std::string& note : row.notes)
            std::printf("    %s\n", note.c_str());
    }
}

int listDisks(const GlobalOptions& options, const std::string& packagePath, const TrustOptions& trust, bool watch)
{
    if (!options.image.empty()) {
        report(say(Words::tr("list shows attached drives; to show an image use: pellixctl --image FILE info")));
        return kExitFailure;
    }
    PackageChoice package;
    std::vector<AttachedDisk> disks;
    if (!watch) {
        // Without --watch a failed prepare, which has reported why, ends in kExitFailure; finding
        // no disks is not a failure and gives 0.
        if (!prepare(options, packagePath, package, disks))
            return kExitFailure;
        printList(options, package, signatureOf(package, trust), disks, false);
        return 0;
    }

    // The watch begins before the first list is taken, so that no change after it is missed.
    std::string why;
    if (!attachDrives(options, why)) {
        report(why);
        return kExitFailure;
    }
    // Filled by the first callback and reused by printAgain: the package is neither searched for
    // nor checked again when a disk comes or goes, so one exchanged during the watch shows up
    // after a restart. `disks` is taken anew each time. The callbacks hold these locals by
    // reference, which holds good as long as watchDrives does not keep them after it returns.
    PackageSignatureLine signature;
    auto printAgain = [&] {
        // A failed look is reported and this list skipped; having no result to return, the
        // callback cannot end the watch.
        if (!findDisks(disks, why)) {
            report(why);
            return;
        }
        // A table is set apart from the one before it; JSON documents take a line each.
        if (!options.json)
            std::printf("\n");
        printList(options, package, signature, disks, true);
        // Output to a pipe or file is buffered in blocks, so without the flush a program reading
        // the list would learn of a change much later.
        std::fflush(stdout);
    };
    return watchDrives(
        [&] {
            if (!prepare(options, packagePath, package, disks))
                return false;
            signature = signatureOf(package, trust);
            printList(options, package, signature, disks, true);
            std::fflush(stdout);
            return true;
        },
        printAgain);
}

// Whether DISK names the disk of a history entry by what the entry recorded: its MAC address
// (any case, ':' or '-'), its name, its unique ID, its drive or its image file.
bool recordedAs(const OperationHistory::Entry& entry, const std::string& disk)
{
    const OperationHistory::DiskIdentity& id = entry.start.disk;
    const QString text = QString::fromStdString(disk);
    auto digits = [](const QString& mac) {
        QString out;
        for (QChar c : mac)
            if (c.isLetterOrNumber())
                out += c.toLower();
        return out;
    };
    return text == id.name || text == id.uniqueID || text == id.device || text == id.file
           || (!id.mac.isEmpty() && digits(text) == digits(id.mac))
           || (text.startsWith("/dev/") && text.mid(5) == id.device);
}

// The operations history DISK shows. DISK is first the disk attached now that it names, as for
// every other command: a drive's name or a disk's name passes from disk to disk over time, and
// the history follows the disk (its unique ID), not the name. A DISK that names no attached disk
// is looked for in what the history recorded, so that the history of a disk not plugged in is
// still read.
struct HistoryFilter {
    bool all = true;
    bool attached = false;
    OperationHistory::DiskIdentity identity; // the attached disk's
    std::string disk;                        // otherwise DISK as given

    bool matches(const OperationHistory::Entry& entry) const
    {
        if (all)
            return true;
        if (!attached)
            return recordedAs(entry, disk);
        if (!identity.uniqueID.isEmpty())
            return entry.start.disk.uniqueID == identity.uniqueID;
        return OperationHistory::sameDisk(identity, entry.start.disk);
    }
};

// kExitSuccess with the filter for DISK, or the status to end with, the reason reported: DISK
// names several attached disks, or none and no operation recorded either.
int historyFilter(const GlobalOptions& options, const std::string& disk,
                  const std::vector<OperationHistory::Entry>& entries, HistoryFilter& filter)
{
    filter = HistoryFilter();
    if (disk.empty())
        return kExitSuccess;
    filter.all = false;
    filter.disk = disk;
    std::vector<AttachedDisk> disks;
    if (const int status = attachedDisks(options, disks))
        return status;
    size_t which = 0;
    std::string why;
    bool several = false;
    if (selectDisk(disks, disk, which, why, &several)) {
        const AttachedDisk& chosen = disks[which];
        filter.attached = true;
        filter.identity = OperationHistory::driveIdentity(chosen.drive);
        filter.identity.name = QString::fromStdString(chosen.name);
        filter.identity.mac = QString::fromStdString(chosen.mac);
        return kExitSuccess;
    }
    if (!several && std::any_of(entries.begin(), entries.end(),
                                [&](const OperationHistory::Entry& entry) { return filter.matches(entry); }))
        return kExitSuccess;
    report(why);
    return kExitNoDisk;
}

// A line of the history as JSON, value by value: whatever the file held comes out as valid
// JSON (a lone surrogate of a \u escape becomes U+FFFD on its way through UTF-8).
nlohmann::json jsonOf(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double: {
        // Whole numbers (versions, results) as integers, as they were written.
        const double number = value.toDouble();
        // 9.0e15 lies just below 2^53 (9007199254740992), up to which a double holds whole numbers
        // exactly, and int64_t has room to spare for it. So 3.0 is written as 3, while 2.5 and
        // larger numbers stay floating point.
        if (std::fabs(number) < 9.0e15 && number == std::floor(number))
            return int64_t(number);
        return number;
    }
    case QJsonValue::String:
        return value.toString().toStdString();
    case QJsonValue::Array: {
        nlohmann::json out = nlohmann::json::array();
        for (const QJsonValue& item : value.toArray())
            out.push_back(jsonOf(item));
        return out;
    }
    case QJsonValue::Object: {
        nlohmann::json out = nlohmann::json::object();
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            out[it.key().toStdString()] = jsonOf(it.value());
        return out;
    }
    // Undefined is what Qt gives for a key that is not there; JSON has no such value, so both end
    // as null.
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return nullptr;
}

// The operation a history line names; an unknown one is worded as an update.
operationKind_e operationKindOf(const QString& name)
{
    // Update is left out of the list as the answer for whatever matches none. A new kind has to be
    // added here, or its failures are told in the words of an update.
    for (const operationKind_e kind : {operationKind_e::Reset, operationKind_e::Restore, operationKind_e::Backup})
        if (name == operationName(kind))
            return kind;
    return operationKind_e::Update;
}

// Text of the history file, which anyone who could write the file chose: escaped.
std::string shown(const QString& text)
{
    return printable(text.toStdString());
}

int showHistory(const GlobalOptions& options, const std::string& disk)
{
    QString problem;
    const std::vector<OperationHistory::Entry> entries = OperationHistory::readAll(&problem);
    if (!problem.isEmpty())
        report(say(Words::tr("warning: the history is not read: %1"), shown(problem)));
    HistoryFilter filter;
    if (const int status = historyFilter(options, disk, entries, filter))
        return status;
    if (options.json) {
        nlohmann::json out = nlohmann::json::array();
        for (const OperationHistory::Entry& entry : entries) {
            if (!filter.matches(entry))
                continue;
            nlohmann::json item;
            item["disk"] = entry.start.disk.uniqueID.isEmpty() ? nlohmann::json(nullptr)
                                                              : nlohmann::json(entry.start.disk.uniqueID.toStdString());
            item["start"] = jsonOf(entry.startLine);
            addVersionText(item["start"], "diskVersion");
            addVersionText(item["start"], "packageVersion");
            item["end"] = entry.end ? jsonOf(entry.endLine) : nlohmann::json(nullptr);
            addVersionText(item["end"], "diskVersion");
            item["ended"] = bool(entry.end);
            out.push_back(item);
        }
        std::printf("%s\n", jsonText(out).c_str());
        return 0;
    }
    size_t shownCount = 0;
    for (const OperationHistory::Entry& entry : entries) {
        if (!filter.matches(entry))
            continue;
        ++shownCount;
        const OperationHistory::Start& s = entry.start;
        std::string line = entry.started.toLocalTime().toString("yyyy-MM-dd HH:mm:ss").toStdString() + "  "
                           + shown(s.operation) + "  '" + shown(s.disk.name) + "' " + shown(s.disk.mac) + " ("
                           + shown(s.disk.device) + ")  " + formatVersion(uint8_t(s.diskVersion));
        if (s.operation == QLatin1String("update"))
            line += " -> " + formatVersion(uint8_t(s.packageVersion));
        line += "  " + shown(s.program) + "  ";
        if (entry.end)
            line += shown(OperationHistory::describeEnd(entry));
        else
            line += say(Words::tr("never ended (interrupted)", "history: an operation without an end"));
        std::printf("%s\n", line.c_str());
        // A backup's and a restore's file is the backup, not a package.
        const bool backupFile = s.operation == QLatin1String("backup") || s.operation == QLatin1String("restore");
        if (!s.packageFile.isEmpty())
            std::printf("    %s\n", (backupFile ? say(Words::tr("backup %1", "history: the backup file of a backup or restore"),
                                                      shown(s.packageFile))
                                             : say(Words::tr("package %1", "history: the package file of an operation"),
                                                      shown(s.packageFile))).c_str());
        // Why it stopped, as the end line says: the names as written (a later version may know
        // causes this one does not), then the sentence when the cause is known.
        if (entry.end && entry.endLine.contains(QStringLiteral("cause"))) {
            // The step and the cause are the names the history holds: only the words around them
            // are the user's language.
            std::string why = "    " + say(Words::tr("stopped at %1: %2", "history: %1 is a step's name, %2 a cause's name"),
                                            shown(entry.endLine.value(QStringLiteral("step")).toString()),
                                            shown(entry.endLine.value(QStringLiteral("cause")).toString()));
            const QString detail = entry.endLine.value(QStringLiteral("detail")).toString();
            if (!detail.isEmpty())
                why += " (" + shown(detail) + ")";
            std::printf("%s\n", why.c_str());
            if (entry.end->failure.failed())
                std::printf("    %s\n", shown(failureSentence(operationKindOf(s.operation), entry.end->failure)).c_str());
        }
        if (entry.end && !entry.end->images.isEmpty()) {
            std::string images;
            for (const QString& image : entry.end->images)
                images += (images.empty() ? "" : ", ") + shown(image);
            std::printf("    %s\n", say(Words::tr("images written: %1", "history: the tags of the images written"), images).c_str());
        }
    }
    if (shownCount == 0)
        std::printf("%s\n", (disk.empty() ? say(Words::tr("No update or reset recorded."))
                                          : say(Words::tr("No update or reset recorded for this disk."))).c_str());
    return 0;
}

struct InfoArgs {
    std::string disk;
    std::string package;
    TrustOptions trust;
};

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
        report(say(Words::tr("%1: the disk could not be read"), printable(options.image)));
        return kExitFailure;
    }
    const DiskInterruption interruption =
        interruptionOf(OperationHistory::readAll(), OperationHistory::imageIdentity(options.image), disk.name, disk.mac);
    disk.interrupted = interruption.words;
    disk.interruption = interruption.json;
    // A backup made by pellixctl says where it came from in its description beside it.
    BackupDescription backup;
    std::string backupProblem;
    const bool isBackup = readDescription(options.image, backup, backupProblem) == DescriptionRead::Read;
    if (options.json) {
        nlohmann::json out = diskReportJson(disk);
        out["backup"] = isBackup ? descriptionJson(backup) : nlohmann::json(nullptr);
        addVersionText(out["backup"], "firmware");
        std::printf("%s\n", jsonText(out).c_str());
        return 0;
    }
    std::printf("%s", diskReportText(disk).c_str());
    if (isBackup) {
        const std::string none = say(Words::tr("none", "info: no unique ID"));
        std::printf("%s", infoLine(InfoLabel::BackupOf,
                                   say(Words::tr("'%1', MAC %2, firmware %3, unique ID %4 (drive %5)",
                                                 "info: the disk a backup was made of"),
                                       printable(backup.name), printable(backup.mac), formatVersion(backup.firmware),
                                       backup.uniqueID.empty() ? none : printable(backup.uniqueID),
                                       printable(backup.drive)))
                              .c_str());
        std::printf("%s", infoLine(InfoLabel::Made,
                                   say(Words::tr("%1; %2 bytes of disk, %3 (%4 bytes copied)",
                                                 "info: when a backup was made, the disk's size, what it holds"),
                                       printable(backup.time), std::to_string(backup.capacity),
                                       backup.wholeDisk ? say(Words::tr("the whole disk", "info: what a backup holds"))
                                                        : say(Words::tr("the system areas, without the data partition",
                                                                        "info: what a backup holds")),
                                       std::to_string(blocksIn(backup.areas) * 512)))
                              .c_str());
    } else if (!backupProblem.empty()) {
        std::printf("%s", infoLine(InfoLabel::Backup, say(Words::tr("its description cannot be used: %1", "info: a backup's"),
                                                          backupProblem))
                              .c_str());
    }
    return 0;
}

} // namespace

// pellixctl info DISK on an attached (or emulated) drive: the disk's report, its drive and
// unique ID, and the verb an update with the package would show, with the package's signature
// checked against the trust folders of `trust`. The exit status.
int showDriveInfo(const GlobalOptions& options, const std::string& diskName,
                  const std::string& packagePath, const TrustOptions& trust)
{
    PackageChoice package;
    std::vector<AttachedDisk> disks;
    if (!prepare(options, packagePath, package, disks))
        return kExitFailure;
    // No disk, or a DISK that names none or several: the status every command that takes DISK
    // ends with, in the same words.
    size_t which = 0;
    std::string why;
    if (!selectDisk(disks, diskName, which, why)) {
        report(why);
        return kExitNoDisk;
    }
    const AttachedDisk& disk = disks[which];
    const std::string label = diskLabel(disk);
    if (!disk.opened) {
        report(say(Words::tr("%1 does not open: %2", "%1 names a disk"), label, disk.problem));
        return kExitFailure;
    }

    VarnoPellix::PellixDrive model(disk.drive);
    DiskReport described;
    const VarnoPellix::pellixResult_t opened = model.openDevice();
    if (!opened || !describeDisk(model, described)) {
        std::string problem = describeAccessProblem(disk.drive);
        if (problem.empty())
            problem = describeOpenFailure(opened.error);
        model.closeDevice();
        report(say(Words::tr("%1 does not open: %2", "%1 names a disk"), label, problem));
        return kExitFailure;
    }
    model.closeDevice();
    described.interrupted = disk.interrupted;
    described.interruption = disk.interruption;

    AttachedDisk fresh = disk;
    fresh.version = described.version;
    fresh.versionKnown = true;
    const std::string verb = verbFor(fresh, package);
    const PackageSignatureLine signature = signatureOf(package, trust);
    if (options.json) {
        nlohmann::json out = diskReportJson(described);
        out["disk"] = nlohmann::json::parse(diskJson(disk).dump());
        out["label"] = label;
        out["index"] = disk.index;
        out["drive"] = disk.node;
        out["uniqueID"] = disk.uniqueID;
        out["capacity"] = disk.drive->capacity;
        out["package"] = package.present
                             ? nlohmann::json{{"file", package.path},
                                              {"version", formatVersion(package.version)}}
                             : nlohmann::json(nullptr);
        if (signature.checked)
            out["package"]["signature"] = nlohmann::json::parse(signature.json.dump());
        out["verb"] = verb.empty() ? nlohmann::json(nullptr) : nlohmann::json(verb);
        std::printf("%s\n", jsonText(out).c_str());
        return 0;
    }
    std::printf("%s", infoLine(InfoLabel::Drive,
                               say(Words::tr("%1 (disk %2), unique ID %3", "info: a drive, its index in list, its unique ID"),
                                   printable(disk.node), std::to_string(disk.index),
                                   disk.uniqueID.empty() ? say(Words::tr("none", "info: no unique ID"))
                                                         : printable(disk.uniqueID)))
                          .c_str());
    std::printf("%s", diskReportText(described).c_str());
    if (package.present)
        std::printf("%s", infoLine(InfoLabel::Package, say(Words::tr("%1, version %2: %3", "info: a package file, its version, the verb"),
                                                           printable(package.path), formatVersion(package.version), verb))
                              .c_str());
    if (signature.checked)
        std::printf("%s", infoLine(InfoLabel::Signature, signature.text).c_str());
    return 0;
}

} // namespace pellixctl

void addDiskCommands(CLI::App& app, GlobalOptions& options, int& exitStatus)
{
    using namespace pellixctl;
    auto info = std::make_shared<InfoArgs>();
    auto* infoCmd = app.add_subcommand("info", say(Words::tr("One disk: name, MAC, version, network settings, users, layout")));
    infoCmd->add_option("DISK", info->disk, say(Words::tr("Index from list, device name or MAC address of an attached disk")));
    infoCmd->add_option("--package", info->package,
                        say(Words::tr("Update package that decides the verb (default: pellixupdate.cab or "
                                      ".pellixupdate.cab in the working directory)")))
        ->type_name("FILE");
    addTrustOptions(infoCmd, info->trust, false);
    infoCmd->callback([info, &options, &exitStatus] {
        if (options.image.empty()) {
            exitStatus = showDriveInfo(options, info->disk, info->package, info->trust);
            return;
        }
        if (!info->disk.empty()) {
            report(say(Words::tr("info: give either --image FILE or DISK, not both")));
            exitStatus = kExitFailure;
            return;
        }
        exitStatus = showImageInfo(options);
    });

    auto package = std::make_shared<std::string>();
    auto trust = std::make_shared<pellixctl::TrustOptions>();
    auto* list = app.add_subcommand("list", say(Words::tr("Attached Pellix disks: index, drive, name, MAC, version, verb")));
    list->add_option("--package", *package,
                     say(Words::tr("Update package that decides the verb (default: pellixupdate.cab or "
                                   ".pellixupdate.cab in the working directory)")))
        ->type_name("FILE");
    pellixctl::addTrustOptions(list, *trust, false);
    auto watch = std::make_shared<bool>(false);
    list->add_flag("--watch", *watch,
                   say(Words::tr("List again each time a disk is plugged in or out, until interrupted (SIGINT or "
                                 "SIGTERM, exit status 0); with --json one compact JSON document per line")));
    list->callback([package, trust, watch, &options, &exitStatus] {
        exitStatus = pellixctl::listDisks(options, *package, *trust, *watch);
    });

    auto historyDisk = std::make_shared<std::string>();
    auto* history = app.add_subcommand("history", say(Words::tr("Every update and reset recorded on this computer")));
    history->add_option("DISK", *historyDisk, say(Words::tr("Only the operations on this disk: the attached disk it names "
                                                                "(index, drive, name, MAC address or unique ID), otherwise "
                                                                "the MAC address, name, unique ID or drive the history recorded")));
    history->footer(say(Words::tr("The history is kept in $XDG_STATE_HOME/pellix-updater/history.jsonl (by default "
                                  "~/.local/state/pellix-updater/history.jsonl).")));
    history->callback([historyDisk, &options, &exitStatus] {
        exitStatus = pellixctl::showHistory(options, *historyDisk);
    });
}
