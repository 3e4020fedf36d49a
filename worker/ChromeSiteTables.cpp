#include "ChromeSiteTables.h"

#include "platform/DirectoryListing.h"
#include "worker/BrowserFolders.h"
#include "worker/SimpleCacheEntries.h"
#include "worker/SiteOrigin.h"
#include "worker/Sqlite.h"
#include "worker/WorkerExtras.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <iterator>

namespace {

struct SiteTable
{
    BrowserFolder file;
    const char* table;
    const char* column;
    ChromeSiteTables::Names names;
};

using Names = ChromeSiteTables::Names;

// Per store (its tables one after another), the tables that name a site; rows of other tables depend
// on these or name none. A table whose rows name two sites is listed once per column: a row stays only
// while both are kept.
constexpr SiteTable siteTables[] = {
    {BrowserFolder::ReportingAndNel, "nel_policies", "origin_host", Names::Host},
    {BrowserFolder::ReportingAndNel, "reporting_endpoints", "origin_host", Names::Host},
    {BrowserFolder::ReportingAndNel, "reporting_endpoint_groups", "origin_host", Names::Host},
    {BrowserFolder::TrustTokens, "trust_tokens_issuer_config", "key", Names::Origin},
    {BrowserFolder::TrustTokens, "trust_tokens_toplevel_config", "key", Names::Origin},
    {BrowserFolder::TrustTokens, "trust_tokens_issuer_toplevel_pair_config", "key", Names::OriginPair},
    {BrowserFolder::DeviceBoundSessions, "dbsc_session_tbl", "key", Names::Origin},
    {BrowserFolder::SharedDictionaries, "dictionaries", "frame_origin", Names::Origin},
    {BrowserFolder::MediaDeviceSalts, "media_device_salts", "storage_key", Names::Origin},
    {BrowserFolder::SharedStorage, "values_mapping", "context_origin", Names::Origin},
    {BrowserFolder::SharedStorage, "per_origin_mapping", "context_origin", Names::Origin},
    {BrowserFolder::SharedStorage, "budget_mapping", "context_site", Names::Origin},
    {BrowserFolder::InterestGroups, "interest_groups", "owner", Names::Origin},
    {BrowserFolder::InterestGroups, "join_history", "owner", Names::Origin},
    {BrowserFolder::InterestGroups, "bid_history", "owner", Names::Origin},
    {BrowserFolder::InterestGroups, "win_history", "owner", Names::Origin},
    {BrowserFolder::InterestGroups, "view_and_click_events", "provider_origin", Names::Origin},
    {BrowserFolder::InterestGroups, "view_and_click_events", "eligible_origin", Names::Origin},
};

bool isRemoved(const QString& name, Names names, const KeepList& keep)
{
    switch (names) {
    case Names::Origin:
        return SiteOrigin::isRemoved(name, keep);
    case Names::OriginPair: {
        // "<issuer> <top-level origin>": a space is in neither serialization.
        const qsizetype space = name.indexOf(QLatin1Char(' '));
        if (space < 0)
            return SiteOrigin::isRemoved(name, keep);
        return SiteOrigin::isRemoved(QStringView(name).left(space), keep) ||
               SiteOrigin::isRemoved(QStringView(name).mid(space + 1), keep);
    }
    case Names::Host:
        break;
    }
    const auto site = WorkerExtras::siteWithDomainName(name);
    return !name.isEmpty() && keep.removes(site);
}

// The bodies in the dictionary cache that no row left names. Nothing goes when the rows do not read.
void removeUnnamedDictionaries(Sqlite& database, const QString& cacheFolder, const SecureRemoval& removal)
{
    QList<QByteArray> keys;
    const bool read = database.forEachRow(QStringLiteral("SELECT token_high, token_low FROM dictionaries;"),
                                          [&keys](const Sqlite::RowView& row) {
                                              const auto high = row.integer(0);
                                              const auto low = row.integer(1);
                                              if (high && low)
                                                  keys.append(ChromeSiteTables::dictionaryKey(*high, *low));
                                              // A row without a token of the browser's form names no entry we
                                              // could keep.
                                              return high && low;
                                          });
    if (read)
        SimpleCacheEntries::removeUnnamed(cacheFolder, keys, removal);
}

} // namespace

