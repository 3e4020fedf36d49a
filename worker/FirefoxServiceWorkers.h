#pragma once

#include "worker/KeepList.h"
#include "worker/SecureRemoval.h"

#include <QByteArray>

#include <optional>

// The service-worker registrations of one Firefox profile: "serviceworker.txt", a version line and one
// block of lines per registration (origin attributes, scope, script, ...), each ended by a "#" line.
// A registration's scripts live in its origin's Cache Storage, removed with the origin's other stores
// (FirefoxSiteStorage).
class FirefoxServiceWorkers
{
public:
    FirefoxServiceWorkers() = delete;

    // Rewrites the file without the registrations whose scope is not of a kept site, while the
    // profile's ".parentlock" is free. A file of a version not known, or with a block that does not
    // read, is left whole. Returns the number of registrations removed.
    [[nodiscard]] static qint64 clean(const QString& profileFolder, const KeepList& keep,
                                      const SecureRemoval& removal);

    // The text without those registrations, the others byte for byte; nullopt when none is to go or
    // the text is not of the format.
    [[nodiscard]] static std::optional<QByteArray> withoutOthers(const QByteArray& content,
                                                                 const KeepList& keep, qint64* removed);
};
