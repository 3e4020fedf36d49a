/*
 * Removes the session storage of origins the keep list does not keep from a LevelDB folder. Each
 * "namespace-<36-character id>-<storage key>" entry names a map number; the namespace entries of
 * removed keys are deleted. The data under "map-<number>-" goes only when no kept namespace entry
 * names the same map. Any namespace entry not in this layout, a failed read or a version other
 * than "1" leaves the database without deletions. Removed origins are tallied only when
 * `LevelDbEdit::run` reports the deletions done.
 */
#include "ChromeSessionStorage.h"

#include "worker/LevelDbEdit.h"
#include "worker/SiteOrigin.h"

#include <QSet>

#include <leveldb/db.h>

#include <charconv>
#include <memory>
#include <set>
#include <string_view>

namespace {

constexpr std::string_view versionKey = "version";
constexpr std::string_view supportedVersion = "1";
constexpr std::string_view namespacePrefix = "namespace-";
constexpr std::string_view mapPrefix = "map-";
// "namespace-" + a 36-character namespace identifier + "-", then the storage key.
constexpr size_t storageKeyOffset = namespacePrefix.size() + 36 + 1;

bool isMapNumber(std::string_view value)
{
    long long number = 0;
    // Rejects "", "12a" (not all digits are read) and "-1" (negative); "7" passes.
    const auto result = std::from_chars(value.data(), value.data() + value.size(), number);
    return !value.empty() && result.ec == std::errc() && result.ptr == value.data() + value.size() &&
           number >= 0;
}

} // namespace

qint64 ChromeSessionStorage::clean(const QString& folder, const KeepList& keep, const SecureRemoval& removal)
{
    if (keep.keepsAll())
        return 0;
    QSet<QString> origins;
    const bool deleted = LevelDbEdit::run(
        folder, std::string(versionKey), removal, [&keep, &origins, &removal](leveldb::DB& db) {
            leveldb::ReadOptions options;
            options.fill_cache = false;
            options.verify_checksums = true;
            std::unique_ptr<leveldb::Iterator> it(db.NewIterator(options));
            std::optional<LevelDbEdit::Deletions> deletions;
            // A map named by both a removed and a kept entry ends up in both sets.
            std::set<std::string> removedMaps;
            std::set<std::string> keptMaps;
            LevelDbEdit::Deletions selected;
            for (it->Seek(std::string(namespacePrefix));
                 it->Valid() && it->key().starts_with(std::string(namespacePrefix)); it->Next()) {
                const std::string_view key = LevelDbEdit::view(it->key());
                const std::string_view map = LevelDbEdit::view(it->value());
                // The browser's own placeholders ("namespace-", "namespace-<guid>-") name no map.
                if (key.size() <= storageKeyOffset)
                    continue;
                // With the 10-character prefix, a 36-character id and a dash, the offset is 47, so
                // byte 46 must be the dash before the storage key.
                if (key[storageKeyOffset - 1] != '-' || !isMapNumber(map))
                    return deletions; // not the layout the browser reads: left to the browser
                const auto storageKey = LevelDbEdit::utf8Text(key.substr(storageKeyOffset));
                if (storageKey)
                    removal.namedHosts().addOrigin(*storageKey);
                // A storage key that is not valid UTF-8 counts as kept, so its map stays too.
                if (!storageKey || !SiteOrigin::isRemoved(*storageKey, keep)) {
                    keptMaps.emplace(map);
                    continue;
                }
                selected.keys.emplace_back(key);
                removedMaps.emplace(map);
                origins.insert(SiteOrigin::ownOrigin(*storageKey));
            }
            if (!it->status().ok())
                return deletions;
            std::string version;
            // The version is checked only after the scan; any version other than "1" deletes
            // nothing.
            if (!db.Get(options, std::string(versionKey), &version).ok() || version != supportedVersion)
                return deletions;
            for (const std::string& map : removedMaps) {
                // A map still named by a kept entry, e.g. map "3" shared with a kept namespace,
                // keeps its data. The trailing dash keeps "map-3-" from matching map "30".
                if (!keptMaps.contains(map))
                    selected.prefixes.push_back(std::string(mapPrefix) + map + '-');
            }
            deletions = std::move(selected);
            return deletions;
        });
    if (!deleted)
        return 0;
    removal.sites().addOrigins(origins, SiteTally::Kind::Storage);
    // Counts distinct origins, not namespace entries.
    return origins.size();
}