qint64 ChromeSiteTables::clean(const QString& profileFolder, const KeepList& keep,
                               const SecureRemoval& removal)
{
    if (keep.keepsAll())
        return 0;
    constexpr auto chrome = BrowserFamily::Chrome;
    const QString networkFolder =
        BrowserFolders::inFolder(profileFolder, chrome, BrowserFolder::NetworkFolder);
    qint64 removed = 0;
    // One edit per store file: its tables in one transaction, so one commit (and its syncs) each.
    for (auto entry = std::begin(siteTables); entry != std::end(siteTables);) {
        const BrowserFolder store = entry->file;
        QList<Table> tables;
        for (; entry != std::end(siteTables) && entry->file == store; ++entry)
            tables.append(
                {QString::fromLatin1(entry->table), QString::fromLatin1(entry->column), entry->names});
        for (const QString& folder : {profileFolder, networkFolder}) {
            const QString path = BrowserFolders::inFolder(folder, chrome, store);
            if (store != BrowserFolder::SharedDictionaries) {
                removed += cleanStore(path, tables, keep, removal);
                continue;
            }
            removed += cleanStore(path, tables, keep, removal, [&path, &removal](Sqlite& database) {
                removeUnnamedDictionaries(
                    database, BrowserFolders::appending(QFileInfo(path).path(), QStringLiteral("cache")),
                    removal);
            });
        }
    }
    return removed;
}

qint64 ChromeSiteTables::cleanStore(const QString& path, const QList<Table>& tables, const KeepList& keep,
                                    const SecureRemoval& removal,
                                    const std::function<void(Sqlite&)>& afterEdit)
{
    Sqlite database;
    if (DirectoryListing::typeOf(QFile::encodeName(path)) != DirectoryEntry::Type::File ||
        !database.open(path, removal.databaseDeletion()))
        return 0;
    // The names are this program's own, quoted as identifiers; only the values come from the store.
    // Rows go by the value that names them, not by rowid, which tables made WITHOUT ROWID lack; the
    // values go as one JSON list, so that one statement (with an index of SQLite's own for the list)
    // removes them all from a table.
    const auto quoted = [](const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); };
    const QString inList = QStringLiteral("%1 IN (SELECT value FROM json_each(?))");
    Sqlite::Deletions deletions;
    // Per table, the columns already selected by and the lists bound to them: a row that an earlier
    // column selects is not counted again.
    QHash<QString, std::pair<QStringList, QVariantList>> earlier;
    qint64 removed = 0;
    for (const Table& entry : tables) {
        const QString table = quoted(entry.table);
        const QString column = quoted(entry.column);
        auto& [conditions, lists] = earlier[entry.table];
        QString query =
            QStringLiteral("SELECT %1 AS name, COUNT(*) AS row_count FROM %2 WHERE %1 IS NOT NULL")
                .arg(column, table);
        for (const QString& condition : conditions)
            query += QStringLiteral(" AND NOT coalesce(%1, 0)").arg(condition);
        const auto rows = database.executeQuery(query + QStringLiteral(" GROUP BY %1;").arg(column), lists);
        if (!rows)
            continue; // another schema: passed over
        QJsonArray selected;
        for (const Sqlite::Row& row : *rows) {
            const QVariant name = row.value(QStringLiteral("name"));
            // A name that is no text (a blob) names no site the browser wrote.
            if (name.typeId() == QMetaType::QString && isRemoved(name.toString(), entry.names, keep)) {
                selected.append(name.toString());
                removed += row.value(QStringLiteral("row_count")).toLongLong();
            }
        }
        if (selected.isEmpty())
            continue;
        const QVariant list = QString::fromUtf8(QJsonDocument(selected).toJson(QJsonDocument::Compact));
        deletions.append({QStringLiteral("DELETE FROM %1 WHERE %2;").arg(table, inList.arg(column)),
                          {QVariantList{list}}});
        conditions.append(inList.arg(column));
        lists.append(list);
    }
    if (!deletions.isEmpty() && !database.deleteInTransaction(deletions))
        return 0;
    if (afterEdit)
        afterEdit(database);
    return removed;
}

QByteArray ChromeSiteTables::dictionaryKey(qint64 tokenHigh, qint64 tokenLow)
{
    const auto hex = [](qint64 half) {
        return QByteArray::number(quint64(half), 16).toUpper().rightJustified(16, '0');
    };
    return hex(tokenHigh) + hex(tokenLow);
}
