/*
 * Removes, from one Chromium-family profile, the per-site stores of sites the keep list does not
 * keep, and returns the sum of what each store's pass reports. The IndexedDB, Cache Storage and
 * bucket passes each work through one open folder descriptor. Each reads which origin owns an
 * entry, records every origin it reads in the removal's named hosts, passes over a store whose
 * LOCK is held, and tallies the origins removed in the removal's sites. The named hosts are what
 * the transport security pass reads later, so these passes must run before it.
 */
#include "ChromeSiteData.h"

#include "platform/DirectoryListing.h"
#include "platform/FileLock.h"
#include "platform/SmallFile.h"
#include "worker/BrowserFolders.h"
#include "worker/ChromeFileSystem.h"
#include "worker/ChromeLocalStorage.h"
#include "worker/ChromeSessionStorage.h"
#include "worker/ProtoWire.h"
#include "worker/SiteOrigin.h"
#include "worker/Sqlite.h"

#include <QFile>
#include <QMap>
#include <QSet>

namespace {

constexpr QLatin1StringView leveldbSuffix(".indexeddb.leveldb");
constexpr QLatin1StringView blobSuffix(".indexeddb.blob");
// At most 1 << 20 = 1,048,576 bytes of a cache's index.txt are read to learn its origin.
constexpr qint64 cacheIndexLimit = 1 << 20;

} // namespace

qint64 ChromeSiteData::clean(const QString& profileFolder, const KeepList& keep, const SecureRemoval& removal)
{
    // A keep list that keeps everything leaves nothing to remove, so no folder is even opened.
    if (keep.keepsAll())
        return 0;
    const auto inProfile = [&](BrowserFolder folder) {
        return BrowserFolders::inFolder(profileFolder, BrowserFamily::Chrome, folder);
    };
    const QString localStorage = inProfile(BrowserFolder::LocalStorageLevelDb);
    // A held LOCK on the local storage LevelDB stands for the whole profile: every store is left
    // alone then, and 0 is returned.
    if (FileLock::state(BrowserFolders::appending(localStorage, QStringLiteral("LOCK"))) != LockState::Free)
        return 0;
    return ChromeLocalStorage::cleanLevelDb(localStorage, keep, removal) +
           ChromeLocalStorage::cleanSqlite(inProfile(BrowserFolder::SqliteLocalStorage), keep, removal) +
           ChromeSessionStorage::clean(inProfile(BrowserFolder::SessionStorage), keep, removal) +
           cleanIndexedDb(inProfile(BrowserFolder::IndexedDb), keep, removal) +
           cleanCacheStorage(inProfile(BrowserFolder::CacheStorage), keep, removal) +
           ChromeFileSystem::clean(inProfile(BrowserFolder::FileSystem), keep, removal) +
           cleanBuckets(inProfile(BrowserFolder::StorageBuckets), keep, removal);
}

qint64 ChromeSiteData::cleanIndexedDb(const QString& folder, const KeepList& keep,
                                      const SecureRemoval& removal)
{
    const FileDescriptor folderFd = DirectoryListing::openFolder(QFile::encodeName(folder));
    if (!folderFd.isOpen())
        return 0;
    // Identifier -> its folders (the database and, if any, its blobs).
    QMap<QString, QList<QByteArray>> folders;
    // Grouping by identifier lets a site's database and blob folders go together: for
    // "https_a.com_0.indexeddb.leveldb" and "https_a.com_0.indexeddb.blob" the key is
    // "https_a.com_0", with both raw names listed under it.
    for (const DirectoryEntry& entry :
         DirectoryListing::list(folderFd.get()).value_or(QList<DirectoryEntry>())) {
        if (entry.type != DirectoryEntry::Type::Directory)
            continue; // a link is never followed, nor taken for a store
        const QString name = entry.displayName();
        for (const QLatin1StringView suffix : {leveldbSuffix, blobSuffix}) {
            if (name.endsWith(suffix))
                folders[name.chopped(suffix.size())].append(entry.name);
        }
    }
    qint64 removed = 0;
    for (auto it = folders.cbegin(); it != folders.cend(); ++it) {
        const auto origin = originOfIdentifier(it.key());
        // Every parsed origin is recorded whether kept or not, so that a later pass learns each
        // host the profile names.
        if (origin)
            removal.namedHosts().addOrigin(*origin);
        if (!origin || !SiteOrigin::isRemoved(*origin, keep))
            continue;
        // The lock checked is that of the LevelDB folder, even when only a blob folder exists; a
        // held lock leaves both folders in place.
        const QByteArray lock = DirectoryListing::appending(
            DirectoryListing::appending(QFile::encodeName(folder),
                                        QFile::encodeName(it.key() + leveldbSuffix)),
            "LOCK");
        if (FileLock::state(QFile::decodeName(lock)) != LockState::Free)
            continue;
        // The site's store went when each of its folders did.
        bool gone = true;
        for (const QByteArray& name : it.value())
            gone = isSettled(removal.removeAt(folderFd.get(), name)) && gone;
        if (!gone)
            continue;
        // A site counts once per identifier, and only when all of its folders settled.
        removal.sites().addOrigin(*origin, SiteTally::Kind::Database);
        ++removed;
    }
    return removed;
}

