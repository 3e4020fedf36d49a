/*
 * Removes a browser's caches in one pass. CacheStep::run copies the pass context with a removal
 * that also counts bytes, then calls removeBrowserCache. That method removes the browser's home
 * caches, then the temporary-folder and cookie caches for browsers that store in home. Next come
 * the caches of the browser's own family, then two shared folders. Per-profile caches are removed
 * only while a ProfileLease on that profile is granted. Folders are walked through open
 * descriptors, and Firefox cache folders shared by several locations are handled once, matched by
 * their identity on disk.
 */
#include "CacheStep.h"

#include "platform/DirectoryListing.h"
#include "platform/SystemRoot.h"
#include "worker/BrowserFolders.h"
#include "worker/BrowserLocations.h"
#include "worker/ProfileLease.h"
#include "worker/SecureRemoval.h"
#include "worker/WorkerAppDelegate.h"

#include <QFile>
#include <QHash>
#include <QSet>

namespace {

// Below "/private/var/folders/": three levels of folders, then the entries that are judged.
constexpr int temporaryFolderLevels = 3;

void removeFolderRow(const SecureRemoval& removal, Browser browser, BrowserFolder folder)
{
    removal.remove(BrowserFolders::path(browser, folder));
}

void removeSharedRow(const SecureRemoval& removal, BrowserFolder folder)
{
    removal.remove(BrowserFolders::sharedPath(folder));
}

QString relative(BrowserFolder folder)
{
    return BrowserFolders::shared(folder);
}

// The level-4 entry `name` of the open folder `folderFd`, already known to be a folder.
void clearTemporaryEntry(const SecureRemoval& removal, int folderFd, const QByteArray& name)
{
    // A MediaCache entry is removed whole. For the named Safari folders, only one item inside each
    // is removed, and every other entry is left as it is.
    if (name == "MediaCache") {
        removal.removeAt(folderFd, name);
        return;
    }
    QByteArray target;
    if (name == "com.apple.Safari")
        target = "ApplicationCache.db";
    else if (name == "com.apple.WebKit.WebContent+com.apple.Safari" ||
             name == "com.apple.WebProcess+com.apple.Safari")
        target = "MediaCache";
    else
        return;
    // The entry is opened relative to folderFd, and the target is removed only when typeAt finds
    // it there.
    const FileDescriptor entry = DirectoryListing::openFolderAt(folderFd, name);
    if (entry.isOpen() && DirectoryListing::typeAt(entry.get(), target))
        removal.removeAt(entry.get(), target);
}

// Called with level 1 on the root. The folders at levels 1 to 3 are descended, and each folder at
// level 4 goes to clearTemporaryEntry. Entries that are not folders are skipped at every level,
// and a folder that cannot be listed or opened ends its branch silently.
void walkTemporaryFolders(const SecureRemoval& removal, int folderFd, int level)
{
    const auto entries = DirectoryListing::list(folderFd);
    if (!entries)
        return;
    for (const DirectoryEntry& entry : *entries) {
        if (entry.type != DirectoryEntry::Type::Directory)
            continue;
        if (level > temporaryFolderLevels) {
            clearTemporaryEntry(removal, folderFd, entry.name);
            continue;
        }
        const FileDescriptor folder = DirectoryListing::openFolderAt(folderFd, entry.name);
        if (folder.isOpen())
            walkTemporaryFolders(removal, folder.get(), level + 1);
    }
}

// The free profile whose caches are `name` in `cacheFolder`; empty for caches of no such profile.
QString profileFolderOfCache(const PassContext& context, const QString& cacheFolder, const QByteArray& name)
{
    const QString id = BrowserLocations::identity(cacheFolder);
    for (const BrowserProfile& profile : context.profiles) {
        const QString folder = context.locations.at(profile.location).cacheFolder;
        // Both the folder name and the disk identity of the cache folder must match. Two locations
        // that reach one cache folder through different paths therefore still find the profile.
        if (QFile::encodeName(profile.key) == name && !folder.isEmpty() &&
            BrowserLocations::identity(folder) == id)
            return profile.folder;
    }
    return QString();
}

// WebKitGTK keeps its caches in one folder per install, beside the profile.
void clearWebKitGtkCache(const PassContext& context)
{
    for (const BrowserProfile& profile : context.profiles) {
        const BrowserLocation& location = context.locations.at(profile.location);
        // Only WebKitGTK profiles whose location keeps caches take part; cacheItems are removed
        // inside that location's cache folder.
        if (profile.family != BrowserFamily::WebKitGtk || location.cacheFolder.isEmpty())
            continue;
        const ProfileLease lease(context, profile.folder);
        if (!lease.isGranted())
            continue;
        const FileDescriptor cacheFolder =
            DirectoryListing::openFolder(QFile::encodeName(location.cacheFolder));
        if (!cacheFolder.isOpen())
            continue;
        for (const QByteArray& cache : location.cacheItems)
            context.removal.removeAt(cacheFolder.get(), cache);
    }
}

} // namespace

