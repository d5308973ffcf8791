#include "updater/core/OperationHistory.h"

#include <cerrno>
#include <cstring>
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

constexpr char kFileName[] = "history.jsonl";

// A descriptor closed on every way out.
struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Whether a folder may be made in the open folder `at`: only in one of this user's own, or
// root's. Root with a user's environment (sudo -E) makes nothing in that user's home, which
// the user could then no longer change.
bool madeHereMayBeMade(int at)
{
    struct stat st {};
    return ::fstat(at, &st) == 0 && (st.st_uid == ::geteuid() || st.st_uid == 0);
}

// The folder `path` names, opened one name at a time through the folder before it. Links on
// the way are followed (the place is the user's own setting); with `create`, a folder that is
// missing is made there, 0700, as the base directory rules ask. -1 with errno.
int openFolders(const QByteArray& path, bool create)
{
    int at = ::open(path.startsWith('/') ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (const QByteArray& name : path.split('/')) {
        if (at < 0)
            return -1;
        if (name.isEmpty() || name == ".")
            continue;
        int next = ::openat(at, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (next < 0 && errno == ENOENT && create) {
            bool made = false;
            if (!madeHereMayBeMade(at))
                errno = EACCES;
            else if ((made = ::mkdirat(at, name.constData(), 0700) == 0) || errno == EEXIST)
                next = ::openat(at, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            // The umask may have taken the owner's own bits from what was just made.
            if (made && next >= 0)
                (void)::fchmod(next, 0700);
        }
        const int error = errno;
        ::close(at);
        at = next;
        errno = error;
    }
    return at;
}

// The history's folder, opened for this user only. It must be a folder of its own (not a
// symbolic link) that belongs to the user the program runs as and that nobody else may enter:
// root with a user's environment (sudo -E) would otherwise write wherever that user's links
// point (and makes nothing in a folder of theirs), and a folder the history did not make
// (XDG_STATE_HOME=/etc names the administrator's own /etc/pellix-updater) keeps its mode. Made, 0700, when missing and `create` is set;
// everything is made and opened through descriptors, never again by name. -1 with the reason in
// `problem` (left empty when there is simply no history yet, or nowhere to keep one).
int openFolder(bool create, QString& problem)
{
    const QString path = filePath();
    if (path.isEmpty())
        return -1;
    const QString folder = QFileInfo(path).absolutePath();
    const QString base = QFileInfo(folder).absolutePath();
    const QByteArray name = QFile::encodeName(QFileInfo(folder).fileName());
    Descriptor parent{openFolders(QFile::encodeName(base), create)};
    if (parent.fd < 0) {
        const int error = errno;
        if (create || error != ENOENT)
            problem = QStringLiteral("%1 cannot be opened: %2").arg(base, QString::fromLocal8Bit(std::strerror(error)));
        return -1;
    }
    bool made = false;
    if (create) {
        struct stat there {};
        if (!madeHereMayBeMade(parent.fd)) {
            // Only a folder already there, judged below as any other, can be used.
            if (::fstatat(parent.fd, name.constData(), &there, AT_SYMLINK_NOFOLLOW) != 0) {
                problem = QStringLiteral("%1 belongs to another user").arg(base);
                return -1;
            }
        } else if (::mkdirat(parent.fd, name.constData(), 0700) == 0) {
            made = true;
        } else if (errno != EEXIST) {
            problem = QStringLiteral("%1 cannot be made: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
            return -1;
        }
    }
    const int fd = ::openat(parent.fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        struct stat st {};
        if (::fstatat(parent.fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
            problem = QStringLiteral("%1 is a symbolic link").arg(folder);
        else if (error != ENOENT)
            problem = QStringLiteral("%1 cannot be opened: %2").arg(folder, QString::fromLocal8Bit(std::strerror(error)));
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid()) {
        ::close(fd);
        problem = QStringLiteral("%1 belongs to another user").arg(folder);
        return -1;
    }
    // Nobody else reads which disks were changed and when. A folder made here has no bits for
    // others whatever the umask; one found with them is somebody's choice, and is left alone.
    if ((st.st_mode & 077) != 0) {
        ::close(fd);
        problem = QStringLiteral("%1 is open to other users (mode %2)")
                      .arg(folder, QStringLiteral("%1").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0')));
        return -1;
    }
    // The umask may have taken the owner's own bits from the folder just made.
    if (made && (st.st_mode & 0700) != 0700)
        (void)::fchmod(fd, 0700);
    return fd;
}

// The history file in the open folder, never through a symbolic link, and only a plain file of
// this user's with no other name (a hard link would let the line land in another file).
int openFile(int folder, int flags, QString& problem)
{
    const int common = O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    int fd = -1;
    if (flags & O_CREAT) {
        // Made here: 0600 whatever the umask took, so that the next run can still append.
        fd = ::openat(folder, kFileName, flags | O_EXCL | common, 0600);
        if (fd >= 0)
            (void)::fchmod(fd, 0600);
        else if (errno == EEXIST)
            flags &= ~O_CREAT;
    }
    if (fd < 0 && !(flags & O_CREAT))
        fd = ::openat(folder, kFileName, flags | common);
    if (fd < 0) {
        if (errno == ELOOP)
            problem = QStringLiteral("%1 is a symbolic link").arg(filePath());
        else if (errno != ENOENT)
            problem = QStringLiteral("%1 cannot be opened: %2").arg(filePath(), QString::fromLocal8Bit(std::strerror(errno)));
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1) {
        ::close(fd);
        problem = QStringLiteral("%1 is not a plain file of this user's own").arg(filePath());
        return -1;
    }
    return fd;
}

// One line, appended whole and flushed to the disk: the history must outlive a machine that
// dies in the middle of the write it records.
bool append(const QJsonObject& line, QString& problem)
{
    Descriptor folder{openFolder(true, problem)};
    if (folder.fd < 0)
        return false;
    Descriptor file{openFile(folder.fd, O_RDWR | O_APPEND | O_CREAT, problem)};
    if (file.fd < 0)
        return false;
    QByteArray bytes = QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    // A line cut short by a crash must not swallow this one.
    struct stat st {};
    if (::fstat(file.fd, &st) == 0 && st.st_size > 0) {
        char last = '\n';
        if (::pread(file.fd, &last, 1, st.st_size - 1) == 1 && last != '\n')
            bytes.prepend('\n');
    }
    const bool ok = writeAll(file.fd, bytes) && ::fdatasync(file.fd) == 0;
    const int fd = file.fd;
    file.fd = -1;
    if (::close(fd) != 0 || !ok) {
        problem = QStringLiteral("%1 cannot be written").arg(filePath());
        return false;
    }
    return true;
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

QString recordStart(const Start& start, QString* problem)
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
    QString why;
    if (append(line, why))
        return id;
    if (problem)
        *problem = why.isEmpty() ? QStringLiteral("%1 cannot be written").arg(filePath()) : why;
    return QString();
}

void recordEnd(const QString& id, const End& end)
{
    if (id.isEmpty())
        return;
    QJsonObject line{{"event", "end"},
                     {"id", id},
                     {"time", now()},
                     {"result", end.result},
                     {"words", end.words},
                     {"images", QJsonArray::fromStringList(end.images)},
                     {"diskVersion", end.diskVersion}};
    if (end.failure.failed()) {
        line.insert(QStringLiteral("step"), end.failure.step);
        line.insert(QStringLiteral("cause"), causeName(end.failure.cause));
        line.insert(QStringLiteral("detail"), end.failure.detail);
    }
    // The start line was written, so the place was sound: an end line that cannot follow leaves
    // an interrupted operation to see, which is the truth of what the history knows.
    QString ignored;
    (void)append(line, ignored);
}

std::vector<Entry> readAll(QString* problem)
{
    std::vector<Entry> entries;
    QString why;
    Descriptor folder{openFolder(false, why)};
    Descriptor descriptor{folder.fd < 0 ? -1 : openFile(folder.fd, O_RDONLY, why)};
    QFile file;
    if (descriptor.fd < 0 || !file.open(descriptor.fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        if (problem)
            *problem = why;
        return entries;
    }
    std::map<QString, size_t> byId;
    // The end of the file only, from the first whole line in it. One read and a split:
    // QIODevice::readLine with a limit allocates the whole limit for every line, which made a
    // long history cost seconds on every question.
    const qint64 size = file.size();
    const bool tail = size > kReadLimit;
    if (tail && !file.seek(size - kReadLimit))
        return entries;
    QByteArray text = file.read(kReadLimit);
    if (tail) {
        const qsizetype first = text.indexOf('\n');
        text = first < 0 ? QByteArray() : text.mid(first + 1);
    }
    const QList<QByteArray> lines = text.split('\n');
    for (const QByteArray& raw : lines) {
        if (raw.size() > kLineLimit)
            continue;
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
            end.failure.cause = causeFromName(line.value("cause").toString());
            if (end.failure.failed()) {
                end.failure.step = line.value("step").toString();
                end.failure.detail = line.value("detail").toString();
            }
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

bool writesDisk(const Entry& entry)
{
    return entry.start.operation != QLatin1String("backup");
}

bool failedWhileWriting(const Entry& entry)
{
    if (!entry.end || (entry.end->result == 0 && !entry.end->failure.failed()))
        return false;
    if (entry.end->failure.failed())
        return !beforeFirstWrite(entry.end->failure.step);
    return !entry.end->images.isEmpty();
}

std::optional<Entry> interruptedOperation(const std::vector<Entry>& entries, const DiskIdentity& disk)
{
    std::optional<Entry> interrupted;
    for (const Entry& entry : entries) {
        if (!writesDisk(entry) || !sameDisk(entry.start.disk, disk))
            continue;
        if (!entry.end || failedWhileWriting(entry))
            interrupted = entry;
        else if (entry.end->result == 0 && !entry.end->failure.failed())
            interrupted.reset();
    }
    return interrupted;
}

QString describeEnd(const Entry& entry)
{
    if (!entry.end)
        return QString();
    const End& end = *entry.end;
    const QString operation = entry.start.operation;
    if (!entry.endLine.value(QStringLiteral("result")).isDouble())
        return end.words;
    const auto joined = [](const AlertTexts& box) { return box.text + QStringLiteral(": ") + box.informative; };
    const bool ok = end.result == 0 && !end.failure.failed();
    if (operation == QLatin1String("update")) {
        const QString verb = verbText(updateVerb(uint8_t(entry.start.diskVersion), uint8_t(entry.start.packageVersion)));
        return joined(ok ? updateSuccess(verb, uint8_t(end.diskVersion), uint8_t(entry.start.diskVersion), 0)
                         : updateFailure(verb, end.result));
    }
    if (operation == QLatin1String("reset"))
        return joined(ok ? resetSuccess() : resetFailure(end.result));
    if (operation == QLatin1String("backup"))
        return backupOutcome(ok);
    if (operation == QLatin1String("restore"))
        return restoreOutcome(ok);
    return end.words;
}

QString describeInterruption(const Entry& entry)
{
    const auto timeText = [](const QDateTime& time) {
        // A time the file does not give is no reason to say nothing of the disk.
        return time.isValid() ? time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QStringLiteral("?");
    };
    const bool update = entry.start.operation == QLatin1String("update");
    const bool restore = entry.start.operation == QLatin1String("restore");
    const QString version = versionText(uint8_t(entry.start.packageVersion));
    if (entry.end) {
        const QString when = timeText(entry.ended.value_or(entry.started));
        const QString step = entry.end->failure.failed() ? entry.end->failure.step : QString();
        if (step.isEmpty()) {
            if (update)
                return QCoreApplication::translate("cPellixUpdater", "last update to %1 stopped on %2: run it again")
                    .arg(version, when);
            if (restore)
                return QCoreApplication::translate("cPellixUpdater", "last restore stopped on %1: run it again").arg(when);
            return QCoreApplication::translate("cPellixUpdater", "last reset stopped on %1: run it again").arg(when);
        }
        // "while writing RootFS", the words the failure's own sentence uses.
        const QString where = failureStepText(step);
        if (update)
            return QCoreApplication::translate("cPellixUpdater", "last update to %1 stopped %2 on %3: run it again",
                                               "%2 is where it stopped: 'while writing RootFS'")
                .arg(version, where, when);
        if (restore)
            return QCoreApplication::translate("cPellixUpdater", "last restore stopped %1 on %2: run it again",
                                               "%1 is where it stopped: 'while writing the backup to the disk'")
                .arg(where, when);
        return QCoreApplication::translate("cPellixUpdater", "last reset stopped %1 on %2: run it again",
                                           "%1 is where it stopped: 'while clearing the users list'")
            .arg(where, when);
    }
    const QString when = timeText(entry.started);
    if (update)
        return QCoreApplication::translate("cPellixUpdater", "last update to %1 was interrupted on %2: run it again")
            .arg(version, when);
    if (restore)
        return QCoreApplication::translate("cPellixUpdater", "last restore was interrupted on %1: run it again")
            .arg(when);
    return QCoreApplication::translate("cPellixUpdater", "last reset was interrupted on %1: run it again").arg(when);
}

} // namespace OperationHistory
