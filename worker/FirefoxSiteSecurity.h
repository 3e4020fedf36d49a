#pragma once

#include "worker/KeepList.h"
#include "worker/SecureRemoval.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Firefox's HTTP Strict Transport Security state: "SiteSecurityServiceState.bin", fixed-size slots of a
// checksum, a score, a day, a key ("<host>[^<origin attributes>]:HSTS", zero-padded) and a value, and
// the older "SiteSecurityServiceState.txt" ("<key>\t<score>\t<day>\t<value>" lines) it replaced.
class FirefoxSiteSecurity
{
public:
    FirefoxSiteSecurity() = delete;

    // Clears the slots, and drops the lines, of hosts whose site is not kept, while the profile's
    // ".parentlock" is free. A file that does not read as the format is left whole. Returns the number
    // of entries removed.
    [[nodiscard]] static qint64 clean(const QString& profileFolder, const KeepList& keep,
                                      const SecureRemoval& removal);

    // The slots with those of other sites cleared as the browser clears one (all zeros: an empty slot
    // whose checksum holds), every other byte as it was; nullopt when none is to go or the file is not
    // a whole number of slots.
    [[nodiscard]] static std::optional<QByteArray> withoutOthers(const QByteArray& state,
                                                                 const KeepList& keep, qint64* removed);
    // The same for the older text form.
    [[nodiscard]] static std::optional<QByteArray> withoutOthersInText(const QByteArray& text,
                                                                       const KeepList& keep, qint64* removed);

    // The host a key names ("a.example.com^partitionKey=...:HSTS" -> "a.example.com").
    [[nodiscard]] static QString hostOfKey(QByteArrayView key);
};
