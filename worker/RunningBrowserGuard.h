#pragma once

#include "worker/BrowserLocations.h"

// Tells whether a browser still uses a profile, by the browser's own locks, so that a pass never
// edits the files of a browser that runs. A profile in use is left whole; the next quit cleans it.
namespace RunningBrowserGuard {

// Chrome family: the location's "SingletonLock" names a process of this host that is alive, or a
// process of another host (which cannot be checked from here), or the profile's local-storage
// LevelDB lock is held. Mozilla family: the profile's ".parentlock" is locked. WebKitGTK: the
// browser's history database or WebKit's network process's tracking-prevention database is open.
[[nodiscard]] bool isInUse(const BrowserLocation& location, const BrowserProfile& profile);

// The browser has let go of the profile while a helper process of its own still holds it: GNOME Web's
// history database is closed but WebKit's network process, which outlives the browser by some
// hundred milliseconds as it writes its last records, still has its database open.
[[nodiscard]] bool isBeingLeft(const BrowserLocation& location, const BrowserProfile& profile);

// Whether the profile is in use once its helper processes have ended, waiting for them up to
// `timeoutMs` while it is being left.
[[nodiscard]] bool isInUseOnceLeft(const BrowserLocation& location, const BrowserProfile& profile,
                                   int timeoutMs);

} // namespace RunningBrowserGuard
