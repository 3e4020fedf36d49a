#include "ChromeServiceWorkers.h"

#include "platform/DirectoryListing.h"
#include "worker/BrowserFolders.h"
#include "worker/LevelDbEdit.h"
#include "worker/ProtoWire.h"
#include "worker/SiteOrigin.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSet>
#include <QtEndian>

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

// What one read of the database found: the entries to delete, in the order that leaves the
// registrations (which lead to everything else) for last, and the resources still named.
struct Selection
{
    std::vector<std::string> resources; // RES:, URES:, PRES: of removed versions
    std::vector<std::string> userData;  // REG_USER_DATA:, REG_HAS_USER_DATA:
    std::vector<std::string> origins;   // REGID_TO_ORIGIN:, INITDATA_UNIQUE_ORIGIN:
    std::vector<std::string> registrations;
    QSet<qint64> namedResources;
    QSet<QString> removedOrigins;
};

class Reader
{
public:
    // The hosts of every registration's storage key go to `named`.
    Reader(leveldb::DB& db, const KeepList& keep, NamedHosts& named) : m_db(db), m_keep(keep), m_named(named)
    {
        m_options.fill_cache = false;
        m_options.verify_checksums = true;
    }

    // False when an entry does not read as the browser writes it: the database is then left alone.
    bool read(Selection* selection)
    {
        std::string version;
        if (!m_db.Get(m_options, std::string(versionKey), &version).ok() ||
            (version != "1" && version != "2"))
            return false;
        return readRegistrations(selection) && readResources(selection) && readUserData(selection) &&
               readOrigins(selection);
    }

private:
    // Calls `visit` with the rest of every key under `prefix` and its value; false when `visit` or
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

    bool readRegistrations(Selection* selection)
    {
        return forEach(
            registrationPrefix, [&](std::string_view key, std::string_view, std::string_view value) {
                const auto registration = ChromeServiceWorkers::registrationOf(key, value);
                if (!registration)
                    return false;
                m_named.addOrigin(registration->storageKey);
                if (SiteOrigin::isRemoved(registration->storageKey, m_keep)) {
                    m_removedIds.insert(registration->id);
                    m_removedVersions.insert(registration->versionId);
                    selection->registrations.emplace_back(key);
                    selection->removedOrigins.insert(SiteOrigin::ownOrigin(registration->storageKey));
                } else {
                    m_keptKeys.insert(registration->storageKey);
                }
                return true;
            });
    }

    bool readResources(Selection* selection)
    {
        const bool resources =
            forEach(resourcePrefix, [&](std::string_view key, std::string_view rest, std::string_view) {
                const size_t split = rest.find(separator);
                const auto version = idOf(rest.substr(0, split));
                const auto resource =
                    split == std::string_view::npos ? std::nullopt : idOf(rest.substr(split + 1));
                if (!version || !resource)
                    return false;
                if (m_removedVersions.contains(*version)) {
                    selection->resources.emplace_back(key);
                    m_removedResources.insert(*resource);
                } else {
                    selection->namedResources.insert(*resource);
                }
                return true;
            });
        const auto single = [&](std::string_view key, std::string_view rest, std::string_view) {
            const auto resource = idOf(rest);
            if (!resource)
                return false;
            if (m_removedResources.contains(*resource))
                selection->resources.emplace_back(key);
            else
                selection->namedResources.insert(*resource);
            return true;
        };
        return resources && forEach(uncommittedPrefix, single) && forEach(purgeablePrefix, single);
    }

    bool readUserData(Selection* selection)
    {
        // "REG_USER_DATA:<registration>\0<name>" and "REG_HAS_USER_DATA:<name>\0<registration>".
        const bool values =
            forEach(userDataPrefix, [&](std::string_view key, std::string_view rest, std::string_view) {
                const size_t split = rest.find(separator);
                const auto id = split == std::string_view::npos ? std::nullopt : idOf(rest.substr(0, split));
                if (!id)
                    return false;
                if (m_removedIds.contains(*id))
                    selection->userData.emplace_back(key);
                return true;
            });
        return values &&
               forEach(hasUserDataPrefix, [&](std::string_view key, std::string_view rest, std::string_view) {
                   const size_t split = rest.rfind(separator);
                   const auto id =
                       split == std::string_view::npos ? std::nullopt : idOf(rest.substr(split + 1));
                   if (!id)
                       return false;
                   if (m_removedIds.contains(*id))
                       selection->userData.emplace_back(key);
                   return true;
               });
    }

