#pragma once

#include "worker/KeepList.h"
#include "worker/SecureRemoval.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Firefox's session restore: "sessionstore.jsonlz4" and the files of "sessionstore-backups" (mozLz4
// JSON). They bring back, with the windows and tabs, the session cookies ("cookies" lists) and each
// tab's sessionStorage ("storage": origin -> keys) of every site.
class FirefoxSessionStore
{
public:
    FirefoxSessionStore() = delete;

    // Rewrites each file without the cookies and storage of sites not kept, while the profile's
    // ".parentlock" is free; windows, tabs and history stay as they are. A file that does not read is
    // left whole. Returns the number of cookies and origins' storage removed.
    [[nodiscard]] static qint64 clean(const QString& profileFolder, const KeepList& keep,
                                      const SecureRemoval& removal);

    // The JSON text without them, every other byte as it was; nullopt when there is nothing to remove
    // or it is not JSON.
    [[nodiscard]] static std::optional<QByteArray> withoutOthers(const QByteArray& json, const KeepList& keep,
                                                                 qint64* removed);
};
