#include "ChromeServiceWorkers.h"

#include "platform/DirectoryListing.h"
#include "worker/BrowserFolders.h"
#include "worker/LevelDbEdit.h"
#include "worker/ProtoWire.h"
#include "worker/SimpleCacheEntries.h"
#include "worker/SiteOrigin.h"

#include <QFile>
#include <QSet>

#include <leveldb/db.h>

#include <charconv>
#include <limits>
#include <memory>

namespace {

constexpr std::string_view versionKey = "INITDATA_DB_VERSION";
constexpr std::string_view registrationPrefix = "REG:";
constexpr std::string_view resourcePrefix = "RES:";
constexpr std::string_view uncommittedPrefix = "URES:";
constexpr std::string_view purgeablePrefix = "PRES:";
constexpr std::string_view userDataPrefix = "REG_USER_DATA:";
constexpr std::string_view hasUserDataPrefix = "REG_HAS_USER_DATA:";
constexpr std::string_view registrationOriginPrefix = "REGID_TO_ORIGIN:";
constexpr std::string_view uniqueOriginPrefix = "INITDATA_UNIQUE_ORIGIN:";
constexpr char separator = '\0';
// ServiceWorkerRegistrationData: registration_id = 1, version_id = 4.
constexpr quint64 registrationIdField = 1;
constexpr quint64 versionIdField = 4;

// A non-negative decimal number, as the browser writes ids; nullopt for anything else.
std::optional<qint64> idOf(std::string_view text)
{
    qint64 id = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), id);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size() || id < 0)
        return std::nullopt;
    return id;
}

std::string keyWithId(std::string_view prefix, qint64 id, std::string_view suffix = {})
{
    return std::string(prefix) + std::to_string(id) + std::string(suffix);
}

// One edit of the database: a read of every entry that checks it reads as the browser writes it, then
// a second read that deletes the registrations of storage keys not kept as it meets them, each with
// what it leads to, in batches of whole registrations. Only what one registration leads to is held at
// a time, so memory stays flat however many registrations go.
class Edit
{
public:
    // The hosts of every registration's storage key go to `named`, the origins removed to `tally`.
    Edit(leveldb::DB& db, const KeepList& keep, NamedHosts& named, SiteTally& tally)
        : m_db(db), m_keep(keep), m_named(named), m_tally(tally)
    {
        m_options.fill_cache = false;
        m_options.verify_checksums = true;
    }

    // False when an entry does not read as the browser writes it: the database is then left alone.
    bool validate()
    {
        std::string version;
        if (!m_db.Get(m_options, std::string(versionKey), &version).ok() ||
            (version != "1" && version != "2"))
            return false;
        const auto twoIds = [](std::string_view rest) {
            const size_t split = rest.find(separator);
            return split != std::string_view::npos && idOf(rest.substr(0, split)) &&
                   idOf(rest.substr(split + 1));
        };
        const auto oneId = [](std::string_view rest) { return idOf(rest).has_value(); };
        return forEach(registrationPrefix,
                       [&](std::string_view key, std::string_view, std::string_view value) {
                           const auto registration = ChromeServiceWorkers::registrationOf(key, value);
                           if (registration)
                               m_named.addOrigin(registration->storageKey);
                           return registration.has_value();
                       }) &&
               forEachRest(resourcePrefix, twoIds) && forEachRest(uncommittedPrefix, oneId) &&
               forEachRest(purgeablePrefix, oneId) &&
               // "REG_USER_DATA:<registration>\0<name>" and "REG_HAS_USER_DATA:<name>\0<registration>".
               forEachRest(userDataPrefix,
                           [](std::string_view rest) {
                               const size_t split = rest.find(separator);
                               return split != std::string_view::npos && idOf(rest.substr(0, split));
                           }) &&
               forEachRest(hasUserDataPrefix,
                           [](std::string_view rest) { return hasUserDataId(rest).has_value(); }) &&
               forEachRest(registrationOriginPrefix, oneId);
    }

