#include "updater/core/SleepInhibitor.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QStringList>
#include <QVariant>

namespace {

// logind answers at once; a bus that does not answer must not hold the operation for long.
constexpr int kCallTimeoutMs = 5000;

} // namespace

int SleepInhibitor::inhibit(const char* what, const QString& why, QString& problem, bool* refused)
{
    // The system bus, or the one DBUS_SYSTEM_BUS_ADDRESS names.
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        problem = QCoreApplication::translate("SleepInhibitor", "the system bus cannot be reached (%1)").arg(bus.lastError().message());
        return -1;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    call << QString::fromLatin1(what) << QString::fromLatin1(kWho) << why << QStringLiteral("block");
    const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        // logind itself said no (a permission, a lock it does not know); a bus without logind
        // or one that does not answer would say the same to any other question.
        static const QStringList unreachable{QStringLiteral("org.freedesktop.DBus.Error.NoReply"),
                                             QStringLiteral("org.freedesktop.DBus.Error.Timeout"),
                                             QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"),
                                             QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"),
                                             QStringLiteral("org.freedesktop.DBus.Error.Disconnected")};
        if (refused)
            *refused = reply.type() == QDBusMessage::ErrorMessage && !unreachable.contains(reply.errorName());
        problem = QCoreApplication::translate("SleepInhibitor", "logind did not grant an inhibitor lock (%1)").arg(reply.errorMessage());
        return -1;
    }
    const QDBusUnixFileDescriptor fd = qvariant_cast<QDBusUnixFileDescriptor>(reply.arguments().constFirst());
    if (!fd.isValid()) {
        problem = QCoreApplication::translate("SleepInhibitor", "logind answered without an inhibitor descriptor");
        return -1;
    }
    // The reply's copy closes with the reply; this one is the lock.
    const int kept = ::fcntl(fd.fileDescriptor(), F_DUPFD_CLOEXEC, 0);
    if (kept < 0)
        problem = QCoreApplication::translate("SleepInhibitor", "the inhibitor descriptor could not be kept");
    return kept;
}

SleepInhibitor::SleepInhibitor(const QString& why)
{
    QString keys;
    bool refused = false;
    mFd = inhibit(kWhat, why, keys, &refused);
    if (mFd >= 0)
        return;
    if (!refused) {
        mProblem = keys;
        return;
    }
    // The lid and key locks need a permission the sleep lock does not (polkit's
    // inhibit-handle-* actions): a session refused them still keeps the computer from sleeping
    // on its own.
    mFd = inhibit(kSleepOnly, why, mProblem);
    if (mFd >= 0)
        mKeysProblem = keys;
}

SleepInhibitor::~SleepInhibitor()
{
    if (mFd >= 0)
        ::close(mFd);
}