void WorkerAppDelegate::removeBrowserCache(const PassContext& context)
{
    const BrowserRow& browser = Browsers::row(context.browser);
    const SecureRemoval& removal = context.removal;
    // Each home cache entry is a path that may start with "~", expanded before removal.
    for (const QLatin1StringView cache : browser.homeCaches)
        removal.remove(BrowserFolders::expandTilde(cache));
    if (browser.storesInHome) {
        clearExtraCache(removal);
        clearExtraCookieCache(removal);
    }
    // At most one family branch runs; a family outside these three gets only the home, temporary
    // and shared caches.
    if (browser.family == BrowserFamily::Chrome)
        clearChromeCache(context);
    else if (browser.family == BrowserFamily::Mozilla)
        clearFireFoxCache(context);
    else if (browser.family == BrowserFamily::WebKitGtk)
        clearWebKitGtkCache(context);
    // These shared folders are removed for every browser, whatever its family.
    removeSharedRow(removal, BrowserFolder::FlashAssetCache);
    removeSharedRow(removal, BrowserFolder::QuickTimeDownloads);
}

// Used without a pass context: the removal rule comes from the settings, and the work is the same
// as in the overload that takes one.
void WorkerAppDelegate::clearExtraCache()
{
    clearExtraCache(SecureRemoval::fromSettings());
}

void WorkerAppDelegate::clearExtraCache(const SecureRemoval& removal)
{
    // The walk starts at level 1 on the system-rooted folder taken from Safari's TemporaryFolders
    // entry; if that folder cannot be opened, nothing is removed.
    const QString folders =
        SystemRoot::path(BrowserFolders::entry(Browser::Safari, BrowserFolder::TemporaryFolders));
    const FileDescriptor root = DirectoryListing::openFolder(QFile::encodeName(folders));
    if (root.isOpen())
        walkTemporaryFolders(removal, root.get(), 1);
}

void WorkerAppDelegate::clearExtraCookieCache()
{
    clearExtraCookieCache(SecureRemoval::fromSettings());
}

void WorkerAppDelegate::clearExtraCookieCache(const SecureRemoval& removal)
{
    // Safari's cookie and HSTS property lists are taken from the Safari table row, whichever
    // browser's pass calls this.
    removeFolderRow(removal, Browser::Safari, BrowserFolder::CookiesPropertyList);
    removeFolderRow(removal, Browser::Safari, BrowserFolder::HstsPropertyList);
}

