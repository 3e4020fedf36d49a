/*
 * Builds the one table of browser rows that the Browsers functions read. Constexpr arrays of
 * installs, programs, login stores and home caches are joined by small builders: rowOf sets a
 * row's identity, family builders add shared traits, and each browser's builder adds its own.
 * rows() builds the array once on first use, in the Browser enum's order, so row() indexes it by
 * the enum value, while fromName and forQuit return the first match in that order. Each row's
 * spans point into the namespace-scope arrays, which live for the whole program, so rows can be
 * copied freely. probeOrder and applicationFolders return further fixed lists.
 */
#include "common/Browser.h"

#include "common/Names.h"

#include <algorithm>
#include <array>

namespace {

using Layout = ProfileLayout;
using Kind = BrowserProgram::Kind;
using L = QLatin1StringView;

// Every place each browser keeps its data. The first install of a browser is the layout the suite
// was first written for; the others are where the browsers live on this system, measured with the
// distribution's packages, the browsers' own packages, Flatpak and Snap.
constexpr std::array googleChromeInstalls{
    BrowserInstall{Layout::LocalState, L{"~/Library/Application Support/Google/Chrome"},
                   L{"~/Library/Caches/Google/Chrome"}},
    BrowserInstall{Layout::LocalState, L{"~/.config/google-chrome"}, L{"~/.cache/google-chrome"}},
    BrowserInstall{Layout::LocalState, L{"~/.config/google-chrome-beta"}, L{"~/.cache/google-chrome-beta"}},
    BrowserInstall{Layout::LocalState, L{"~/.config/google-chrome-unstable"},
                   L{"~/.cache/google-chrome-unstable"}},
    BrowserInstall{Layout::LocalState, L{"~/.var/app/com.google.Chrome/config/google-chrome"},
                   L{"~/.var/app/com.google.Chrome/cache/google-chrome"}},
};
// The last install lies in the Snap's common folder, which stays the same across revisions, so no
// snapFolder is set; the "current" rows of braveInstalls need one.
constexpr std::array chromiumInstalls{
    BrowserInstall{Layout::LocalState, L{"~/Library/Application Support/Chromium"},
                   L{"~/Library/Caches/Chromium"}},
    BrowserInstall{Layout::LocalState, L{"~/.config/chromium"}, L{"~/.cache/chromium"}},
    BrowserInstall{Layout::LocalState, L{"~/.var/app/org.chromium.Chromium/config/chromium"},
                   L{"~/.var/app/org.chromium.Chromium/cache/chromium"}},
    BrowserInstall{Layout::LocalState, L{"~/snap/chromium/common/chromium"},
                   L{"~/snap/chromium/common/.cache/chromium"}},
};
// The first install is read as one profile; the second as the profiles "Local State" names or,
// when it names none, as the folder itself.
constexpr std::array operaInstalls{
    BrowserInstall{Layout::SingleProfile, L{"~/Library/Application Support/com.operasoftware.Opera"},
                   L{"~/Library/Caches/com.operasoftware.Opera"}},
    BrowserInstall{Layout::LocalStateOrSingleProfile, L{"~/.config/opera"}, L{"~/.cache/opera"}},
};
// The cache folder is empty; this browser's caches are removed instead through the homeCaches that
// caminoRow sets.
constexpr std::array caminoInstalls{
    BrowserInstall{Layout::SingleProfile, L{"~/Library/Application Support/Camino"}, L{}},
};
// The first install takes every sub-folder as a profile and removes the MacFirefox items; the
// others take the folders profiles.ini lists, and two of them share one cache folder.
constexpr std::array firefoxInstalls{
    BrowserInstall{Layout::EveryFolder, L{"~/Library/Application Support/Firefox/Profiles"},
                   L{"~/Library/Caches/Firefox/Profiles"}, ProfileCaches::MacFirefox},
    BrowserInstall{Layout::ProfilesIni, L{"~/.mozilla/firefox"}, L{"~/.cache/mozilla/firefox"},
                   ProfileCaches::LinuxFirefox},
    BrowserInstall{Layout::ProfilesIni, L{"~/.config/mozilla/firefox"}, L{"~/.cache/mozilla/firefox"},
                   ProfileCaches::LinuxFirefox},
    BrowserInstall{Layout::ProfilesIni, L{"~/.var/app/org.mozilla.firefox/.mozilla/firefox"},
                   L{"~/.var/app/org.mozilla.firefox/cache/mozilla/firefox"}, ProfileCaches::LinuxFirefox},
    BrowserInstall{Layout::ProfilesIni, L{"~/snap/firefox/common/.mozilla/firefox"},
                   L{"~/snap/firefox/common/.cache/mozilla/firefox"}, ProfileCaches::LinuxFirefox},
};
// GNOME Web keeps its profile in the data folder and its caches, HSTS database included, in the
// cache folder (Epiphany's ephy_default_profile_dir and ephy_cache_dir; the Flatpak's under its
// sandbox folder).
constexpr std::array gnomeWebInstalls{
    BrowserInstall{Layout::SingleProfile, L{"~/.local/share/epiphany"}, L{"~/.cache/epiphany"},
                   ProfileCaches::WebKitGtk},
    BrowserInstall{Layout::SingleProfile, L{"~/.var/app/org.gnome.Epiphany/data/epiphany"},
                   L{"~/.var/app/org.gnome.Epiphany/cache/epiphany"}, ProfileCaches::WebKitGtk},
};

// The '*' sits where Snap puts each revision's folder. Rows that name no kind take Kind::Program,
// the default in BrowserProgramRow.
constexpr std::array chromiumPrograms{
    BrowserProgramRow{L{"/usr/lib/chromium/chromium"}},
    BrowserProgramRow{L{"/snap/chromium/*/usr/lib/chromium-browser/chrome"}},
    BrowserProgramRow{L{"/snap/bin/chromium"}, Kind::Launcher},
    BrowserProgramRow{L{"/var/lib/flatpak/exports/bin/org.chromium.Chromium"}, Kind::Flatpak},
    BrowserProgramRow{L{"~/.local/share/flatpak/exports/bin/org.chromium.Chromium"}, Kind::Flatpak},
};
// One program for each channel that googleChromeInstalls lists, and the Flatpak's export both
// system-wide and for the user alone.
constexpr std::array googleChromePrograms{
    BrowserProgramRow{L{"/opt/google/chrome/chrome"}},
    BrowserProgramRow{L{"/opt/google/chrome-beta/chrome"}},
    BrowserProgramRow{L{"/opt/google/chrome-unstable/chrome"}},
    BrowserProgramRow{L{"/var/lib/flatpak/exports/bin/com.google.Chrome"}, Kind::Flatpak},
    BrowserProgramRow{L{"~/.local/share/flatpak/exports/bin/com.google.Chrome"}, Kind::Flatpak},
};
// programs() keeps this order, after the programs of the browsers earlier in the table.
constexpr std::array firefoxPrograms{
    BrowserProgramRow{L{"/usr/lib/firefox-esr/firefox-esr"}},
    BrowserProgramRow{L{"/usr/lib/firefox/firefox"}},
    BrowserProgramRow{L{"/opt/firefox/firefox"}},
    BrowserProgramRow{L{"/snap/firefox/*/usr/lib/firefox/firefox"}},
    BrowserProgramRow{L{"/snap/bin/firefox"}, Kind::Launcher},
    BrowserProgramRow{L{"/var/lib/flatpak/exports/bin/org.mozilla.firefox"}, Kind::Flatpak},
    BrowserProgramRow{L{"~/.local/share/flatpak/exports/bin/org.mozilla.firefox"}, Kind::Flatpak},
};
// Only plain programs: no Snap, launcher or Flatpak rows.
constexpr std::array operaPrograms{
    BrowserProgramRow{L{"/usr/lib/x86_64-linux-gnu/opera/opera"}},
    BrowserProgramRow{L{"/opt/opera/opera"}},
};
// Debian's "/usr/bin/epiphany" is the program itself; "epiphany-browser" is a script that starts it.
constexpr std::array gnomeWebPrograms{
    BrowserProgramRow{L{"/usr/bin/epiphany"}},
    BrowserProgramRow{L{"/usr/bin/epiphany-browser"}, Kind::Launcher},
    BrowserProgramRow{L{"/var/lib/flatpak/exports/bin/org.gnome.Epiphany"}, Kind::Flatpak},
    BrowserProgramRow{L{"~/.local/share/flatpak/exports/bin/org.gnome.Epiphany"}, Kind::Flatpak},
};

// The relatives of Chromium and Firefox that only this system's desktops run: no layout of the
// first system, their channels side by side. Each browser's identifier is its Flatpak's, as for the
// browsers above.
constexpr std::array braveInstalls{
    BrowserInstall{Layout::LocalState, L{"~/.config/BraveSoftware/Brave-Browser"},
                   L{"~/.cache/BraveSoftware/Brave-Browser"}},
    BrowserInstall{Layout::LocalState, L{"~/.config/BraveSoftware/Brave-Browser-Beta"},
                   L{"~/.cache/BraveSoftware/Brave-Browser-Beta"}},
    BrowserInstall{Layout::LocalState, L{"~/.config/BraveSoftware/Brave-Browser-Dev"},
                   L{"~/.cache/BraveSoftware/Brave-Browser-Dev"}},
    BrowserInstall{Layout::LocalState, L{"~/.config/BraveSoftware/Brave-Browser-Nightly"},
                   L{"~/.cache/BraveSoftware/Brave-Browser-Nightly"}},
    BrowserInstall{Layout::LocalState, L{"~/.var/app/com.brave.Browser/config/BraveSoftware/Brave-Browser"},
                   L{"~/.var/app/com.brave.Browser/cache/BraveSoftware/Brave-Browser"}},
    // Snaps started through Snap's desktop launchers keep their profile in the revision's folder
    // ($XDG_CONFIG_HOME is "$SNAP_USER_DATA/.config") and their cache outside the revisions
    // ($XDG_CACHE_HOME is "$SNAP_USER_COMMON/.cache"); Vivaldi's Snap alike.
    BrowserInstall{Layout::LocalState, L{"~/snap/brave/current/.config/BraveSoftware/Brave-Browser"},
                   L{"~/snap/brave/common/.cache/BraveSoftware/Brave-Browser"}, ProfileCaches::WholeFolder,
                   L{"~/snap/brave"}},
};
// As in braveInstalls, the Snap row reads its profile below "current" and sets snapFolder, while
// its cache lies in the Snap's common folder, which every revision shares.
constexpr std::array vivaldiInstalls{
    BrowserInstall{Layout::LocalState, L{"~/.config/vivaldi"}, L{"~/.cache/vivaldi"}},
    BrowserInstall{Layout::LocalState, L{"~/.config/vivaldi-snapshot"}, L{"~/.cache/vivaldi-snapshot"}},
    BrowserInstall{Layout::LocalState, L{"~/.var/app/com.vivaldi.Vivaldi/config/vivaldi"},
                   L{"~/.var/app/com.vivaldi.Vivaldi/cache/vivaldi"}},
    BrowserInstall{Layout::LocalState, L{"~/snap/vivaldi/current/.config/vivaldi"},
                   L{"~/snap/vivaldi/common/.cache/vivaldi"}, ProfileCaches::WholeFolder,
                   L{"~/snap/vivaldi"}},
};
// Three channels and the Flatpak, each with a cache folder of its own; there is no Snap row.
constexpr std::array microsoftEdgeInstalls{
    BrowserInstall{Layout::LocalState, L{"~/.config/microsoft-edge"}, L{"~/.cache/microsoft-edge"}},
    BrowserInstall{Layout::LocalState, L{"~/.config/microsoft-edge-beta"}, L{"~/.cache/microsoft-edge-beta"}},
    BrowserInstall{Layout::LocalState, L{"~/.config/microsoft-edge-dev"}, L{"~/.cache/microsoft-edge-dev"}},
    BrowserInstall{Layout::LocalState, L{"~/.var/app/com.microsoft.Edge/config/microsoft-edge"},
                   L{"~/.var/app/com.microsoft.Edge/cache/microsoft-edge"}},
};
// The first two installs share one cache folder; since it lies under "~/.cache/", it is also
// visited under $XDG_CACHE_HOME.
constexpr std::array libreWolfInstalls{
    BrowserInstall{Layout::ProfilesIni, L{"~/.librewolf"}, L{"~/.cache/librewolf"},
                   ProfileCaches::LinuxFirefox},
    BrowserInstall{Layout::ProfilesIni, L{"~/.config/librewolf"}, L{"~/.cache/librewolf"},
                   ProfileCaches::LinuxFirefox},
    BrowserInstall{Layout::ProfilesIni, L{"~/.var/app/io.gitlab.librewolf-community/.librewolf"},
                   L{"~/.var/app/io.gitlab.librewolf-community/cache/librewolf"},
                   ProfileCaches::LinuxFirefox},
};
// The distribution install and the Flatpak, both read through profiles.ini and both removing the
// LinuxFirefox cache items.
constexpr std::array waterfoxInstalls{
    BrowserInstall{Layout::ProfilesIni, L{"~/.waterfox"}, L{"~/.cache/waterfox"},
                   ProfileCaches::LinuxFirefox},
    BrowserInstall{Layout::ProfilesIni, L{"~/.var/app/net.waterfox.waterfox/.waterfox"},
                   L{"~/.var/app/net.waterfox.waterfox/cache/waterfox"}, ProfileCaches::LinuxFirefox},
};

// Four channels, the program inside any Snap revision, Snap's launcher and both Flatpak exports.
constexpr std::array bravePrograms{
    BrowserProgramRow{L{"/opt/brave.com/brave/brave"}},
    BrowserProgramRow{L{"/opt/brave.com/brave-beta/brave"}},
    BrowserProgramRow{L{"/opt/brave.com/brave-dev/brave"}},
    BrowserProgramRow{L{"/opt/brave.com/brave-nightly/brave"}},
    BrowserProgramRow{L{"/snap/brave/*/opt/brave.com/brave/brave"}},
    BrowserProgramRow{L{"/snap/bin/brave"}, Kind::Launcher},
    BrowserProgramRow{L{"/var/lib/flatpak/exports/bin/com.brave.Browser"}, Kind::Flatpak},
    BrowserProgramRow{L{"~/.local/share/flatpak/exports/bin/com.brave.Browser"}, Kind::Flatpak},
};
// The Snap's launcher is listed under two names, so either one is recognised.
constexpr std::array vivaldiPrograms{
    BrowserProgramRow{L{"/opt/vivaldi/vivaldi-bin"}},
    BrowserProgramRow{L{"/opt/vivaldi-snapshot/vivaldi-bin"}},
    BrowserProgramRow{L{"/snap/vivaldi/*/opt/vivaldi/vivaldi-bin"}},
    BrowserProgramRow{L{"/snap/bin/vivaldi"}, Kind::Launcher},
    // The Snap's one command is its app "vivaldi-stable", which Snap names after the Snap.
    BrowserProgramRow{L{"/snap/bin/vivaldi.vivaldi-stable"}, Kind::Launcher},
    BrowserProgramRow{L{"/var/lib/flatpak/exports/bin/com.vivaldi.Vivaldi"}, Kind::Flatpak},
    BrowserProgramRow{L{"~/.local/share/flatpak/exports/bin/com.vivaldi.Vivaldi"}, Kind::Flatpak},
};
// Three channels and both Flatpak exports; no Snap paths.
constexpr std::array microsoftEdgePrograms{
    BrowserProgramRow{L{"/opt/microsoft/msedge/msedge"}},
    BrowserProgramRow{L{"/opt/microsoft/msedge-beta/msedge"}},
    BrowserProgramRow{L{"/opt/microsoft/msedge-dev/msedge"}},
    BrowserProgramRow{L{"/var/lib/flatpak/exports/bin/com.microsoft.Edge"}, Kind::Flatpak},
    BrowserProgramRow{L{"~/.local/share/flatpak/exports/bin/com.microsoft.Edge"}, Kind::Flatpak},
};
// Two program paths for distribution packages and both Flatpak exports.
constexpr std::array libreWolfPrograms{
    BrowserProgramRow{L{"/usr/share/librewolf/librewolf"}},
    BrowserProgramRow{L{"/usr/lib/librewolf/librewolf"}},
    BrowserProgramRow{L{"/var/lib/flatpak/exports/bin/io.gitlab.librewolf-community"}, Kind::Flatpak},
    BrowserProgramRow{L{"~/.local/share/flatpak/exports/bin/io.gitlab.librewolf-community"}, Kind::Flatpak},
};
// The same shape as libreWolfPrograms: two program paths and both Flatpak exports.
constexpr std::array waterfoxPrograms{
    BrowserProgramRow{L{"/usr/lib/waterfox/waterfox"}},
    BrowserProgramRow{L{"/opt/waterfox/waterfox"}},
    BrowserProgramRow{L{"/var/lib/flatpak/exports/bin/net.waterfox.waterfox"}, Kind::Flatpak},
    BrowserProgramRow{L{"~/.local/share/flatpak/exports/bin/net.waterfox.waterfox"}, Kind::Flatpak},
};

// Both files have the same format; chromeFamilyRow gives this list to every row of the Chrome
// family.
constexpr std::array chromeLogins{
    LoginStore{L{"Login Data"}, LoginStoreFormat::ChromeLoginData},
    LoginStore{L{"Login Data For Account"}, LoginStoreFormat::ChromeLoginData},
};
// Each file name carries its own format, so a reader can choose how to parse from the row instead
// of from the name.
constexpr std::array firefoxLogins{
    LoginStore{L{"signons.sqlite"}, LoginStoreFormat::FirefoxSignons},
    LoginStore{L{"logins.json"}, LoginStoreFormat::FirefoxLoginsJson},
    LoginStore{L{"logins.db"}, LoginStoreFormat::FirefoxLoginsDb},
};

// Paths in the home folder, removed whole rather than per profile, through the row's homeCaches.
constexpr std::array safariCaches{
    L{"~/Library/Caches/com.apple.Safari/Cache.db"},
    L{"~/Library/Caches/com.apple.Safari/fsCachedData"},
};
// Like safariCaches, these are removed whole from the home folder; caminoInstalls has no cache
// folder of its own.
constexpr std::array caminoCaches{
    L{"~/Library/Caches/Camino/Cache"},
    L{"~/Library/Caches/Metadata/Camino"},
};

// Set on every row through chromeFamilyRow; operaRow clears it again.
constexpr L chromeExtensions{"chrome-extension_"};

// Starts from a value-initialised row, so every span and string view is empty and every trait
// keeps its default from BrowserRow: favouritesFromPasswordStore true, the other flags false,
// quitMatch by application name.
BrowserRow rowOf(Browser browser, QLatin1StringView name, QLatin1StringView bundleIdentifier,
                 BrowserFamily family)
{
    BrowserRow row{};
    row.browser = browser;
    row.name = name;
    row.bundleIdentifier = bundleIdentifier;
    row.family = family;
    return row;
}

// No installs or programs: this browser's data lies in the home folder (storesInHome), and its
// caches are the two homeCaches paths.
BrowserRow safariRow()
{
    BrowserRow row =
        rowOf(Browser::Safari, Names::Browsers::safari, L{"com.apple.Safari"}, BrowserFamily::WebKit);
    row.homeCaches = safariCaches;
    row.storesInHome = true;
    row.extensionStoragePrefix = L{"safari-extension_"};
    return row;
}

// Only identity and family: no installs, programs, logins or caches, and storesInHome stays false.
BrowserRow webKitRow()
{
    return rowOf(Browser::WebKit, Names::Browsers::webKit, L{"org.webkit.nightly.WebKit"},
                 BrowserFamily::WebKit);
}

// A browser of the Chrome family: profiles of its own installs, "Login Data" in each, extensions'
// storage kept.
BrowserRow chromeFamilyRow(Browser browser, QLatin1StringView name, QLatin1StringView bundleIdentifier,
                           std::span<const BrowserInstall> installs,
                           std::span<const BrowserProgramRow> programs)
{
    // Installs and programs are taken as spans, so the arrays passed in must outlive the row; here
    // each one is a namespace-scope constexpr array.
    BrowserRow row = rowOf(browser, name, bundleIdentifier, BrowserFamily::Chrome);
    row.installs = installs;
    row.programs = programs;
    row.savedLogins = chromeLogins;
    row.extensionStoragePrefix = chromeExtensions;
    return row;
}

// flashInProfile is also set by chromiumRow and chromiumRelativeRow; among the Chrome family only
// operaRow leaves it false.
BrowserRow googleChromeRow()
{
    BrowserRow row = chromeFamilyRow(Browser::GoogleChrome, Names::Browsers::googleChrome,
                                     L{"com.google.Chrome"}, googleChromeInstalls, googleChromePrograms);
    row.flashInProfile = true;
    return row;
}

BrowserRow chromiumRow()
{
    BrowserRow row = chromeFamilyRow(Browser::Chromium, Names::Browsers::chromium, L{"org.chromium.Chromium"},
                                     chromiumInstalls, chromiumPrograms);
    row.flashInProfile = true;
    return row;
}

// Mozilla family without firefoxFamilyRow: no programs, no saved-login stores, no parent lock, and
// favourites still include the password store's.
BrowserRow caminoRow()
{
    BrowserRow row =
        rowOf(Browser::Camino, Names::Browsers::camino, L{"org.mozilla.camino"}, BrowserFamily::Mozilla);
    row.installs = caminoInstalls;
    row.homeCaches = caminoCaches;
    return row;
}

// Firefox or a browser built from it: profiles that "profiles.ini" lists, each held by ".parentlock".
BrowserRow firefoxFamilyRow(Browser browser, QLatin1StringView name, QLatin1StringView bundleIdentifier,
                            std::span<const BrowserInstall> installs,
                            std::span<const BrowserProgramRow> programs)
{
    BrowserRow row = rowOf(browser, name, bundleIdentifier, BrowserFamily::Mozilla);
    row.installs = installs;
    row.programs = programs;
    row.savedLogins = firefoxLogins;
    // Firefox's favourites are its own saved logins alone.
    row.favouritesFromPasswordStore = false;
    // Set for every browser built here: Firefox, LibreWolf and Waterfox.
    row.holdsParentLock = true;
    return row;
}

BrowserRow firefoxRow()
{
    return firefoxFamilyRow(Browser::Firefox, Names::Browsers::firefox, L{"org.mozilla.firefox"},
                            firefoxInstalls, firefoxPrograms);
}

BrowserRow operaRow()
{
    BrowserRow row = chromeFamilyRow(Browser::Opera, Names::Browsers::opera, L{"com.operasoftware.Opera"},
                                     operaInstalls, operaPrograms);
    // Opera reports a name of its own on quitting: it is known by its identifier.
    row.quitMatch = QuitMatch::BundleIdentifier;
    // Its local storage of extensions is judged like that of any site.
    row.extensionStoragePrefix = {};
    // The only row that sets gpuCacheInProfile.
    row.gpuCacheInProfile = true;
    return row;
}

// A browser built from Chromium: its profiles hold what Chromium's hold, Flash's shared objects too.
BrowserRow chromiumRelativeRow(Browser browser, QLatin1StringView name, QLatin1StringView bundleIdentifier,
                               std::span<const BrowserInstall> installs,
                               std::span<const BrowserProgramRow> programs)
{
    // Differs from chromeFamilyRow only in flashInProfile, which makes the relatives match
    // googleChromeRow and chromiumRow.
    BrowserRow row = chromeFamilyRow(browser, name, bundleIdentifier, installs, programs);
    row.flashInProfile = true;
    return row;
}

// Its installs include a Snap row that sets snapFolder.
BrowserRow braveRow()
{
    return chromiumRelativeRow(Browser::Brave, Names::Browsers::brave, L{"com.brave.Browser"}, braveInstalls,
                               bravePrograms);
}

BrowserRow vivaldiRow()
{
    return chromiumRelativeRow(Browser::Vivaldi, Names::Browsers::vivaldi, L{"com.vivaldi.Vivaldi"},
                               vivaldiInstalls, vivaldiPrograms);
}

BrowserRow microsoftEdgeRow()
{
    return chromiumRelativeRow(Browser::MicrosoftEdge, Names::Browsers::microsoftEdge,
                               L{"com.microsoft.Edge"}, microsoftEdgeInstalls, microsoftEdgePrograms);
}

// Through firefoxFamilyRow, its favourites are its own saved logins alone, and a running instance
// is recognised by ".parentlock".
BrowserRow libreWolfRow()
{
    return firefoxFamilyRow(Browser::LibreWolf, Names::Browsers::libreWolf,
                            L{"io.gitlab.librewolf-community"}, libreWolfInstalls, libreWolfPrograms);
}

BrowserRow waterfoxRow()
{
    return firefoxFamilyRow(Browser::Waterfox, Names::Browsers::waterfox, L{"net.waterfox.waterfox"},
                            waterfoxInstalls, waterfoxPrograms);
}

// Its saved passwords are items of Epiphany's form-password schema in the password store.
BrowserRow gnomeWebRow()
{
    // No savedLogins and no extension prefix; favourites still include the password store, where
    // passwordSchema picks out this browser's passwords.
    BrowserRow row = rowOf(Browser::GnomeWeb, Names::Browsers::gnomeWeb, L{"org.gnome.Epiphany"},
                           BrowserFamily::WebKitGtk);
    row.installs = gnomeWebInstalls;
    row.programs = gnomeWebPrograms;
    row.passwordSchema = L{"org.epiphany.FormPassword"};
    return row;
}

// In the order of the enum: the worker tests its arguments and the daemon its quit rules so.
const auto& rows()
{
    // Each entry must sit at the index of its enum value, since row() indexes the array by it; a
    // new browser goes into the enum and here at the same place.
    static const std::array table{safariRow(),  webKitRow(),        googleChromeRow(), chromiumRow(),
                                  caminoRow(),  firefoxRow(),       operaRow(),        braveRow(),
                                  vivaldiRow(), microsoftEdgeRow(), libreWolfRow(),    waterfoxRow(),
                                  gnomeWebRow()};
    return table;
}

// The order of old for the first seven, then the others in table order.
constexpr std::array probeOrderList{
    Browser::Safari,    Browser::GoogleChrome, Browser::Chromium, Browser::WebKit,  Browser::Camino,
    Browser::Firefox,   Browser::Opera,        Browser::Brave,    Browser::Vivaldi, Browser::MicrosoftEdge,
    Browser::LibreWolf, Browser::Waterfox,     Browser::GnomeWeb};

// Entries with "/" lie under the system root and the two "~/" entries in the home folder.
constexpr std::array applicationFolderList{
    L{"/Applications"},
    L{"/usr/share/applications"},
    L{"/var/lib/snapd/desktop/applications"},
    L{"/var/lib/flatpak/exports/share/applications"},
    L{"~/.local/share/applications"},
    L{"~/.local/share/flatpak/exports/share/applications"},
};

} // namespace