qint64 ChromeSiteData::cleanCacheStorage(const QString& folder, const KeepList& keep,
                                         const SecureRemoval& removal)
{
    const FileDescriptor folderFd = DirectoryListing::openFolder(QFile::encodeName(folder));
    if (!folderFd.isOpen())
        return 0;
    QSet<QString> origins;
    for (const DirectoryEntry& entry :
         DirectoryListing::list(folderFd.get()).value_or(QList<DirectoryEntry>())) {
        if (entry.type != DirectoryEntry::Type::Directory)
            continue;
        // The cache's descriptor lives in this block, so it is closed before its folder is
        // removed.
        std::optional<QString> origin;
        {
            const FileDescriptor cache = DirectoryListing::openFolderAt(folderFd.get(), entry.name);
            if (!cache.isOpen())
                continue;
            // An index that does not read or yields no origin leaves origin empty, and that cache
            // is kept.
            if (const auto index = SmallFile::readAt(cache.get(), "index.txt", cacheIndexLimit))
                origin = originOfCacheIndex(*index);
        }
        if (origin)
            removal.namedHosts().addOrigin(*origin);
        if (!origin || !SiteOrigin::isRemoved(*origin, keep))
            continue;
        // The set counts each origin once, however many of its caches went.
        if (isSettled(removal.removeAt(folderFd.get(), entry.name)))
            origins.insert(SiteOrigin::ownOrigin(*origin));
    }
    removal.sites().addOrigins(origins, SiteTally::Kind::Database);
    return origins.size();
}

qint64 ChromeSiteData::cleanBuckets(const QString& folder, const KeepList& keep, const SecureRemoval& removal)
{
    // Each bucket row's id names a folder beside this QuotaManager database.
    const QString index = BrowserFolders::appending(folder, QStringLiteral("QuotaManager"));
    const FileDescriptor folderFd = DirectoryListing::openFolder(QFile::encodeName(folder));
    Sqlite database;
    // A folder that does not open, a QuotaManager that is not a regular file, or a database that
    // does not open all give 0.
    if (!folderFd.isOpen() ||
        DirectoryListing::typeOf(QFile::encodeName(index)) != DirectoryEntry::Type::File ||
        !database.open(index, removal.databaseDeletion()))
        return 0;
    const auto rows = database.executeQuery(QStringLiteral("SELECT id, storage_key FROM buckets;"));
    QList<QVariantList> selected;
    QSet<QString> origins;
    for (const Sqlite::Row& row : rows.value_or(Sqlite::Rows())) {
        const QString storageKey = row.value(QStringLiteral("storage_key")).toString();
        const QByteArray id = row.value(QStringLiteral("id")).toString().toLatin1();
        removal.namedHosts().addOrigin(storageKey);
        // A kept storage key, or an id that is not a plain name, leaves both the row and any
        // folder alone.
        if (!SiteOrigin::isRemoved(storageKey, keep) || !DirectoryListing::isPlainName(id))
            continue;
        // When nothing is at the id, typeAt gives no value: the row is still deleted, but no
        // origin is counted, since no store went.
        const auto type = DirectoryListing::typeAt(folderFd.get(), id);
        if (type == DirectoryEntry::Type::Directory) {
            const QByteArray lock =
                DirectoryListing::appending(DirectoryListing::appending(QFile::encodeName(folder), id),
                                            "IndexedDB/indexeddb.leveldb/LOCK");
            if (FileLock::state(QFile::decodeName(lock)) != LockState::Free)
                continue;
            // A bucket whose folder stays keeps its row, for the next pass to find.
            if (!isSettled(removal.removeAt(folderFd.get(), id)))
                continue;
            origins.insert(SiteOrigin::ownOrigin(storageKey));
        } else if (type) {
            continue; // a link or a file in place of the bucket's folder: left alone, and its row too
        }
        // The row's own id value is bound to the delete, not the Latin-1 bytes used as the folder
        // name.
        selected.append(QVariantList{row.value(QStringLiteral("id"))});
    }
    removal.sites().addOrigins(origins, SiteTally::Kind::Database);
    if (selected.isEmpty())
        return origins.size();
    // A failed delete is counted as a failure, but the folders already removed still count in the
    // result.
    if (!database.deleteInTransaction({{QStringLiteral("DELETE FROM buckets WHERE id = ?;"), selected}}))
        removal.countFailed();
    return origins.size();
}

std::optional<QString> ChromeSiteData::originOfIdentifier(QStringView identifier)
{
    const qsizetype first = identifier.indexOf(QLatin1Char('_'));
    const qsizetype last = identifier.lastIndexOf(QLatin1Char('_'));
    if (first <= 0 || last <= first + 1 || last == identifier.size() - 1)
        return std::nullopt;
    return identifier.left(first).toString() + QLatin1String("://") +
           identifier.mid(first + 1, last - first - 1).toString() + QLatin1Char(':') +
           identifier.mid(last + 1).toString();
}

std::optional<QString> ChromeSiteData::originOfCacheIndex(const QByteArray& index)
{
    // CacheStorageIndex: field 2 is the origin, field 3 the storage key (newer indexes).
    constexpr quint64 originField = 2;
    constexpr quint64 storageKeyField = 3;
    const auto fields = ProtoWire::fields(index);
    if (!fields)
        return std::nullopt;
    std::optional<QString> origin;
    std::optional<QString> storageKey;
    for (const ProtoWire::Field& field : *fields) {
        // Only length-delimited fields (wire type 2) carry text; a later field with the same
        // number replaces an earlier one.
        if (field.wireType != 2)
            continue;
        if (field.number == originField)
            origin = QString::fromUtf8(field.bytes);
        else if (field.number == storageKeyField)
            storageKey = QString::fromUtf8(field.bytes);
    }
    // The origin wins over the storage key when both are present.
    return origin ? origin : storageKey;
}
