/*
 * Removes the per-origin storage Firefox holds for sites not kept. That covers the quota-managed
 * folders of the "default", "temporary" and "private" repositories, their rows in the quota
 * database, and the rows of the archived local-storage database. cleanRepository finds each
 * folder's origin in its ".metadata-v2" file through originOfMetadata, and removes the folder.
 * Only after that removal has settled does it delete the matching row in the quota database.
 * Archive keys become origins through originOfArchiveKey. Only the repositories' counts are
 * returned; the archive adds nothing to the total.
 */
#include "FirefoxSiteStorage.h"

#include "platform/DirectoryListing.h"
#include "platform/FileLock.h"
#include "platform/SmallFile.h"
#include "worker/BrowserFolders.h"
#include "worker/SiteOrigin.h"
#include "worker/Sqlite.h"

#include <QFile>
#include <QSet>
#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>

namespace {

constexpr qint64 metadataLimit = 64 * 1024;
// Last access time (int64), persisted (bool), two reserved int32 fields.
constexpr qsizetype metadataHeader = 8 + 1 + 4 + 4;

// A string as Firefox's binary streams write it: a big-endian 32-bit length, then the bytes.
std::optional<QByteArray> readString(const QByteArray& bytes, qsizetype* at)
{
    if (bytes.size() - *at < 4)
        return std::nullopt;
    // The length is compared as an unsigned 64-bit value, so a huge length cannot wrap. A length
    // of 10 with 6 bytes left gives nullopt.
    const quint32 length = qFromBigEndian<quint32>(bytes.constData() + *at);
    *at += 4;
    if (length > quint64(bytes.size() - *at))
        return std::nullopt;
    const QByteArray text = bytes.mid(*at, qsizetype(length));
    *at += qsizetype(length);
    return text;
}

bool isSqliteFile(const QString& path)
{
    // Only an entry that lists as a plain file is opened as a database.
    return DirectoryListing::typeOf(QFile::encodeName(path)) == DirectoryEntry::Type::File;
}

// Runs `statement` once for each of `values`, bound first, with `shared` bound after it; in one
// transaction.
void deleteRows(const QString& path, const QString& statement, const QStringList& values,
                const SecureRemoval& removal, const QVariantList& shared = {})
{
    Sqlite database;
    // With no values, the database is never opened.
    if (values.isEmpty() || !isSqliteFile(path) || !database.open(path, removal.databaseDeletion()))
        return;
    QList<QVariantList> arguments;
    for (const QString& value : values)
        arguments.append(QVariantList{value} + shared);
    if (!database.deleteInTransaction({{statement, arguments}}))
        removal.countFailed();
}

// The archived local storage of sites not kept.
void cleanArchive(const QString& path, const KeepList& keep, const SecureRemoval& removal)
{
    QStringList selected;
    {
        // The database is opened for reading in an inner scope, so it is closed before deleteRows
        // opens the same file for deletion.
        Sqlite database;
        if (!isSqliteFile(path) || !database.open(path, removal.databaseReading()))
            return;
        const auto rows =
            database.executeQuery(QStringLiteral("SELECT DISTINCT originKey FROM webappsstore2;"));
        // A failed query reads as no rows, so nothing is deleted.
        for (const Sqlite::Row& row : rows.value_or(Sqlite::Rows())) {
            const QString originKey = row.value(QStringLiteral("originKey")).toString();
            const auto origin = FirefoxSiteStorage::originOfArchiveKey(originKey);
            if (origin && SiteOrigin::isRemoved(*origin, keep))
                selected.append(originKey);
        }
    }
    deleteRows(path, QStringLiteral("DELETE FROM webappsstore2 WHERE originKey = ?;"), selected, removal);
}

} // namespace