void WorkerAppDelegate::clearFireFoxCache(const PassContext& context)
{
    // Caches sit in one folder per profile name below each location's cache folder; locations may
    // share that folder. A profile in use keeps its caches, whichever location it belongs to.
    QList<std::pair<QString, QList<QByteArray>>> cacheFolders;
    QHash<QString, QSet<QByteArray>> namesInUse;
    QSet<QString> seen;
    for (const BrowserLocation& location : context.locations) {
        if (location.family != BrowserFamily::Mozilla || location.cacheFolder.isEmpty())
            continue;
        // Identity, not path text, removes duplicates: when two locations reach the same cache
        // folder, only the first is kept, along with its cacheItems.
        const QString id = BrowserLocations::identity(location.cacheFolder);
        if (!seen.contains(id)) {
            seen.insert(id);
            cacheFolders.append({location.cacheFolder, location.cacheItems});
        }
    }
    // The names in use are grouped by cache folder identity. A profile "abc" in use under location
    // B therefore protects the folder "abc" when the same cache folder is walked from location A.
    for (const BrowserProfile& profile : context.profilesInUse) {
        const QString cacheFolder = context.locations.at(profile.location).cacheFolder;
        if (!cacheFolder.isEmpty())
            namesInUse[BrowserLocations::identity(cacheFolder)].insert(QFile::encodeName(profile.key));
    }
    for (const auto& [cacheFolder, items] : std::as_const(cacheFolders)) {
        const QSet<QByteArray> skipped = namesInUse.value(BrowserLocations::identity(cacheFolder));
        const FileDescriptor profiles = DirectoryListing::openFolder(QFile::encodeName(cacheFolder));
        if (!profiles.isOpen())
            continue;
        const auto entries = DirectoryListing::list(profiles.get());
        // A folder that cannot be listed is treated as empty.
        for (const DirectoryEntry& entry : entries.value_or(QList<DirectoryEntry>())) {
            if (entry.type != DirectoryEntry::Type::Directory || skipped.contains(entry.name))
                continue;
            // A starting Firefox maps its startup cache: never overwritten while the browser is back.
            const ProfileLease lease(context, profileFolderOfCache(context, cacheFolder, entry.name));
            if (!lease.isGranted())
                continue;
            // The profile's cache folder is opened relative to the listed folder's descriptor, so
            // the removals happen inside the folder that was listed.
            const FileDescriptor profile = DirectoryListing::openFolderAt(profiles.get(), entry.name);
            if (!profile.isOpen())
                continue;
            for (const QByteArray& cache : items)
                context.removal.removeAt(profile.get(), cache);
        }
    }
}

void WorkerAppDelegate::clearChromeCache(const PassContext& context)
{
    const SecureRemoval& removal = context.removal;
    for (const BrowserProfile& profile : context.profiles) {
        if (profile.family != BrowserFamily::Chrome)
            continue;
        const ProfileLease lease(context, profile.folder);
        if (!lease.isGranted())
            continue;
        const QString cacheFolder = context.locations.at(profile.location).cacheFolder;
        // The GPU cache is removed only for browsers whose table has a ProfileGpuCache entry.
        const QString gpuCache = BrowserFolders::entry(profile.browser, BrowserFolder::ProfileGpuCache);
        if (!gpuCache.isEmpty())
            removal.remove(BrowserFolders::appending(profile.folder, gpuCache));
        const QString applicationCache =
            BrowserFolders::appending(profile.folder, relative(BrowserFolder::ApplicationCache));
        removal.remove(BrowserFolders::appending(profile.folder, relative(BrowserFolder::PepperFlashCache)));
        // A location that keeps caches per profile has them in cacheFolder/<profile key>, which is
        // removed whole.
        if (!cacheFolder.isEmpty())
            removal.remove(BrowserFolders::appending(cacheFolder, profile.key));
        removal.remove(applicationCache);
        removal.remove(BrowserFolders::appending(applicationCache, relative(BrowserFolder::GpuCache)));
    }
}

namespace CacheStep {

StepReport run(const PassContext& context)
{
    // The same context, whose rule also measures what it removes.
    PassContext caches = context;
    // Only the copy's removal counts bytes; the caller's context keeps its own rule.
    caches.removal = context.removal.countingBytes();
    WorkerAppDelegate::removeBrowserCache(caches);
    return {};
}

} // namespace CacheStep