    bool readOrigins(Selection* selection)
    {
        const bool registrations = forEach(
            registrationOriginPrefix, [&](std::string_view key, std::string_view rest, std::string_view) {
                const auto id = idOf(rest);
                if (!id)
                    return false;
                if (m_removedIds.contains(*id))
                    selection->origins.emplace_back(key);
                return true;
            });
        return registrations && forEach(uniqueOriginPrefix,
                                        [&](std::string_view key, std::string_view rest, std::string_view) {
                                            const auto storageKey = LevelDbEdit::utf8Text(rest);
                                            // The origin's entry goes with its last registration, and so does
                                            // one a removal cut short left without any.
                                            if (storageKey && SiteOrigin::isRemoved(*storageKey, m_keep) &&
                                                !m_keptKeys.contains(*storageKey))
                                                selection->origins.emplace_back(key);
                                            return true;
                                        });
    }

    leveldb::DB& m_db;
    const KeepList& m_keep;
    NamedHosts& m_named;
    leveldb::ReadOptions m_options;
    QSet<qint64> m_removedIds;
    QSet<qint64> m_removedVersions;
    QSet<qint64> m_removedResources;
    QSet<QString> m_keptKeys;
};

bool isEntryFile(const QByteArray& name)
{
    // "<16 hex digits>_0", "_1" (the entry's streams) and "_s" (its sparse data).
    if (name.size() != 18 || name.at(16) != '_' || !QByteArrayView("01s").contains(name.at(17)))
        return false;
    for (qsizetype i = 0; i < 16; ++i) {
        if (!QByteArrayView("0123456789abcdef").contains(name.at(i)))
            return false;
    }
    return true;
}

// Removes the entries of the script cache that no resource left in the database names. Only where
// every named resource's entry is found under the name computed for it, so that a cache keyed in
// another way is never taken for orphans.
void removeUnnamedScripts(const QString& folder, const QSet<qint64>& named, const SecureRemoval& removal)
{
    const FileDescriptor cache = DirectoryListing::openFolder(QFile::encodeName(folder));
    if (!cache.isOpen())
        return;
    const auto entries = DirectoryListing::list(cache.get());
    if (!entries)
        return;
    QSet<QByteArray> present;
    for (const DirectoryEntry& entry : *entries) {
        if (entry.type == DirectoryEntry::Type::File && isEntryFile(entry.name))
            present.insert(entry.name);
    }
    QSet<QByteArray> stems;
    for (const qint64 resource : named) {
        const QByteArray stem = ChromeServiceWorkers::scriptEntryStem(resource);
        if (!present.contains(stem + "_0"))
            return;
        stems.insert(stem);
    }
    for (const QByteArray& name : present) {
        if (!stems.contains(name.left(16)))
            removal.removeAt(cache.get(), name);
    }
}

} // namespace

qint64 ChromeServiceWorkers::clean(const QString& profileFolder, const KeepList& keep,
                                   const SecureRemoval& removal)
{
    if (keep.keepsAll())
        return 0;
    const QString database =
        BrowserFolders::inFolder(profileFolder, BrowserFamily::Chrome, BrowserFolder::ServiceWorkerDatabase);
    bool readWhole = false;
    bool selectedAny = false;
    Selection selection;
    const bool deleted = LevelDbEdit::run(database, std::string(versionKey), removal, [&](leveldb::DB& db) {
        std::optional<LevelDbEdit::Deletions> deletions;
        if (!Reader(db, keep, removal.namedHosts()).read(&selection))
            return deletions;
        readWhole = true;
        deletions.emplace();
        for (auto* part :
             {&selection.resources, &selection.userData, &selection.origins, &selection.registrations})
            deletions->keys.insert(deletions->keys.end(), part->begin(), part->end());
        selectedAny = !deletions->keys.empty();
        return deletions;
    });
    // The scripts go once no entry names them, and also when an earlier pass was cut short after the
    // entries had gone; never while an entry that failed to go still names them.
    if (readWhole && (deleted || !selectedAny))
        removeUnnamedScripts(BrowserFolders::inFolder(profileFolder, BrowserFamily::Chrome,
                                                      BrowserFolder::ServiceWorkerScripts),
                             selection.namedResources, removal);
    if (!deleted)
        return 0;
    removal.sites().addOrigins(selection.removedOrigins, SiteTally::Kind::Database);
    return selection.removedOrigins.size();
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
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::number(resourceId), QCryptographicHash::Sha1);
    return QByteArray::number(qFromLittleEndian<quint64>(digest.constData()), 16).rightJustified(16, '0');
}
