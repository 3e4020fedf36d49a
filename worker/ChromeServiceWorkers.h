#pragma once

#include "worker/KeepList.h"
#include "worker/SecureRemoval.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <string_view>

// The service workers of one Chromium-family profile folder: their registrations in
// "Service Worker/Database" (a LevelDB database) and their scripts in "Service Worker/ScriptCache"
// (a disk cache whose entries are keyed by resource id).
class ChromeServiceWorkers
{
public:
    ChromeServiceWorkers() = delete;

    // Removes every registration whose storage key is not kept: its "REG:" entry, the resources of its
    // version ("RES:"), its user data ("REG_USER_DATA:", "REG_HAS_USER_DATA:"), its "REGID_TO_ORIGIN:"
    // entry and the origin's "INITDATA_UNIQUE_ORIGIN:" entry (and a "REG_HAS_USER_DATA:" mark left
    // without its registration and its data), then the scripts that no entry names any longer. The
    // registrations are deleted as they are read, in batches of whole registrations. A database that is
    // locked, of another version or with an entry that does not read is left whole, and its scripts with it.
    // Returns the number of origins whose workers were removed.
    [[nodiscard]] static qint64 clean(const QString& profileFolder, const KeepList& keep,
                                      const SecureRemoval& removal);

    struct Registration
    {
        QString storageKey;
        qint64 id = 0;
        qint64 versionId = 0;
    };
    // A "REG:" entry; nullopt when its key or its value (ServiceWorkerRegistrationData) does not read.
    [[nodiscard]] static std::optional<Registration> registrationOf(std::string_view key,
                                                                    std::string_view value);

    // The name stem of a resource's entry files in the script cache: the first eight bytes of the SHA-1
    // of its decimal id, as a little-endian number in hex ("0" -> "2cc80dabc69f58b6").
    [[nodiscard]] static QByteArray scriptEntryStem(qint64 resourceId);
};
