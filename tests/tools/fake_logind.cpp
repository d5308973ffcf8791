// A stand-in for systemd-logind on a private bus: it answers Inhibit as logind does (the
// caller gets one end of a pipe and holds the lock while that end is open) and writes what
// happened to a log, one line per event:
//   inhibit WHAT|WHO|WHY|MODE     a call arrived
//   refused WHAT                  it was answered with an error (see REFUSE)
//   released                      every copy of the descriptor handed out was closed
//
// Usage: fake_logind BUS_ADDRESS LOG_FILE [REFUSE]. It logs "ready" once the name is owned.
// With REFUSE, a call whose WHAT contains that text is refused as polkit refuses a lock the
// session may not take.
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QObject>
#include <QSocketNotifier>

class FakeManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    FakeManager(const QString& logPath, const QString& refuse) : mLog(logPath), mRefuse(refuse) {}

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why,
                                    const QString& mode)
    {
        log(QStringLiteral("inhibit %1|%2|%3|%4").arg(what, who, why, mode));
        if (!mRefuse.isEmpty() && what.contains(mRefuse)) {
            log(QStringLiteral("refused %1").arg(what));
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Permission denied"));
            return QDBusUnixFileDescriptor();
        }
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return QDBusUnixFileDescriptor();
        // The caller's end is the write end; when its last copy closes, the read end sees EOF.
        QDBusUnixFileDescriptor handed(ends[1]); // duplicates it
        ::close(ends[1]);
        auto* notifier = new QSocketNotifier(ends[0], QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this, notifier, fd = ends[0]] {
            char byte;
            if (::read(fd, &byte, 1) == 0) {
                notifier->setEnabled(false);
                ::close(fd);
                log(QStringLiteral("released"));
                notifier->deleteLater();
            }
        });
        return handed;
    }

    void ready() { log(QStringLiteral("ready")); }

private:
    void log(const QString& line)
    {
        QFile file(mLog);
        if (file.open(QIODevice::Append))
            file.write(line.toUtf8() + '\n');
    }

    QString mLog;
    QString mRefuse;
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: fake_logind BUS_ADDRESS LOG_FILE [REFUSE]\n");
        return 2;
    }
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromLocal8Bit(argv[1]), QStringLiteral("fake"));
    FakeManager manager(QString::fromLocal8Bit(argv[2]), argc == 4 ? QString::fromLocal8Bit(argv[3]) : QString());
    if (!bus.isConnected() || !bus.registerObject(QStringLiteral("/org/freedesktop/login1"), &manager,
                                                  QDBusConnection::ExportAllSlots)
        || !bus.registerService(QStringLiteral("org.freedesktop.login1"))) {
        std::fprintf(stderr, "fake_logind: cannot serve on %s\n", argv[1]);
        return 1;
    }
    manager.ready();
    return app.exec();
}

#include "fake_logind.moc"