    // Deletes the registrations of storage keys not kept, each with its resources, user data and id
    // entry before it (so that one cut short leaves the registration, which leads the next edit to the
    // rest), then the origins' entries. False when a read or a write failed.
    bool remove(LevelDbEdit::Batches& batches)
    {
        // One more reader for what a registration leads to; it sees the database as it was.
        m_seek.reset(m_db.NewIterator(m_options));
        const bool registrations =
            forEach(registrationPrefix, [&](std::string_view key, std::string_view, std::string_view value) {
                const auto registration = ChromeServiceWorkers::registrationOf(key, value);
                if (!registration || !SiteOrigin::isRemoved(registration->storageKey, m_keep))
                    return bool(registration);
                if (!removeRegistration(*registration, batches))
                    return false;
                batches.remove(key);
                m_lastOrigin = SiteOrigin::ownOrigin(registration->storageKey);
                m_unwrittenOrigins.insert(m_lastOrigin);
                if (!batches.mayEnd())
                    return false;
                if (!batches.holdsUnwritten())
                    countWritten();
                return true;
            });
        m_seek.reset();
        if (!registrations || !batches.finish())
            return false;
        countWritten();
        // The origin's entry goes once its registrations have; so does one that an edit cut short left
        // without any, and a user-data mark whose registration and data are both gone.
        return forEach(uniqueOriginPrefix,
                       [&](std::string_view key, std::string_view rest, std::string_view) {
                           const auto storageKey = LevelDbEdit::utf8Text(rest);
                           if (storageKey && SiteOrigin::isRemoved(*storageKey, m_keep))
                               batches.remove(key);
                           return batches.mayEnd();
                       }) &&
               forEach(hasUserDataPrefix,
                       [&](std::string_view key, std::string_view rest, std::string_view) {
                           const auto id = hasUserDataId(rest);
                           const std::string_view name = rest.substr(0, rest.rfind(separator));
                           if (id && !exists(keyWithId(registrationOriginPrefix, *id)) &&
                               !exists(keyWithId(userDataPrefix, *id,
                                                 std::string(1, separator) + std::string(name))))
                               batches.remove(key);
                           return batches.mayEnd();
                       }) &&
               batches.finish();
    }

    // The resources the entries left name: their scripts stay.
    bool readNamedResources(QSet<qint64>* named)
    {
        return forEachRest(resourcePrefix,
                           [&](std::string_view rest) {
                               const size_t split = rest.find(separator);
                               const auto resource = split == std::string_view::npos
                                                         ? std::nullopt
                                                         : idOf(rest.substr(split + 1));
                               if (resource)
                                   named->insert(*resource);
                               return resource.has_value();
                           }) &&
               forEachRest(uncommittedPrefix, [&](std::string_view rest) { return insertId(rest, named); }) &&
               forEachRest(purgeablePrefix, [&](std::string_view rest) { return insertId(rest, named); });
    }

    // The number of origins whose registrations were written away (each also on the pass's tally).
    [[nodiscard]] qint64 removedOrigins() const { return m_removedOrigins; }

private:
    // The origins of the batch just written go to the tally. The registrations come sorted by storage
    // key, which begins with the origin: an origin's registrations are next to each other, and only the
    // last origin of a batch may go on into the next.
    void countWritten()
    {
        for (const QString& origin : std::as_const(m_unwrittenOrigins)) {
            if (origin != m_lastCounted) {
                m_tally.addOrigin(origin, SiteTally::Kind::Database);
                ++m_removedOrigins;
            }
        }
        m_unwrittenOrigins.clear();
        m_lastCounted = m_lastOrigin;
    }

    static std::optional<qint64> hasUserDataId(std::string_view rest)
    {
        const size_t split = rest.rfind(separator);
        return split == std::string_view::npos ? std::nullopt : idOf(rest.substr(split + 1));
    }

    static bool insertId(std::string_view rest, QSet<qint64>* ids)
    {
        const auto id = idOf(rest);
        if (id)
            ids->insert(*id);
        return id.has_value();
    }

    // Calls `visit` with every key under `prefix`, the rest of it and its value; false when `visit` or
    // the iteration fails.
    template <typename Visit> bool forEach(std::string_view prefix, Visit visit)
    {
        std::unique_ptr<leveldb::Iterator> it(m_db.NewIterator(m_options));
        const std::string start(prefix);
        for (it->Seek(start); it->Valid() && it->key().starts_with(start); it->Next()) {
            const std::string_view key = LevelDbEdit::view(it->key());
            if (!visit(key, key.substr(prefix.size()), LevelDbEdit::view(it->value())))
                return false;
        }
        return it->status().ok();
    }

    template <typename Check> bool forEachRest(std::string_view prefix, Check check)
    {
        return forEach(
            prefix, [&](std::string_view, std::string_view rest, std::string_view) { return check(rest); });
    }

    bool exists(const std::string& key)
    {
        std::string value;
        return !m_db.Get(m_options, key, &value).IsNotFound();
    }

    // Calls `visit` with the rest of every key under `prefix` as the database was when the edit began.
    template <typename Visit> bool forEachUnder(const std::string& prefix, Visit visit)
    {
        for (m_seek->Seek(prefix); m_seek->Valid() && m_seek->key().starts_with(prefix); m_seek->Next()) {
            const std::string_view key = LevelDbEdit::view(m_seek->key());
            if (!visit(key, key.substr(prefix.size())))
                return false;
        }
        return m_seek->status().ok();
    }

