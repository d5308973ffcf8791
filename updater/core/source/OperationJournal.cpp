/*
 * Turns the start and the end of a disk operation into structured entries for the systemd journal.
 * An entry is first built as a list of name and value pairs, then packed as NAME=value and handed
 * over in one call by send. Start and end entries share one block of operation and disk fields,
 * and the operation id they both carry ties them together. Nothing here keeps state or reports an
 * error, so a journal that is absent or refuses an entry does not stop the operation.
 */
#include "updater/core/OperationJournal.h"

#include <sys/uio.h>

#include <QCoreApplication>

// The call site's file and line would only name our build tree.
#define SD_JOURNAL_SUPPRESS_LOCATION
#include <systemd/sd-journal.h>

#include "sdk/printable.h"
#include "updater/core/UpdaterRules.h"

namespace OperationJournal {
namespace {

// The same number readAll in the history falls back to when a line has no version.
constexpr int kUnknownVersion = 255;

void add(Entry& entry, const char* name, const QByteArray& value)
{
    // An empty value leaves the field out altogether, so callers pass unknown texts without
    // checking them first.
    if (!value.isEmpty())
        entry.emplace_back(QByteArray(name), value);
}

void add(Entry& entry, const char* name, const QString& value)
{
    add(entry, name, value.toUtf8());
}

QString version(int value)
{
    // The range is checked before the cast: 256 would otherwise wrap to 0 and be shown as a real
    // version. Unknown gives an empty string, which add then drops.
    return value >= 0 && value < kUnknownVersion ? versionText(uint8_t(value)) : QString();
}

// Outside text as it may stand in a line a person reads: controls and malformed bytes escaped.
QString readable(const QString& text)
{
    return QString::fromStdString(VarnoSDK::printableUtf8Text(text.toStdString()));
}

// "the Pellix disk 'Office NAS' (unique ID 0123, sdb)"
QString diskText(const OperationHistory::DiskIdentity& disk)
{
    // With no unique ID and no device the brackets are left out too; with only the device sdb the
    // text is "the Pellix disk (sdb)".
    QStringList about;
    if (!disk.uniqueID.isEmpty())
        about << QStringLiteral("unique ID %1").arg(readable(disk.uniqueID));
    if (!disk.device.isEmpty())
        about << readable(disk.device);
    QString text = QStringLiteral("the Pellix disk");
    if (!disk.name.isEmpty())
        text += QStringLiteral(" '%1'").arg(readable(disk.name));
    if (!about.isEmpty())
        text += QStringLiteral(" (%1)").arg(about.join(QStringLiteral(", ")));
    return text;
}

// The disk version is a parameter because it differs between the two entries: the one before the
// operation at the start, the one reported afterwards at the end. Values go in as they are; only
// the message text is escaped.
void addOperation(Entry& entry, const OperationHistory::Start& start, const QString& operationId, int diskVersion)
{
    add(entry, "SYSLOG_IDENTIFIER",
        start.program.isEmpty() ? QCoreApplication::applicationName() : start.program);
    add(entry, "PELLIX_OPERATION", start.operation);
    add(entry, "PELLIX_OPERATION_ID", operationId);
    add(entry, "PELLIX_DISK_UNIQUE_ID", start.disk.uniqueID);
    add(entry, "PELLIX_DISK_NAME", start.disk.name);
    add(entry, "PELLIX_DISK_MAC", start.disk.mac);
    add(entry, "PELLIX_DISK_DEVICE", start.disk.device);
    add(entry, "PELLIX_DISK_KIND", start.disk.kind);
    add(entry, "PELLIX_DISK_VERSION", version(diskVersion));
    add(entry, "PELLIX_PACKAGE_VERSION", version(start.packageVersion));
    add(entry, "PELLIX_PACKAGE_FILE", start.packageFile);
}

} // namespace

Entry startEntry(const OperationHistory::Start& start, const QString& operationId)
{
    // "update of the Pellix disk 'Office NAS' (unique ID 0123, sdb) to 1.3 started"
    QString target;
    if (start.operation == QLatin1String("update") && !version(start.packageVersion).isEmpty())
        target = QStringLiteral(" to %1").arg(version(start.packageVersion));
    // One arg call with all three texts fills them in a single pass, so a disk name that contains
    // "%3" is not taken for a placeholder.
    const QString message = QStringLiteral("%1 of %2%3 started").arg(start.operation, diskText(start.disk), target);
    Entry entry;
    add(entry, "MESSAGE_ID", QByteArray(kOperationStarted));
    add(entry, "MESSAGE", message);
    // Syslog levels: 6 is informational; endEntry uses 5 (notice) for success and 3 (error) for
    // failure.
    add(entry, "PRIORITY", QByteArray("6"));
    addOperation(entry, start, operationId, start.diskVersion);
    return entry;
}

Entry endEntry(const OperationHistory::Start& start, const OperationHistory::End& end, const QString& operationId)
{
    // A recorded failure counts even when the result code is 0.
    const bool succeeded = end.result == 0 && !end.failure.failed();
    QString message = QStringLiteral("%1 of %2 ").arg(start.operation, diskText(start.disk));
    if (succeeded) {
        message += QStringLiteral("succeeded");
        if (!version(end.diskVersion).isEmpty())
            message += QStringLiteral(": the disk is at %1").arg(version(end.diskVersion));
    } else if (end.failure.failed()) {
        message += QStringLiteral("failed at %1: %2").arg(readable(end.failure.step), causeName(end.failure.cause));
        if (!end.failure.detail.isEmpty())
            message += QStringLiteral(" (%1)").arg(readable(end.failure.detail));
    } else {
        // No step or cause is known here, so a result of 4 reads "failed with code 4".
        message += QStringLiteral("failed with code %1").arg(end.result);
    }
    Entry entry;
    add(entry, "MESSAGE_ID", QByteArray(succeeded ? kOperationSucceeded : kOperationFailed));
    add(entry, "MESSAGE", message);
    add(entry, "PRIORITY", QByteArray(succeeded ? "5" : "3"));
    addOperation(entry, start, operationId, end.diskVersion);
    add(entry, "PELLIX_RESULT", QByteArray(succeeded ? "success" : "failure"));
    add(entry, "PELLIX_RESULT_CODE", QByteArray::number(end.result));
    if (end.failure.failed()) {
        add(entry, "PELLIX_STEP", end.failure.step);
        add(entry, "PELLIX_CAUSE", causeName(end.failure.cause));
        add(entry, "PELLIX_DETAIL", end.failure.detail);
    }
    // An empty list joins to an empty string, so the field is then absent.
    add(entry, "PELLIX_IMAGES", end.images.join(QLatin1Char(',')));
    return entry;
}

void send(const Entry& entry)
{
    // Set but empty counts as not set, and the entry is still sent.
    if (!qEnvironmentVariableIsEmpty("PELLIX_NO_JOURNAL"))
        return;
    std::vector<QByteArray> fields;
    fields.reserve(entry.size());
    for (const auto& [name, value] : entry)
        fields.push_back(name + '=' + value);
    // These point into the buffers of fields, which must stay alive and unchanged until the send
    // returns.
    std::vector<iovec> parts;
    parts.reserve(fields.size());
    for (QByteArray& field : fields)
        parts.push_back({field.data(), size_t(field.size())});
    // Without a journal the library's send fails at once (no socket to reach): the operation
    // goes on as it would have without one, and so does it when the journal refuses the entry.
    (void)sd_journal_sendv(parts.data(), int(parts.size()));
}

} // namespace OperationJournal
