/*
 * Keeps one constant table that maps each BrowserFolder to a path, for a browser family
 * (optionally only for the browsers of that family with one trait) or for no browser at all. Every
 * lookup scans the table from the top and returns the first matching row's path as written, so
 * where two rows could match, the earlier one wins. entry() and path() match one browser using its
 * family and traits from Browsers::row(); shared() matches only family-less rows; ofFamily() and
 * inFolder() match only trait-free rows of a family. The path forms expand a leading "~", and an
 * unmatched lookup gives an empty string throughout.
 */
#include "BrowserFolders.h"

#include <QDir>

#include <array>
#include <optional>

namespace {

// The trait of the browser table a row asks for besides the family.
enum class Needs
{
    // Every browser of the family matches; has() returns true for it.
    Nothing,
    StoresInHome,
    FlashInProfile,
    GpuCacheInProfile,
    HoldsParentLock,
};

struct Row
{
    std::optional<BrowserFamily> family; // nullopt: the row belongs to no browser
    // Checked by has() in entry(); shared() ignores it, and ofFamily() accepts only
    // Needs::Nothing.
    Needs needs;
    BrowserFolder folder;
    // Views of string literals, so the whole table can be constexpr; a lookup turns the chosen
    // view into a QString.
    QLatin1StringView path;
};

using L = QLatin1StringView;
constexpr auto webKit = BrowserFamily::WebKit;
constexpr auto chrome = BrowserFamily::Chrome;
constexpr auto mozilla = BrowserFamily::Mozilla;
constexpr auto webKitGtk = BrowserFamily::WebKitGtk;
// An empty optional: it never equals a browser's family, so rows with it are found only by
// shared().
constexpr std::optional<BrowserFamily> noBrowser;

// One BrowserFolder may have one row per family, as CookieDatabase does for chrome, mozilla and
// webKitGtk. One path may also name different folders in different families, such as "storage".
constexpr std::array rows{
    // Locks of a running browser
    Row{chrome, Needs::Nothing, BrowserFolder::SingletonLock, L{"SingletonLock"}},
    Row{chrome, Needs::Nothing, BrowserFolder::LocalStorageLock, L{"Local Storage/leveldb/LOCK"}},
    Row{mozilla, Needs::HoldsParentLock, BrowserFolder::ParentLock, L{".parentlock"}},
    // SQLite's shared-memory files of two databases in write-ahead mode, locked while they are open.
    Row{webKitGtk, Needs::Nothing, BrowserFolder::HistoryLock, L{"ephy-history.db-shm"}},
    Row{webKitGtk, Needs::Nothing, BrowserFolder::NetworkLock, L{"itp/observations.db-shm"}},

    // Cookies
    Row{chrome, Needs::Nothing, BrowserFolder::CookieDatabase, L{"Cookies"}},
    Row{mozilla, Needs::Nothing, BrowserFolder::CookieDatabase, L{"cookies.sqlite"}},
    Row{webKitGtk, Needs::Nothing, BrowserFolder::CookieDatabase, L{"cookies.sqlite"}},
    Row{chrome, Needs::Nothing, BrowserFolder::NetworkCookieDatabase, L{"Network/Cookies"}},
    Row{chrome, Needs::Nothing, BrowserFolder::ChannelIdDatabase, L{"Origin Bound Certs"}},
    Row{webKit, Needs::StoresInHome, BrowserFolder::CookieFile, L{"~/Library/Cookies/Cookies.binarycookies"}},
    // libsecret inside a Flatpak keeps the secrets in a file of the sandbox, encrypted with a key that
    // only the desktop portal hands out.
    Row{webKitGtk, Needs::Nothing, BrowserFolder::SandboxKeyring,
        L{"~/.var/app/org.gnome.Epiphany/data/keyrings/default.keyring"}},

    // Web storage and databases
    Row{webKit, Needs::StoresInHome, BrowserFolder::WebDatabases, L{"~/Library/Safari/Databases"}},
    Row{chrome, Needs::Nothing, BrowserFolder::WebDatabases, L{"databases"}},
    Row{webKit, Needs::StoresInHome, BrowserFolder::LocalStorage, L{"~/Library/Safari/LocalStorage"}},
    Row{chrome, Needs::Nothing, BrowserFolder::LocalStorage, L{"Local Storage"}},
    Row{mozilla, Needs::Nothing, BrowserFolder::MozillaStorage, L{"webappsstore.sqlite"}},
    Row{webKitGtk, Needs::Nothing, BrowserFolder::TransportSecurity, L{"hsts-storage.sqlite"}},
    Row{chrome, Needs::Nothing, BrowserFolder::TransportSecurity, L{"TransportSecurity"}},
    Row{chrome, Needs::Nothing, BrowserFolder::NetworkTransportSecurity, L{"Network/TransportSecurity"}},

    // The sites' own stores
    Row{chrome, Needs::Nothing, BrowserFolder::LocalStorageLevelDb, L{"Local Storage/leveldb"}},
    Row{chrome, Needs::Nothing, BrowserFolder::SqliteLocalStorage, L{"LocalStorage"}},
    Row{chrome, Needs::Nothing, BrowserFolder::SessionStorage, L{"Session Storage"}},
    Row{chrome, Needs::Nothing, BrowserFolder::IndexedDb, L{"IndexedDB"}},
    Row{chrome, Needs::Nothing, BrowserFolder::CacheStorage, L{"Service Worker/CacheStorage"}},
    Row{chrome, Needs::Nothing, BrowserFolder::FileSystem, L{"File System"}},
    Row{chrome, Needs::Nothing, BrowserFolder::StorageBuckets, L{"WebStorage"}},
    Row{chrome, Needs::Nothing, BrowserFolder::ServiceWorkerDatabase, L{"Service Worker/Database"}},
    Row{chrome, Needs::Nothing, BrowserFolder::ServiceWorkerScripts, L{"Service Worker/ScriptCache"}},
    Row{mozilla, Needs::Nothing, BrowserFolder::ServiceWorkerList, L{"serviceworker.txt"}},
    Row{mozilla, Needs::Nothing, BrowserFolder::QuotaStorage, L{"storage"}},
    Row{mozilla, Needs::Nothing, BrowserFolder::QuotaDatabase, L{"storage.sqlite"}},
    Row{mozilla, Needs::Nothing, BrowserFolder::LocalStorageArchive, L{"storage/ls-archive.sqlite"}},
    Row{mozilla, Needs::Nothing, BrowserFolder::SessionStore, L{"sessionstore.jsonlz4"}},
    Row{mozilla, Needs::Nothing, BrowserFolder::SessionStoreBackups, L{"sessionstore-backups"}},
    Row{mozilla, Needs::Nothing, BrowserFolder::SiteSecurityState, L{"SiteSecurityServiceState.bin"}},
    Row{mozilla, Needs::Nothing, BrowserFolder::SiteSecurityStateText, L{"SiteSecurityServiceState.txt"}},
    Row{mozilla, Needs::Nothing, BrowserFolder::MediaDeviceIds, L{"enumerate_devices.txt"}},
    Row{webKitGtk, Needs::Nothing, BrowserFolder::OriginStorage, L{"storage"}},
    Row{webKitGtk, Needs::Nothing, BrowserFolder::WebKitLocalStorage, L{"localstorage"}},
    Row{webKitGtk, Needs::Nothing, BrowserFolder::IndexedDb, L{"databases/indexeddb"}},
    Row{webKitGtk, Needs::Nothing, BrowserFolder::IndexedDbV1, L{"databases/indexeddb/v1"}},
    Row{webKitGtk, Needs::Nothing, BrowserFolder::ServiceWorkers, L{"serviceworkers"}},
    Row{webKitGtk, Needs::Nothing, BrowserFolder::CacheStorage, L{"CacheStorage"}},
    Row{chrome, Needs::Nothing, BrowserFolder::NetworkFolder, L{"Network"}},
    Row{chrome, Needs::Nothing, BrowserFolder::ReportingAndNel, L{"Reporting and NEL"}},
    Row{chrome, Needs::Nothing, BrowserFolder::TrustTokens, L{"Trust Tokens"}},
    Row{chrome, Needs::Nothing, BrowserFolder::DeviceBoundSessions, L{"Device Bound Sessions"}},
    Row{chrome, Needs::Nothing, BrowserFolder::SharedDictionaries, L{"Shared Dictionary/db"}},
    Row{chrome, Needs::Nothing, BrowserFolder::MediaDeviceSalts, L{"MediaDeviceSalts"}},
    Row{chrome, Needs::Nothing, BrowserFolder::SharedStorage, L{"SharedStorage"}},
    Row{chrome, Needs::Nothing, BrowserFolder::InterestGroups, L{"InterestGroups"}},

    // Flash and Silverlight
    Row{noBrowser, Needs::Nothing, BrowserFolder::FlashSharedObjects,
        L{"~/Library/Preferences/Macromedia/Flash Player/#SharedObjects"}},
    Row{noBrowser, Needs::Nothing, BrowserFolder::FlashSettings,
        L{"~/Library/Preferences/Macromedia/Flash Player/macromedia.com/support/flashplayer/sys"}},
    Row{chrome, Needs::FlashInProfile, BrowserFolder::BrowserFlash,
        L{"Pepper Data/Shockwave Flash/WritableRoot/#SharedObjects"}},
    Row{noBrowser, Needs::Nothing, BrowserFolder::BrowserFlashSettings,
        L{"macromedia.com/support/flashplayer/sys"}},
    Row{noBrowser, Needs::Nothing, BrowserFolder::SilverlightFolder,
        L{"~/Library/Application Support/Microsoft/Silverlight"}},
    Row{noBrowser, Needs::Nothing, BrowserFolder::SilverlightStorage,
        L{"~/Library/Application Support/Microsoft/Silverlight/is"}},

    // Caches
    Row{noBrowser, Needs::Nothing, BrowserFolder::FlashAssetCache,
        L{"~/Library/Caches/Adobe/Flash Player/AssetCache"}},
    Row{noBrowser, Needs::Nothing, BrowserFolder::QuickTimeDownloads,
        L{"~/Library/Caches/QuickTime/downloads"}},
    Row{webKit, Needs::StoresInHome, BrowserFolder::CookiesPropertyList,
        L{"~/Library/Cookies/Cookies.plist"}},
    Row{webKit, Needs::StoresInHome, BrowserFolder::HstsPropertyList, L{"~/Library/Cookies/HSTS.plist"}},
    Row{webKit, Needs::StoresInHome, BrowserFolder::TemporaryFolders, L{"/private/var/folders/"}},
    Row{noBrowser, Needs::Nothing, BrowserFolder::PepperFlashCache,
        L{"Pepper Data/Shockwave Flash/CacheWritableAdobeRoot"}},
    Row{noBrowser, Needs::Nothing, BrowserFolder::ApplicationCache, L{"Application Cache"}},
    Row{noBrowser, Needs::Nothing, BrowserFolder::GpuCache, L{"GPUCache"}},
    Row{chrome, Needs::GpuCacheInProfile, BrowserFolder::ProfileGpuCache, L{"GPUCache"}},
};

// Whether the browser has the trait that a table row needs. The switch covers every enumerator, so
// the final false is reached only for a value outside them.
bool has(const BrowserRow& browser, Needs needs)
{
    switch (needs) {
    case Needs::Nothing:
        return true;
    case Needs::StoresInHome:
        return browser.storesInHome;
    case Needs::FlashInProfile:
        return browser.flashInProfile;
    case Needs::GpuCacheInProfile:
        return browser.gpuCacheInProfile;
    case Needs::HoldsParentLock:
        return browser.holdsParentLock;
    }
    return false;
}

} // namespace

