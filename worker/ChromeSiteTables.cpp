#include "ChromeSiteTables.h"

#include "platform/DirectoryListing.h"
#include "worker/BrowserFolders.h"
#include "worker/SiteOrigin.h"
#include "worker/Sqlite.h"
#include "worker/WorkerExtras.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

struct SiteTable
{
    BrowserFolder file;
    const char* table;
    const char* column;
    ChromeSiteTables::Names names;
};

using Names = ChromeSiteTables::Names;

// Per store, its tables that name a site; rows of other tables depend on these or name none. A table
// whose rows name two sites is listed once per column: a row stays only while both are kept.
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
    for (const SiteTable& entry : siteTables) {
        for (const QString& folder : {profileFolder, networkFolder}) {
            removed += cleanTable(BrowserFolders::inFolder(folder, chrome, entry.file),
                                  QString::fromLatin1(entry.table), QString::fromLatin1(entry.column),
                                  entry.names, keep, removal);
        }
    }
    return removed;
}

qint64 ChromeSiteTables::cleanTable(const QString& path, const QString& table, const QString& column,
                                    Names names, const KeepList& keep, const SecureRemoval& removal)
{
    Sqlite database;
    if (DirectoryListing::typeOf(QFile::encodeName(path)) != DirectoryEntry::Type::File ||
        !database.open(path, removal.databaseDeletion()))
        return 0;
    // The names are this program's own, quoted as identifiers; only the values come from the store.
    // Rows go by the value that names them, not by rowid, which tables made WITHOUT ROWID lack; the
    // values go as one JSON list, so that one statement (with an index of SQLite's own for the list)
    // removes them all.
    const QString quotedTable = QLatin1Char('"') + table + QLatin1Char('"');
    const QString quotedColumn = QLatin1Char('"') + column + QLatin1Char('"');
    const auto rows = database.executeQuery(QStringLiteral("SELECT %1 AS name, COUNT(*) AS row_count FROM %2 "
                                                           "WHERE %1 IS NOT NULL GROUP BY %1;")
                                                .arg(quotedColumn, quotedTable));
    if (!rows)
        return 0; // another schema: passed over
    QJsonArray selected;
    qint64 removed = 0;
    for (const Sqlite::Row& row : *rows) {
        const QVariant name = row.value(QStringLiteral("name"));
        // A name that is no text (a blob) names no site the browser wrote.
        if (name.typeId() == QMetaType::QString && isRemoved(name.toString(), names, keep)) {
            selected.append(name.toString());
            removed += row.value(QStringLiteral("row_count")).toLongLong();
        }
    }
    if (selected.isEmpty() ||
        !database.deleteInTransaction(
            {{QStringLiteral("DELETE FROM %1 WHERE %2 IN (SELECT value FROM json_each(?));")
                  .arg(quotedTable, quotedColumn),
              {QVariantList{QString::fromUtf8(QJsonDocument(selected).toJson(QJsonDocument::Compact))}}}}))
        return 0;
    return removed;
}