qint64 FirefoxSiteStorage::clean(const QString& profileFolder, const KeepList& keep,
                                 const SecureRemoval& removal)
{
    if (keep.keepsAll() || FileLock::state(BrowserFolders::appending(
                               profileFolder, QStringLiteral(".parentlock"))) != LockState::Free)
        return 0;
    // The sites' own stores: best-effort ("default"), the older temporary kind, and private
    // browsing's (which Firefox empties itself, unless it was stopped before it could).
    qint64 removed = 0;
    for (const char* repository : {"default", "temporary", "private"})
        removed += cleanRepository(profileFolder, QString::fromLatin1(repository), keep, removal);
    cleanArchive(
        BrowserFolders::inFolder(profileFolder, BrowserFamily::Mozilla, BrowserFolder::LocalStorageArchive),
        keep, removal);
    return removed;
}

qint64 FirefoxSiteStorage::cleanRepository(const QString& profileFolder, const QString& repository,
                                           const KeepList& keep, const SecureRemoval& removal)
{
    const FileDescriptor storage = DirectoryListing::openFolder(QFile::encodeName(BrowserFolders::appending(
        BrowserFolders::inFolder(profileFolder, BrowserFamily::Mozilla, BrowserFolder::QuotaStorage),
        repository)));
    if (!storage.isOpen())
        return 0;
    QSet<QString> origins;
    QStringList gone; // as Firefox records them, attributes included
    for (const DirectoryEntry& entry :
         DirectoryListing::list(storage.get()).value_or(QList<DirectoryEntry>())) {
        if (entry.type != DirectoryEntry::Type::Directory)
            continue; // a link is never followed, nor taken for a store
        std::optional<QString> origin;
        {
            const FileDescriptor folder = DirectoryListing::openFolderAt(storage.get(), entry.name);
            if (!folder.isOpen())
                continue;
            // The folder's descriptor is closed at the end of this scope, before the entry is
            // removed.
            if (const auto metadata = SmallFile::readAt(folder.get(), ".metadata-v2", metadataLimit))
                origin = originOfMetadata(*metadata);
        }
        if (!origin || !SiteOrigin::isRemoved(*origin, keep))
            continue;
        // When the removal does not settle, the folder's row in the quota database is kept, so the
        // row and the folder still match.
        if (!isSettled(removal.removeAt(storage.get(), entry.name)))
            continue;
        gone.append(*origin);
        // The count is kept as a set of ownOrigin values, so folders whose origins share the same
        // ownOrigin count once. The rows, by contrast, are deleted by the full origin.
        origins.insert(SiteOrigin::ownOrigin(*origin));
    }
    deleteRows(BrowserFolders::inFolder(profileFolder, BrowserFamily::Mozilla, BrowserFolder::QuotaDatabase),
               QStringLiteral("DELETE FROM origin WHERE origin = ? AND repository_id = "
                              "(SELECT id FROM repository WHERE name = ?);"),
               gone, removal, {repository});
    removal.sites().addOrigins(origins, SiteTally::Kind::Database);
    return origins.size();
}

std::optional<QString> FirefoxSiteStorage::originOfMetadata(const QByteArray& metadata)
{
    qsizetype at = metadataHeader;
    if (metadata.size() < at)
        return std::nullopt;
    std::optional<QByteArray> origin;
    // Three length-prefixed strings follow the 17-byte header, and only the last one, the origin,
    // is kept.
    for (int field = 0; field < 3; ++field) { // suffix, group, origin
        origin = readString(metadata, &at);
        if (!origin)
            return std::nullopt;
    }
    // With strict UTF-8 decoding, invalid bytes give nullopt instead of replacement characters.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(*origin);
    if (decoder.hasError() || text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<QString> FirefoxSiteStorage::originOfArchiveKey(const QString& originKey)
{
    const qsizetype end = originKey.indexOf(QLatin1String(".:"));
    // There is no ".:" (-1), or the host is empty (0).
    if (end <= 0)
        return std::nullopt;
    QString host = originKey.left(end);
    std::reverse(host.begin(), host.end());
    const QStringList rest = originKey.mid(end + 2).split(QLatin1Char(':'));
    if (rest.size() != 2 || rest.first().isEmpty())
        return std::nullopt;
    // A host holding ':' (IPv6) is bracketed, as it is in a URL.
    if (host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    return rest.first() + QLatin1String("://") + host +
           (rest.last().isEmpty() ? QString() : QLatin1Char(':') + rest.last());
}
