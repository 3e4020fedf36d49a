/*
 * Removes the local storage of origins the keep list does not keep, from either of two stores: a
 * LevelDB folder and an SQLite file. For LevelDB, `select` reads every key once and gathers the
 * storage keys whose origin goes. `cleanLevelDb` turns each of them into one data prefix and two
 * META keys, which `LevelDbEdit::run` deletes. For SQLite, the rows of `maps` that go are deleted
 * with their `map_entries` in one transaction. Both paths put the hosts of every storage key they
 * read on the named hosts, tally the removed origins as storage, and return how many distinct
 * origins went.
 */
#include "ChromeLocalStorage.h"

#include "platform/DirectoryListing.h"
#include "worker/LevelDbEdit.h"
#include "worker/SiteOrigin.h"
#include "worker/Sqlite.h"

#include <QFile>
#include <QSet>

#include <leveldb/db.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view versionKey = "VERSION";
constexpr std::string_view supportedVersion = "1";
constexpr std::string_view metaPrefix = "META:";
constexpr std::string_view metaAccessPrefix = "METAACCESS:";
constexpr std::string_view dataPrefix = "_";

// The storage key of a local-storage entry; nullopt for "VERSION" and any other key.
std::optional<std::string_view> storageKeyOf(std::string_view key)
{
    if (key.starts_with(metaAccessPrefix))
        return key.substr(metaAccessPrefix.size());
    if (key.starts_with(metaPrefix))
        return key.substr(metaPrefix.size());
    if (key.starts_with(dataPrefix)) {
        // A data key is "_" + storage key + NUL + the page's own key; a "_" key without a NUL is
        // not read as data and is skipped.
        const size_t end = key.find('\0');
        if (end == std::string_view::npos)
            return std::nullopt;
        return key.substr(dataPrefix.size(), end - dataPrefix.size());
    }
    return std::nullopt;
}

struct Selection
{
    // Storage keys judged removed; the set holds each key once however many entries it has.
    std::set<std::string> storageKeys; // sorted, as the entries of each key are
    // Distinct own origins of the removed keys; this is what is counted and tallied.
    QSet<QString> origins;
};

// Reads every key once; nullopt when the database is of another version or does not read cleanly.
// The hosts of every storage key go to `named`.
std::optional<Selection> select(leveldb::DB& db, const KeepList& keep, NamedHosts& named)
{
    Selection selection;
    leveldb::ReadOptions options;
    options.fill_cache = false;
    options.verify_checksums = true;
    std::unique_ptr<leveldb::Iterator> it(db.NewIterator(options));
    // The storage key judged last, with its verdict, so a run of entries under one key is judged
    // only once.
    std::string lastKey;
    bool lastRemoved = false;
    for (it->SeekToFirst(); it->Valid(); it->Next()) {
        const std::string_view key = LevelDbEdit::view(it->key());
        // A version other than "1" voids the whole selection, so nothing in that database is
        // deleted.
        if (key == versionKey) {
            if (LevelDbEdit::view(it->value()) != supportedVersion)
                return std::nullopt;
            continue;
        }
        const auto storageKey = storageKeyOf(key);
        if (!storageKey)
            continue;
        // The entries of one storage key lie together: judge each key once.
        if (*storageKey != lastKey) {
            lastKey = std::string(*storageKey);
            const auto text = LevelDbEdit::utf8Text(*storageKey);
            if (text)
                named.addOrigin(*text);
            // A storage key that is not valid UTF-8 is never removed.
            lastRemoved = text && SiteOrigin::isRemoved(*text, keep);
            if (lastRemoved) {
                selection.storageKeys.insert(lastKey);
                selection.origins.insert(SiteOrigin::ownOrigin(*text));
            }
        }
    }
    // An iteration error also voids the selection, so a database that does not read cleanly is
    // left as it is.
    if (!it->status().ok())
        return std::nullopt;
    return selection;
}

} // namespace

qint64 ChromeLocalStorage::cleanLevelDb(const QString& folder, const KeepList& keep,
                                        const SecureRemoval& removal)
{
    if (keep.keepsAll())
        return 0;
    QSet<QString> origins;
    const bool deleted = LevelDbEdit::run(folder, std::string(versionKey), removal, [&](leveldb::DB& db) {
        std::optional<LevelDbEdit::Deletions> deletions;
        if (const auto selection = select(db, keep, removal.namedHosts())) {
            deletions.emplace();
            for (const std::string& storageKey : selection->storageKeys) {
                deletions->prefixes.push_back(std::string(dataPrefix) + storageKey + '\0');
                deletions->keys.push_back(std::string(metaPrefix) + storageKey);
                deletions->keys.push_back(std::string(metaAccessPrefix) + storageKey);
            }
            origins = selection->origins;
        }
        return deletions;
    });
    // Origins count only when `run` reports the deletions done.
    if (!deleted)
        return 0;
    removal.sites().addOrigins(origins, SiteTally::Kind::Storage);
    // Counts origins, not storage keys: two keys of one origin count once.
    return origins.size();
}

qint64 ChromeLocalStorage::cleanSqlite(const QString& path, const KeepList& keep,
                                       const SecureRemoval& removal)
{
    // Only a regular file is opened; a folder, a link or a missing path gives 0.
    if (keep.keepsAll() || DirectoryListing::typeOf(QFile::encodeName(path)) != DirectoryEntry::Type::File)
        return 0;
    Sqlite database;
    if (!database.open(path, removal.databaseDeletion()))
        return 0;
    const auto rows = database.executeQuery(QStringLiteral("SELECT row_id, storage_key FROM maps;"));
    // A failed query, for example on a file without a `maps` table, removes nothing.
    if (!rows)
        return 0;
    QList<QVariantList> selected;
    QSet<QString> origins;
    for (const Sqlite::Row& row : *rows) {
        // The key is read as bytes and is used only if it decodes as UTF-8.
        const QByteArray storageKey = row.value(QStringLiteral("storage_key")).toByteArray();
        const auto text =
            LevelDbEdit::utf8Text(std::string_view(storageKey.constData(), size_t(storageKey.size())));
        if (text)
            removal.namedHosts().addOrigin(*text);
        if (text && SiteOrigin::isRemoved(*text, keep)) {
            // Each selected row becomes a one-value parameter list, bound to the "?" of both
            // statements below.
            selected.append(QVariantList{row.value(QStringLiteral("row_id"))});
            origins.insert(SiteOrigin::ownOrigin(*text));
        }
    }
    // With nothing selected, no transaction is opened.
    if (selected.isEmpty())
        return 0;
    // An edit that rolled back removed nothing: its sites stay, and it counts as failed.
    if (!database.deleteInTransaction(
            {{QStringLiteral("DELETE FROM map_entries WHERE map_id = ?;"), selected},
             {QStringLiteral("DELETE FROM maps WHERE row_id = ?;"), selected}})) {
        removal.countFailed();
        return 0;
    }
    removal.sites().addOrigins(origins, SiteTally::Kind::Storage);
    return origins.size();
}
