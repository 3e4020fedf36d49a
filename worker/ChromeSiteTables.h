#pragma once

#include "worker/KeepList.h"
#include "worker/SecureRemoval.h"

#include <QString>

// The per-site rows of the smaller SQLite stores of one Chromium-family profile folder, each found in
// the profile or in its "Network" folder: Reporting and Network Error Logging ("Reporting and NEL"),
// Private State Tokens ("Trust Tokens"), device bound sessions ("Device Bound Sessions"), compression
// dictionaries ("Shared Dictionary/db"), the salts that make media device ids per site
// ("MediaDeviceSalts"), Shared Storage ("SharedStorage") and the Protected Audience interest groups
// ("InterestGroups").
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
    // The rows of `table` in the database at `path` whose `column` names a site not kept, deleted in one
    // transaction. Returns the number of rows removed.
    [[nodiscard]] static qint64 cleanTable(const QString& path, const QString& table, const QString& column,
                                           Names names, const KeepList& keep, const SecureRemoval& removal);
};
