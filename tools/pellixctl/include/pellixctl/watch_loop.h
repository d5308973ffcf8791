#pragma once

// pellixctl list --watch: waiting for drives to come and go until the user ends it.

#include <functional>

namespace pellixctl {

// Calls `changed` each time drives came or went (a burst of announcements makes one call), until
// SIGINT or SIGTERM arrives. Returns the exit status: 0 when ended by one of those signals, 1
// (reported) when the system gives no notifications of drives coming and going. `ready` is
// called once the watch has begun, before any change is waited for, so that nothing that
// happens after it is missed; when it returns false the watch ends at once with status 1 (the
// reason reported by it).
int watchDrives(const std::function<bool()>& ready, const std::function<void()>& changed);

} // namespace pellixctl
