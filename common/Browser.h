#pragma once

#include "platform/BrowserPrograms.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QList>
#include <QString>

#include <optional>
#include <span>
#include <vector>

// The browsers the suite cleans. Everything known about one is a row of one table (BrowserTable.cpp):
// its name, family, installs, programs, saved-login stores, caches and the traits the cleaning steps
// choose by. A name is parsed into a Browser once, where it enters a program; from there on code asks
// the row, never compares names.
enum class Browser
{
    Safari,
    WebKit,
    GoogleChrome,
    Chromium,
    Camino,
    Firefox,
    Opera,
    // Browsers of the Chrome and Mozilla families that only this system's desktops run.
    Brave,
    Vivaldi,
    MicrosoftEdge,
    LibreWolf,
    Waterfox,
    GnomeWeb,
};

// How a browser keeps its data. The Chrome family keeps SQLite databases of table "cookies" and
// "logins" in each profile; the Mozilla family (Firefox, Camino) keeps "moz_cookies" and its own
// saved-login files; the WebKit family keeps its stores in the home folder, outside any profile.
// WebKitGTK browsers keep "moz_cookies" in a profile folder, their caches and HSTS database in a
// cache folder beside it, and their saved passwords in the password store.
enum class BrowserFamily
{
    WebKit,
    Chrome,
    Mozilla,
    WebKitGtk,
};

// Which folders of an install are its profiles.
enum class ProfileLayout
{
    LocalState,    // the sub-folders that "Local State" names
    SingleProfile, // the install's folder itself
    // The sub-folders that "Local State" names, or the folder itself when it names none: Opera
    // kept its one profile in its folder and now keeps it in "Default".
    LocalStateOrSingleProfile,
    EveryFolder, // every sub-folder (links and plain files are no profiles)
    ProfilesIni, // the folders that "profiles.ini" lists
};

// What a profile's cache folder holds that a pass removes.
enum class ProfileCaches
{
    WholeFolder, // the profile's folder below the cache folder, whole (the Chrome family)
    MacFirefox,
    LinuxFirefox,
    WebKitGtk, // items of the install's cache folder itself
};

// One place where a browser keeps its data. Paths start with "~/"; rows under "~/.config/",
// "~/.local/share/" and "~/.cache/" are also visited under $XDG_CONFIG_HOME, $XDG_DATA_HOME and
// $XDG_CACHE_HOME.
struct BrowserInstall
{
    ProfileLayout layout;
    QLatin1StringView folder;
    QLatin1StringView cacheFolder; // empty when the browser keeps no caches per install
    ProfileCaches caches = ProfileCaches::WholeFolder;
    // A Snap's user data folder ("~/snap/<name>") when `folder` lies below its "current" link:
    // Snap keeps the data of each revision in a folder of its own and points "current" at the one
    // in use. Only that link is ever read, and only a revision directly inside is taken.
    QLatin1StringView snapFolder{};
};

// A program that shows the browser runs or is installed; see BrowserPrograms.
struct BrowserProgramRow
{
    QLatin1StringView path;
    BrowserProgram::Kind kind = BrowserProgram::Kind::Program;
};

// The formats of the saved-login stores a profile may hold.
enum class LoginStoreFormat
{
    ChromeLoginData,   // "Login Data" and "Login Data For Account"
    FirefoxSignons,    // "signons.sqlite"
    FirefoxLoginsJson, // "logins.json"
    FirefoxLoginsDb,   // "logins.db"
};

struct LoginStore
{
    QLatin1StringView file; // relative to a profile folder
    LoginStoreFormat format;
};

// How the quitting of a browser is recognised from what the system reports.
enum class QuitMatch
{
    ApplicationName,
    BundleIdentifier,
};

// One row of the table.
struct BrowserRow
{
    Browser browser;
    QLatin1StringView name; // the worker's argument, one of Names::Browsers
    QLatin1StringView bundleIdentifier;
    BrowserFamily family;
    QuitMatch quitMatch = QuitMatch::ApplicationName;
    std::span<const BrowserInstall> installs;
    std::span<const BrowserProgramRow> programs;
    std::span<const LoginStore> savedLogins;
    // The schema of the browser's own saved passwords in the password store; the site is in
    // their "uri" attribute. Empty when it keeps none there.
    QLatin1StringView passwordSchema;
    // Cache files and folders in the home folder ("~/..."), removed whole.
    std::span<const QLatin1StringView> homeCaches;

    // Traits the steps choose by.
    // Favourites are the password store's as well as the browser's own saved logins.
    bool favouritesFromPasswordStore = true;
    // Cookies, web databases and local storage lie in the home folder (WebKit family rows of
    // BrowserFolders), with the system's temporary web caches and cookie property lists.
    bool storesInHome = false;
    // Local-storage files named with this prefix belong to extensions and always stay.
    QLatin1StringView extensionStoragePrefix;
    // Each profile keeps Flash shared objects of its own ("Pepper Data").
    bool flashInProfile = false;
    // Each profile keeps a "GPUCache" of its own.
    bool gpuCacheInProfile = false;
    // A running instance holds ".parentlock" in each profile.
    bool holdsParentLock = false;
};

namespace Browsers {

// Every row, in the order the worker tests its arguments.
[[nodiscard]] std::span<const BrowserRow> table();

[[nodiscard]] const BrowserRow& row(Browser browser);

// The browser of a worker argument (exact name); nullopt for any other text.
[[nodiscard]] std::optional<Browser> fromName(QStringView name);

[[nodiscard]] QString name(Browser browser);

[[nodiscard]] BrowserFamily family(Browser browser);

// The browser whose quit the system reported, by name or bundle identifier as its row says.
[[nodiscard]] std::optional<Browser> forQuit(const QString& applicationName, const QString& bundleIdentifier);

// The items a pass removes in each profile's folder below a cache folder.
[[nodiscard]] QList<QByteArray> cacheItems(ProfileCaches caches);

// Every browser once, in the order the daemon probes installs and lists them in enabledBrowsersArray.
[[nodiscard]] std::span<const Browser> probeOrder();

// Every program of every browser, in table order, for the workspace to recognise them.
[[nodiscard]] std::vector<BrowserProgram> programs();

// The folders where applications, browsers among them, are installed: bundles and desktop entries
// of the system, of Snap and of Flatpak (system-wide or for the user alone). "/" paths lie under
// the system root, "~/" ones in the home folder.
[[nodiscard]] std::span<const QLatin1StringView> applicationFolders();

} // namespace Browsers
