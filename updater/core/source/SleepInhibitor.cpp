#include "updater/core/SleepInhibitor.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QVariant>

namespace {

// logind answers at once; a bus that does not answer must not hold the operation for long.
constexpr int kCallTimeoutMs = 5000;

} // namespace

SleepInhibitor::SleepInhibitor(const QString& why)
{
    // The system bus, or the one DBUS_SYSTEM_BUS_ADDRESS names.
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        mProblem = QCoreApplication::translate("SleepInhibitor", "the system bus cannot be reached (%1)").arg(bus.lastError().message());
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    call << QString::fromLatin1(kWhat) << QString::fromLatin1(kWho) << why << QStringLiteral("block");
    const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        mProblem = QCoreApplication::translate("SleepInhibitor", "logind did not grant an inhibitor lock (%1)").arg(reply.errorMessage());
        return;
    }
    const QDBusUnixFileDescriptor fd = qvariant_cast<QDBusUnixFileDescriptor>(reply.arguments().constFirst());
    if (!fd.isValid()) {
        mProblem = QCoreApplication::translate("SleepInhibitor", "logind answered without an inhibitor descriptor");
        return;
    }
    // The reply's copy closes with the reply; this one is the lock.
    mFd = ::fcntl(fd.fileDescriptor(), F_DUPFD_CLOEXEC, 0);
    if (mFd < 0)
        mProblem = QCoreApplication::translate("SleepInhibitor", "the inhibitor descriptor could not be kept");
}

SleepInhibitor::~SleepInhibitor()
{
    if (mFd >= 0)
        ::close(mFd);
}
