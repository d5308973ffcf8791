#pragma once

#include <QObject>
#include <QString>

// Tells the desktop how an operation ended, through the freedesktop notification service on
// the session bus, for a user who is looking at another window meanwhile. Nothing waits for
// the service: without a session bus, or without the service on it, nothing is shown and
// nothing is said.
class DesktopNotifier : public QObject {
    Q_OBJECT

public:
    enum class Urgency { Normal = 1, Critical = 2 };

    static constexpr const char* kAppName = "Pellix updater";
    // The program's icon, as its desktop entry names it, and that entry.
    static constexpr const char* kIcon = "pellix-updater";
    static constexpr const char* kDesktopEntry = "com.varno.pellixupdater";

    explicit DesktopNotifier(QObject* parent = nullptr);

    // Sends `summary` and `body`, both plain text. Returns at once; the service answers later,
    // or never.
    void notify(const QString& summary, const QString& body, Urgency urgency = Urgency::Normal);
};