    // All that the registration leads to, but the registration itself.
    bool removeRegistration(const ChromeServiceWorkers::Registration& registration,
                            LevelDbEdit::Batches& batches)
    {
        const std::string under(1, separator);
        return forEachUnder(keyWithId(resourcePrefix, registration.versionId, under),
                            [&](std::string_view key, std::string_view rest) {
                                const auto resource = idOf(rest);
                                if (!resource)
                                    return false;
                                batches.remove(key);
                                batches.remove(keyWithId(uncommittedPrefix, *resource));
                                batches.remove(keyWithId(purgeablePrefix, *resource));
                                return true;
                            }) &&
               forEachUnder(keyWithId(userDataPrefix, registration.id, under),
                            [&](std::string_view key, std::string_view name) {
                                batches.remove(key);
                                batches.remove(std::string(hasUserDataPrefix) + std::string(name) + under +
                                               std::to_string(registration.id));
                                return true;
                            }) &&
               (batches.remove(keyWithId(registrationOriginPrefix, registration.id)), true);
    }

    leveldb::DB& m_db;
    const KeepList& m_keep;
    NamedHosts& m_named;
    leveldb::ReadOptions m_options;
    SiteTally& m_tally;
    std::unique_ptr<leveldb::Iterator> m_seek;
    QSet<QString> m_unwrittenOrigins;
    QString m_lastOrigin;
    QString m_lastCounted;
    qint64 m_removedOrigins = 0;
};

// A script's cache key: its resource id in decimal.
QList<QByteArray> resourceKeys(const QSet<qint64>& resources)
{
    QList<QByteArray> keys;
    for (const qint64 resource : resources)
        keys.append(QByteArray::number(resource));
    return keys;
}

} // namespace

qint64 ChromeServiceWorkers::clean(const QString& profileFolder, const KeepList& keep,
                                   const SecureRemoval& removal)
{
    if (keep.keepsAll())
        return 0;
    const QString database =
        BrowserFolders::inFolder(profileFolder, BrowserFamily::Chrome, BrowserFolder::ServiceWorkerDatabase);
    bool written = false;
    std::optional<QSet<qint64>> namedResources;
    qint64 removedOrigins = 0;
    // What was written away counts, also when a later write failed (the next pass finishes the edit).
    (void)LevelDbEdit::edit(database, std::string(versionKey), removal,
                            [&](leveldb::DB& db, LevelDbEdit::Batches& batches) {
                                Edit edit(db, keep, removal.namedHosts(), removal.sites());
                                if (!edit.validate())
                                    return false;
                                written = edit.remove(batches);
                                removedOrigins = edit.removedOrigins();
                                // What is named is read once the deletions are in: a removal that failed
                                // part-way leaves the scripts alone.
                                if (QSet<qint64> named; written && edit.readNamedResources(&named))
                                    namedResources = std::move(named);
                                return written;
                            });
    // The scripts go once no entry names them, and also when an earlier pass was cut short after the
    // entries had gone; never while an entry that failed to go still names them.
    if (namedResources)
        SimpleCacheEntries::removeUnnamed(BrowserFolders::inFolder(profileFolder, BrowserFamily::Chrome,
                                                                   BrowserFolder::ServiceWorkerScripts),
                                          resourceKeys(*namedResources), removal);
    return removedOrigins;
}

std::optional<ChromeServiceWorkers::Registration> ChromeServiceWorkers::registrationOf(std::string_view key,
                                                                                       std::string_view value)
{
    // "REG:" + storage key + '\0' + registration id.
    if (!key.starts_with(registrationPrefix))
        return std::nullopt;
    const std::string_view rest = key.substr(registrationPrefix.size());
    const size_t split = rest.rfind(separator);
    if (split == std::string_view::npos || split == 0)
        return std::nullopt;
    const auto storageKey = LevelDbEdit::utf8Text(rest.substr(0, split));
    const auto id = idOf(rest.substr(split + 1));
    const QByteArrayView message(value.data(), qsizetype(value.size()));
    const auto storedId = ProtoWire::varintField(message, registrationIdField);
    const auto versionId = ProtoWire::varintField(message, versionIdField);
    if (!storageKey || !id || !storedId || !versionId || *storedId != quint64(*id) ||
        *versionId > quint64(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return Registration{*storageKey, *id, qint64(*versionId)};
}

QByteArray ChromeServiceWorkers::scriptEntryStem(qint64 resourceId)
{
    return SimpleCacheEntries::entryStem(QByteArray::number(resourceId));
}