namespace Browsers {

// A span over the static array, valid for the rest of the program.
std::span<const BrowserRow> table()
{
    return rows();
}

const BrowserRow& row(Browser browser)
{
    // at() throws std::out_of_range for a value beyond the table instead of reading past its end.
    return rows().at(std::size_t(browser));
}

std::optional<Browser> fromName(QStringView name)
{
    // An exact, case-sensitive comparison of the whole name, taken in table order.
    for (const BrowserRow& candidate : rows()) {
        if (candidate.name == name)
            return candidate.browser;
    }
    return std::nullopt;
}

QString name(Browser browser)
{
    return row(browser).name;
}

BrowserFamily family(Browser browser)
{
    return row(browser).family;
}

// Each row is tested only on the field its quitMatch names: operaRow, the only one matching by
// identifier, ignores the reported name, and every other row ignores the identifier.
std::optional<Browser> forQuit(const QString& applicationName, const QString& bundleIdentifier)
{
    const auto found = std::find_if(rows().cbegin(), rows().cend(), [&](const BrowserRow& candidate) {
        return candidate.quitMatch == QuitMatch::ApplicationName
                   ? applicationName == candidate.name
                   : bundleIdentifier == candidate.bundleIdentifier;
    });
    if (found == rows().cend())
        return std::nullopt;
    return found->browser;
}

QList<QByteArray> cacheItems(ProfileCaches caches)
{
    switch (caches) {
    // The profile's folder is removed whole, so there are no items to list.
    case ProfileCaches::WholeFolder:
        return {};
    case ProfileCaches::MacFirefox:
        return {"Cache", "OfflineCache", "startupCache"};
    case ProfileCaches::LinuxFirefox:
        return {"cache2", "startupCache", "thumbnails", "jumpListCache"};
    case ProfileCaches::WebKitGtk:
        // WebKit's HTTP cache and the page thumbnails of the overview.
        return {"WebKitCache", "thumbnails"};
    }
    // Reached only for a value outside the enumerators, so that every path returns a list.
    return {};
}

std::span<const Browser> probeOrder()
{
    return probeOrderList;
}

std::vector<BrowserProgram> programs()
{
    // Each row's programs in table order, each tagged with the row's name and bundle identifier;
    // rows with no programs, such as safariRow, add nothing.
    std::vector<BrowserProgram> all;
    for (const BrowserRow& browser : rows()) {
        for (const BrowserProgramRow& program : browser.programs)
            all.push_back({program.path, browser.name, browser.bundleIdentifier, program.kind});
    }
    return all;
}

std::span<const QLatin1StringView> applicationFolders()
{
    return applicationFolderList;
}

} // namespace Browsers
