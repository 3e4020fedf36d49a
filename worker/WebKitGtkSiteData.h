#pragma once

#include "worker/KeepList.h"
#include "worker/SecureRemoval.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The site data of one WebKitGTK profile (GNOME Web) and of its cache folder: today's per-origin
// folders ("storage" in the profile, "CacheStorage" in the cache folder), each named by a salted
// hash with the origin written in a file "origin" inside; the older stores named by origin
// ("localstorage", "databases/indexeddb", "serviceworkers"); and the HSTS database of the cache folder.
class WebKitGtkSiteData
{
public:
    WebKitGtkSiteData() = delete;

    // Every store of a site not kept. Returns the number removed: one per origin and kind of store.
    [[nodiscard]] static qint64 clean(const QString& profileFolder, const QString& cacheFolder,
                                      const KeepList& keep, const SecureRemoval& removal);

    // The folders of `folder` that hold an "origin" file, or whose sub-folders do (a frame's store
    // below its top-level page's), whose origin is not kept. A folder left empty goes too; one whose
    // origin file is missing, a link, not a regular file, too big or not of the format stays.
    [[nodiscard]] static qint64 cleanOriginFolders(const QString& folder, const KeepList& keep,
                                                   const SecureRemoval& removal);
    // "<scheme>_<host>_<port>.localstorage" databases with their "-wal", "-shm" and "-journal".
    [[nodiscard]] static qint64 cleanLocalStorage(const QString& folder, const KeepList& keep,
                                                  const SecureRemoval& removal);
    // IndexedDB folders "<scheme>_<host>_<port>"; a frame's, inside its page's, is judged by its own.
    [[nodiscard]] static qint64 cleanIndexedDb(const QString& folder, const KeepList& keep,
                                               const SecureRemoval& removal);
    // The service workers of "serviceworkers": the rows of "Records" in its registrations database
    // whose origin is not kept, and first their scripts, in "Scripts/V1/<top origin>/<scope>" named by
    // salted hashes.
    [[nodiscard]] static qint64 cleanServiceWorkers(const QString& folder, const KeepList& keep,
                                                    const SecureRemoval& removal);
    // The rows of libsoup's "soup_hsts_policies" whose host is of a site not kept.
    [[nodiscard]] static qint64 cleanTransportSecurity(const QString& database, const KeepList& keep,
                                                       const SecureRemoval& removal);

    // The frame's origin ("http://127.0.0.1:8765") of an "origin" file: WebKit's persistent
    // encoding of the top-level origin, then the frame's, each as scheme, host and optional port.
    // nullopt for anything else, trailing bytes included.
    [[nodiscard]] static std::optional<QString> originOfFile(const QByteArray& contents);
};
