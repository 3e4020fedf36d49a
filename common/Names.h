#pragma once

#include <QLatin1StringView>
#include <QStringList>

// The names through which the five programs cooperate: the shared preferences domain and its keys,
// the broadcast and in-process notifications, launch arguments, bundle identifiers and the bundle layout.
// They are part of the stored files and of the messages between processes: never rename one.
namespace Names {

inline constexpr QLatin1StringView suiteName{"com.orvando.Veltrane"};

namespace Keys {
inline constexpr QLatin1StringView isRunning{"isRunning"};
inline constexpr QLatin1StringView showInMenuBar{"showInMenuBar"};
inline constexpr QLatin1StringView openAtLogin{"openAtLogin"};
inline constexpr QLatin1StringView removeAll{"removeAll"};
inline constexpr QLatin1StringView displayNotifications{"displayNotifications"};
inline constexpr QLatin1StringView secureDeleteData{"secureDeleteData"};
inline constexpr QLatin1StringView enabledBrowsersArray{"enabledBrowsersArray"};
// Arrays of site names the person keeps or has cleaned whatever is saved; only the main application writes
// them.
inline constexpr QLatin1StringView alwaysKeepSites{"alwaysKeepSites"};
inline constexpr QLatin1StringView neverKeepSites{"neverKeepSites"};
// Where the preferences window was last closed: [x, y].
inline constexpr QLatin1StringView prefsWindowPosition{"prefsWindowPosition"};
} // namespace Keys

// Broadcasts between processes.
namespace Notifications {
inline constexpr QLatin1StringView toggleVeltraneRunStatus{"toggleVeltraneRunStatus"};
inline constexpr QLatin1StringView updateVeltraneRunStatus{"updateVeltraneRunStatus"};
inline constexpr QLatin1StringView veltraneOpenedFromMenu{"veltraneOpenedFromMenu"};
inline constexpr QLatin1StringView veltraneOpenedAboutFromMenu{"veltraneOpenedAboutFromMenu"};
// A worker's notification is on the desktop (user info: notificationId), so that the daemon can
// open "Recent clean-ups" when the person clicks it.
inline constexpr QLatin1StringView veltraneNotificationShown{"veltraneNotificationShown"};
// To a running main application: show "Recent clean-ups".
inline constexpr QLatin1StringView veltraneOpenedHistory{"veltraneOpenedHistory"};
QStringList all();
} // namespace Notifications

// User-info keys of the broadcasts.
namespace UserInfo {
inline constexpr QLatin1StringView enabled{"enabled"};
inline constexpr QLatin1StringView notificationId{"notificationId"};
} // namespace UserInfo

// Notifications that never leave their process.
namespace LocalNotifications {
inline constexpr QLatin1StringView releaseWindow{"releaseWindow"};
inline constexpr QLatin1StringView browserInstallCheck{"browserInstallCheck"};
} // namespace LocalNotifications

namespace Arguments {
inline constexpr QLatin1StringView openedFromMenu{"openedFromMenu"};
inline constexpr QLatin1StringView openedAboutFromMenu{"openedAboutFromMenu"};
// The main application started to show "Recent clean-ups" (a click on a clean-up's notification).
inline constexpr QLatin1StringView openedHistory{"openedHistory"};
// The worker prints the sites kept for their saved passwords, with their sources, and ends.
inline constexpr QLatin1StringView keptSites{"--kept-sites"};
} // namespace Arguments

// The sources a worker names in its list of kept sites, besides the browser names.
namespace SiteSources {
inline constexpr QLatin1StringView passwordStore{"passwordStore"};
} // namespace SiteSources

// The browser names a worker accepts; their rows are the browser table (Browser.h).
namespace Browsers {
inline constexpr QLatin1StringView safari{"Safari"};
inline constexpr QLatin1StringView webKit{"WebKit"};
inline constexpr QLatin1StringView googleChrome{"Google Chrome"};
inline constexpr QLatin1StringView chromium{"Chromium"};
inline constexpr QLatin1StringView camino{"Camino"};
inline constexpr QLatin1StringView firefox{"Firefox"};
inline constexpr QLatin1StringView opera{"Opera"};
inline constexpr QLatin1StringView brave{"Brave"};
inline constexpr QLatin1StringView vivaldi{"Vivaldi"};
inline constexpr QLatin1StringView microsoftEdge{"Microsoft Edge"};
inline constexpr QLatin1StringView libreWolf{"LibreWolf"};
inline constexpr QLatin1StringView waterfox{"Waterfox"};
inline constexpr QLatin1StringView gnomeWeb{"GNOME Web"};
} // namespace Browsers

namespace BundleIdentifiers {
inline constexpr QLatin1StringView application{"com.orvando.Veltrane"};
inline constexpr QLatin1StringView daemon{"com.orvando.VeltraneDaemon"};
inline constexpr QLatin1StringView menuBar{"com.orvando.VeltraneMenuBar"};
inline constexpr QLatin1StringView worker{"com.orvando.VeltraneWorker"};
} // namespace BundleIdentifiers

// Bundle paths relative to the main application bundle.
namespace BundlePaths {
inline constexpr QLatin1StringView daemon{"Contents/Resources/VeltraneDaemon.app"};
inline constexpr QLatin1StringView menuBar{"Contents/Resources/VeltraneMenuBar.app"};
inline constexpr QLatin1StringView worker{"Contents/Resources/VeltraneWorker.app"};
inline constexpr QLatin1StringView loginHelper{"Contents/Library/LoginItems/VeltraneHelper.app"};
inline constexpr QLatin1StringView workerBundleName{"VeltraneWorker.app"};
inline constexpr QLatin1StringView daemonBundleName{"VeltraneDaemon.app"};
inline constexpr QLatin1StringView menuBarBundleName{"VeltraneMenuBar.app"};
inline constexpr QLatin1StringView defaultsResource{"Contents/Resources/Defaults.plist"};
} // namespace BundlePaths

} // namespace Names
