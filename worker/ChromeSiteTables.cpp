#include "ChromeSiteTables.h"

#include "platform/DirectoryListing.h"
#include "worker/BrowserFolders.h"
#include "worker/SiteOrigin.h"
#include "worker/Sqlite.h"
#include "worker/WorkerExtras.h"

#include <QFile>

namespace {

struct SiteTable
{
    const char* file;
    const char* table;
    const char* column;
    ChromeSiteTables::Names names;
};

using Names = ChromeSiteTables::Names;

// Per store, its tables that name a site; rows of other tables depend on these or name none.
constexpr SiteTable siteTables[] = {
    {"Reporting and NEL", "nel_policies", "origin_host", Names::Host},
    {"Reporting and NEL", "reporting_endpoints", "origin_host", Names::Host},
    {"Reporting and NEL", "reporting_endpoint_groups", "origin_host", Names::Host},
    {"Trust Tokens", "trust_tokens_issuer_config", "key", Names::Origin},
    {"Trust Tokens", "trust_tokens_toplevel_config", "key", Names::Origin},
    {"Shared Dictionary/db", "dictionaries", "frame_origin", Names::Origin},
    {"MediaDeviceSalts", "media_device_salts", "storage_key", Names::Origin},
    {"Shared Storage", "values_mapping", "context_origin", Names::Origin},
    {"Shared Storage", "per_origin_mapping", "context_origin", Names::Origin},
    {"Shared Storage", "budget_mapping", "context_site", Names::Origin},
    {"Interest Groups", "interest_groups", "owner", Names::Origin},
    {"Interest Groups", "join_history", "owner", Names::Origin},
    {"Interest Groups", "bid_history", "owner", Names::Origin},
    {"Interest Groups", "win_history", "owner", Names::Origin},
};

bool isRemoved(const QString& name, Names names, const KeepList& keep)
{
    if (names == Names::Origin)
        return SiteOrigin::isRemoved(name, keep);
    const auto site = WorkerExtras::siteWithDomainName(name);
    return !name.isEmpty() && keep.removes(site);
}

} // namespace

qint64 ChromeSiteTables::clean(const QString& profileFolder, const KeepList& keep,
                               const SecureRemoval& removal)
{
    if (keep.keepsAll())
        return 0;
    qint64 removed = 0;
    for (const SiteTable& entry : siteTables) {
        for (const QString& folder :
             {profileFolder, BrowserFolders::appending(profileFolder, QStringLiteral("Network"))}) {
            removed += cleanTable(BrowserFolders::appending(folder, QString::fromLatin1(entry.file)),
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
    const QString quotedTable = QLatin1Char('"') + table + QLatin1Char('"');
    const auto rows = database.executeQuery(
        QStringLiteral("SELECT rowid AS row_id, \"%1\" AS name FROM %2;").arg(column, quotedTable));
    if (!rows)
        return 0; // another schema: passed over
    QList<QVariantList> selected;
    for (const Sqlite::Row& row : *rows) {
        const QVariant name = row.value(QStringLiteral("name"));
        if (!name.isNull() && isRemoved(name.toString(), names, keep))
            selected.append(QVariantList{row.value(QStringLiteral("row_id"))});
    }
    if (selected.isEmpty())
        return 0;
    Sqlite::Transaction transaction(database);
    if (!transaction.isActive() ||
        !database.executeNonQuery(QStringLiteral("DELETE FROM %1 WHERE rowid = ?;").arg(quotedTable),
                                  selected) ||
        !transaction.commit())
        return 0;
    return selected.size();
}