namespace BrowserFolders {

// Resolves the browser's traits once, then tests the rows in table order.
QString entry(Browser browser, BrowserFolder folder)
{
    const BrowserRow& traits = Browsers::row(browser);
    for (const Row& row : rows) {
        // Example: CookieDatabase for a mozilla browser skips the chrome row on family and returns
        // "cookies.sqlite"; CookieFile for a webKit browser whose storesInHome is false matches no
        // row.
        if (row.folder == folder && row.family == traits.family && has(traits, row.needs))
            return row.path;
    }
    // No row for this folder in the browser's family, or the matching row needs a trait the
    // browser lacks.
    return QString();
}

QString path(Browser browser, BrowserFolder folder)
{
    // An empty entry stays empty, since expandTilde() returns it unchanged.
    return expandTilde(entry(browser, folder));
}

QString shared(BrowserFolder folder)
{
    for (const Row& row : rows) {
        // Only family-less rows match; each of them needs Nothing, so no trait is checked here.
        if (row.folder == folder && !row.family)
            return row.path;
    }
    // Also empty when every row of this folder belongs to a family.
    return QString();
}

QString sharedPath(BrowserFolder folder)
{
    return expandTilde(shared(folder));
}

QString ofFamily(BrowserFamily family, BrowserFolder folder)
{
    for (const Row& row : rows) {
        // Rows with a trait are skipped: ofFamily(chrome, BrowserFlash) is empty because that row
        // needs FlashInProfile.
        if (row.folder == folder && row.family == family && row.needs == Needs::Nothing)
            return row.path;
    }
    return QString();
}

QString inFolder(const QString& folder, BrowserFamily family, BrowserFolder row)
{
    const QString relative = ofFamily(family, row);
    // The empty check matters: appending() with an empty component would return `folder` itself.
    return relative.isEmpty() ? QString() : appending(folder, relative);
}

QString expandTilde(const QString& path)
{
    // Only "~" alone or a leading "~/" is expanded; "~name" and a "~" elsewhere in the path stay
    // as written.
    if (path == QLatin1String("~"))
        return QDir::homePath();
    // mid(1) keeps the slash: "~/Library/Cookies" becomes the home path followed by
    // "/Library/Cookies".
    if (path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

QString appending(const QString& base, const QString& component)
{
    if (component.isEmpty())
        return base;
    // No second slash when the base already ends with one: "/a/" and "b" give "/a/b", just as "/a"
    // and "b" do.
    if (base.endsWith(QLatin1Char('/')))
        return base + component;
    return base + QLatin1Char('/') + component;
}

} // namespace BrowserFolders
