/*
 * Queues preference changes per application id in a process-wide table, and writes them on
 * synchronize(), which first moves any legacy file into place and then applies the queued changes
 * to the domain's file.
 */
#include "platform/Preferences.h"

#include "platform/UserDefaults.h"
#include "preferences/PreferencesFile.h"

#include <QHash>
#include <QVariantMap>

namespace {

// Values set but not yet synchronized, per domain.
QHash<QString, QVariantMap>& pendingValues()
{
    static QHash<QString, QVariantMap> pending;
    return pending;
}

} // namespace

namespace Preferences {

void setValue(const QString& key, const QVariant& value, const QString& applicationId)
{
    pendingValues()[applicationId].insert(key, value);
}

bool synchronize(const QString& applicationId)
{
    auto& pending = pendingValues();
    const auto found = pending.find(applicationId);
    // With nothing queued, the call succeeds without touching the disk.
    if (found == pending.end() || found->isEmpty())
        return true;
    PreferencesFile file(UserDefaults::pathForDomain(applicationId));
    file.adoptLegacyFile(UserDefaults::legacyPathForDomain(applicationId));
    if (!file.write(*found))
        return false;
    // The changes are dropped only after a successful write; on failure they stay queued for the
    // next call.
    pending.erase(found);
    return true;
}

} // namespace Preferences
