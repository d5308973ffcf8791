// A stand-in for a desktop's notification service on a private bus: it answers GetCapabilities
// and Notify as a notification server does and writes each notification to a log, one line each:
//   notify APP|ICON|SUMMARY|BODY|URGENCY     (line breaks in the texts written as \n)
//
// Usage: fake_notifications BUS_ADDRESS LOG_FILE. It logs "ready" once the name is owned.
#include <cstdio>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QFile>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    explicit FakeNotifications(const QString& logPath) : mLog(logPath) {}

public slots:
    QStringList GetCapabilities() { return {QStringLiteral("body")}; }

    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap& hints, int timeout)
    {
        (void)replaces;
        (void)actions;
        (void)timeout;
        const auto flat = [](QString text) { return text.replace(QLatin1Char('\n'), QStringLiteral("\\n")); };
        log(QStringLiteral("notify %1|%2|%3|%4|%5")
                .arg(app, icon, flat(summary), flat(body), QString::number(hints.value(QStringLiteral("urgency")).toUInt())));
        return ++mLast;
    }

    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion)
    {
        vendor = QStringLiteral("tests");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("fake_notifications");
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
    uint mLast = 0;
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: fake_notifications BUS_ADDRESS LOG_FILE\n");
        return 2;
    }
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromLocal8Bit(argv[1]), QStringLiteral("fake"));
    FakeNotifications service(QString::fromLocal8Bit(argv[2]));
    if (!bus.isConnected()
        || !bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service, QDBusConnection::ExportAllSlots)
        || !bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
        std::fprintf(stderr, "fake_notifications: cannot serve on %s\n", argv[1]);
        return 1;
    }
    service.ready();
    return app.exec();
}

#include "fake_notifications.moc"
