#include "updater/core/OperationHistory.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

#include "updater/core/DiskLock.h"
#include "updater/core/UpdaterRules.h"

namespace OperationHistory {

namespace {

QJsonObject diskObject(const DiskIdentity& disk)
{
    return QJsonObject{{"uniqueID", disk.uniqueID}, {"device", disk.device}, {"kind", disk.kind}, {"file", disk.file},
                       {"name", disk.name}, {"mac", disk.mac}};
}

DiskIdentity diskFrom(const QJsonObject& line)
{
    DiskIdentity disk;
    disk.uniqueID = line.value("uniqueID").toString();
    disk.device = line.value("device").toString();
    disk.kind = line.value("kind").toString();
    disk.file = line.value("file").toString();
    disk.name = line.value("name").toString();
    disk.mac = line.value("mac").toString();
    return disk;
}

QString now()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        left -= n;
    }
    return true;
}

// One line, appended whole and flushed to the disk: the history must outlive a machine that
// dies in the middle of the write it records.
bool append(const QJsonObject& line)
{
    const QString path = filePath();
    if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    ::chmod(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), 0700);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    QByteArray bytes = QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    // A line cut short by a crash must not swallow this one.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        char last = '\n';
        if (::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n')
            bytes.prepend('\n');
    }
    const bool ok = writeAll(fd, bytes) && ::fdatasync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

QString canonical(const std::string& path)
{
    const QString file = QString::fromStdString(path);
    const QString resolved = QFileInfo(file).canonicalFilePath();
    return resolved.isEmpty() ? file : resolved;
}

QString normalisedMac(const QString& mac)
{
    QString digits;
    for (QChar c : mac)
        if (c.isLetterOrNumber())
            digits += c.toLower();
    return digits;
}

} // namespace

DiskIdentity driveIdentity(const VarnoScsiLib::spDriveInfo& drive)
{
    DiskIdentity disk;
    if (!drive)
        return disk;
    disk.uniqueID = QString::fromStdString(drive->uniqueID);
    if (drive->entry)
        disk.device = QString::fromStdString(drive->entry->GetDeviceName());
    // A drive's lock file is its device node; anything else is the image behind an emulated one.
    const std::string lockFile = DiskLock::pathFor(drive);
    struct stat st {};
    const bool node = ::stat(lockFile.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
    disk.kind = node ? QStringLiteral("drive") : QStringLiteral("emulated");
    disk.file = canonical(lockFile);
    return disk;
}

DiskIdentity imageIdentity(const std::string& path)
{
    DiskIdentity disk;
    disk.device = QString::fromStdString(path);
    disk.kind = QStringLiteral("image");
    disk.file = canonical(path);
    return disk;
}

QString filePath()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative XDG path is to be ignored, as the base directory rules say.
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
        const QString home = qEnvironmentVariable("HOME");
        if (home.isEmpty())
            return QString();
        base = home + QStringLiteral("/.local/state");
    }
    return base + QStringLiteral("/pellix-updater/history.jsonl");
}

QString recordStart(const Start& start)
{
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QJsonObject line{{"event", "start"},
                     {"id", id},
                     {"time", now()},
                     {"program", start.program},
                     {"operation", start.operation},
                     {"diskVersion", start.diskVersion},
                     {"packageFile", start.packageFile},
                     {"packageVersion", start.packageVersion}};
    const QJsonObject disk = diskObject(start.disk);
    for (auto it = disk.begin(); it != disk.end(); ++it)
        line.insert(it.key(), it.value());
    return append(line) ? id : QString();
}

void recordEnd(const QString& id, const End& end)
{
    if (id.isEmpty())
        return;
    append(QJsonObject{{"event", "end"},
                       {"id", id},
                       {"time", now()},
                       {"result", end.result},
                       {"words", end.words},
                       {"images", QJsonArray::fromStringList(end.images)},
                       {"diskVersion", end.diskVersion}});
}

std::vector<Entry> readAll()
{
    std::vector<Entry> entries;
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    std::map<QString, size_t> byId;
    // One read and a split: QIODevice::readLine with a limit allocates the whole limit for every
    // line, which made a long history cost seconds on every question.
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& raw : lines) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(raw.trimmed(), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            continue;
        const QJsonObject line = document.object();
        const QString id = line.value("id").toString();
        const QString event = line.value("event").toString();
        if (id.isEmpty())
            continue;
        if (event == "start" && !byId.count(id)) {
            Entry entry;
            entry.id = id;
            entry.started = QDateTime::fromString(line.value("time").toString(), Qt::ISODateWithMs);
            entry.start.program = line.value("program").toString();
            entry.start.disk = diskFrom(line);
            entry.start.operation = line.value("operation").toString();
            entry.start.diskVersion = line.value("diskVersion").toInt(255);
            entry.start.packageFile = line.value("packageFile").toString();
            entry.start.packageVersion = line.value("packageVersion").toInt(255);
            entry.startLine = line;
            byId[id] = entries.size();
            entries.push_back(entry);
        } else if (event == "end" && byId.count(id)) {
            Entry& entry = entries[byId[id]];
            End end;
            end.result = line.value("result").toInt(-1);
            end.words = line.value("words").toString();
            for (const QJsonValue& image : line.value("images").toArray())
                end.images << image.toString();
            end.diskVersion = line.value("diskVersion").toInt(255);
            entry.end = end;
            entry.ended = QDateTime::fromString(line.value("time").toString(), Qt::ISODateWithMs);
            entry.endLine = line;
        }
    }
    return entries;
}

bool sameDisk(const DiskIdentity& a, const DiskIdentity& b)
{
    const QString macA = normalisedMac(a.mac);
    if (macA.isEmpty() || macA != normalisedMac(b.mac))
        return false;
    // Serial numbers of real drives must agree as well. Emulated drives number themselves in
    // the order they are attached and an image has no serial: both are the image file, which a
    // copy of a disk (a backup) does not share with the disk.
    const bool driveA = a.kind == QLatin1String("drive");
    const bool driveB = b.kind == QLatin1String("drive");
    if (driveA != driveB)
        return false;
    if (driveA)
        return a.uniqueID.isEmpty() || b.uniqueID.isEmpty() || a.uniqueID == b.uniqueID;
    return !a.file.isEmpty() && a.file == b.file;
}

std::optional<Entry> interruptedOperation(const std::vector<Entry>& entries, const DiskIdentity& disk)
{
    std::optional<Entry> interrupted;
    for (const Entry& entry : entries) {
        if (!sameDisk(entry.start.disk, disk))
            continue;
        if (!entry.end)
            interrupted = entry;
        else if (entry.end->result == 0)
            interrupted.reset();
    }
    return interrupted;
}

QString describeInterruption(const Entry& entry)
{
    const QString when = entry.started.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    if (entry.start.operation == QLatin1String("update"))
        return QCoreApplication::translate("cPellixUpdater", "last update to %1 was interrupted on %2: run it again")
            .arg(versionText(uint8_t(entry.start.packageVersion)), when);
    if (entry.start.operation == QLatin1String("restore"))
        return QCoreApplication::translate("cPellixUpdater", "last restore was interrupted on %1: run it again")
            .arg(when);
    return QCoreApplication::translate("cPellixUpdater", "last reset was interrupted on %1: run it again").arg(when);
}

} // namespace OperationHistory
