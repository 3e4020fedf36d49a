#pragma once

#include "worker/BrowserLocations.h"
#include "worker/KeepList.h"
#include "worker/SecureRemoval.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <optional>

// The HTTP Strict Transport Security state of one Chromium-family profile
// ("Network/TransportSecurity", or "TransportSecurity" in older profiles): JSON whose entries name
// their host only by the base64 of its SHA-256 hash. Since a hash cannot be judged by its site, an
// entry stays only when it is the hash of a host of a kept site that the profile itself names (the
// hosts of its cookies, the origins of its saved logins, the origins its site stores named as the pass
// read them: local and session storage, IndexedDB, Cache Storage, service workers, storage buckets,
// file systems) or of a kept site itself (with "www."). While every site is kept, only the entries of
// such hosts of the sites that go are removed. Runs after the profile's site stores were read.
class ChromeTransportSecurity
{
public:
    ChromeTransportSecurity() = delete;

    // Rewrites each file without the other entries. A file that does not read as version 2 of the
    // format is left whole. Returns the number of entries removed.
    [[nodiscard]] static qint64 clean(const BrowserProfile& profile, const KeepList& keep,
                                      const SecureRemoval& removal);

    // The hosts of kept sites that the profile's cookies and saved logins (its browser's stores of
    // them) name, or that are among `storeHosts` (those its site stores named); while every site is
    // kept, those of the sites that go.
    [[nodiscard]] static QSet<QString> listedHosts(const BrowserProfile& profile, const KeepList& keep,
                                                   const QSet<QString>& storeHosts);

    // How the browser names a host in the file: base64 of the SHA-256 of its DNS wire form
    // ("\x07example\x03com\x00"); empty for a name that has no such form.
    [[nodiscard]] static QByteArray hostHash(const QString& host);

    // The file's text without the entries ("sts" and "expect_ct") whose hash is not in `kept`, every
    // other byte as it was; nullopt when there is none to remove or the text is not of the format.
    [[nodiscard]] static std::optional<QByteArray>
    withoutOthers(const QByteArray& content, const QSet<QByteArray>& kept, qint64* removed);
    // The file's text without the entries whose hash is in `listed`.
    [[nodiscard]] static std::optional<QByteArray>
    withoutListed(const QByteArray& content, const QSet<QByteArray>& listed, qint64* removed);

private:
    [[nodiscard]] static std::optional<QByteArray>
    edited(const QByteArray& content, const QSet<QByteArray>& listed, bool listedStay, qint64* removed);
};
