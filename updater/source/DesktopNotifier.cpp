#include "updater/window/DesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

// How long a call to the service may stay unanswered before it is forgotten: the calls are
// never waited for, this only bounds what is kept for them.
constexpr int kCallTimeoutMs = 5000;

} // namespace

DesktopNotifier::DesktopNotifier(QObject* parent) : QObject(parent) {}

void DesktopNotifier::notify(const QString& summary, const QString& body, Urgency urgency)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // A service that reads markup in the body (it says so among its capabilities) is given the
    // body escaped, so that names from outside show as written; the summary is never markup.
    // Both calls are asynchronous: a missing service answers with an error, which is dropped.
    QDBusMessage ask = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(ask, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [summary, body, urgency](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                const QDBusPendingReply<QStringList> capabilities = *call;
                if (capabilities.isError())
                    return;
                const bool markup = capabilities.value().contains(QStringLiteral("body-markup"));
                QDBusMessage message =
                    QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
                QVariantMap hints;
                hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(urgency)));
                hints.insert(QStringLiteral("desktop-entry"), QString::fromLatin1(kDesktopEntry));
                message << QString::fromLatin1(kAppName) << uint(0) << QString::fromLatin1(kIcon) << summary
                        << (markup ? body.toHtmlEscaped() : body) << QStringList() << hints << int(-1);
                (void)QDBusConnection::sessionBus().send(message);
            });
}
