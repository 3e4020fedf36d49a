#pragma once

#include "worker/KeepList.h"
#include "worker/SecureRemoval.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The keys by which Firefox makes media device ids per site: "enumerate_devices.txt", a version line
// ("1") and one "<key> <seconds> <origin>" line per origin. A site that finds its key again recognises
// the browser by the device ids it derives.
class FirefoxMediaKeys
{
public:
    FirefoxMediaKeys() = delete;

    // Drops the lines of origins not kept, while the profile's ".parentlock" is free; a file of another
    // version is left whole. Returns the number of lines removed.
    [[nodiscard]] static qint64 clean(const QString& profileFolder, const KeepList& keep,
                                      const SecureRemoval& removal);

    // The text without them; nullopt when none is to go or the version is not known.
    [[nodiscard]] static std::optional<QByteArray> withoutOthers(const QByteArray& text, const KeepList& keep,
                                                                 qint64* removed);
};
