#pragma once

#include "worker/KeepList.h"
#include "worker/SecureRemoval.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class Sqlite;

// The per-site rows of the smaller SQLite stores of one Chromium-family profile folder, each found in
// the profile or in its "Network" folder: Reporting and Network Error Logging ("Reporting and NEL"),
// Private State Tokens ("Trust Tokens"), device bound sessions ("Device Bound Sessions"), compression
// dictionaries ("Shared Dictionary/db"), the salts that make media device ids per site
// ("MediaDeviceSalts"), Shared Storage ("SharedStorage") and the Protected Audience interest groups
// ("InterestGroups"). The dictionaries' bodies, in the disk cache beside their database ("Shared
// Dictionary/cache"), go once no row names them.
class ChromeSiteTables
{
public:
    ChromeSiteTables() = delete;

    // Removes the rows of sites not kept from every store that exists; a table or column a store does
    // not have is passed over. Returns the number of rows removed.
    [[nodiscard]] static qint64 clean(const QString& profileFolder, const KeepList& keep,
                                      const SecureRemoval& removal);

    // How a column names its site.
    enum class Names
    {
        Origin,    // a serialized origin or storage key ("https://a.com", "https://a.com/^0https://b.com")
        Host,      // a host name
        OriginPair // two origins, space-separated; the row goes when either is not kept
    };
    // A table of a store and the column that names each row's site.
    struct Table
    {
        QString table;
        QString column;
        Names names;
    };
    // The rows of the `tables` of the database at `path` whose column names a site not kept, deleted
    // in one transaction (a table or column the store does not have is passed over). A table listed
    // once per column loses a row when any of them names a site not kept; the row counts once.
    // `afterEdit` is then given the open database, once every selected row is gone. Returns the number
    // of rows removed.
    [[nodiscard]] static qint64 cleanStore(const QString& path, const QList<Table>& tables,
                                           const KeepList& keep, const SecureRemoval& removal,
                                           const std::function<void(Sqlite&)>& afterEdit = {});

    // The cache key of a compression dictionary's body, from its row's token: the two halves in 16
    // upper-case hex digits each.
    [[nodiscard]] static QByteArray dictionaryKey(qint64 tokenHigh, qint64 tokenLow);
};
