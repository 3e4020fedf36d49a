/*
 * Finds each of the two transport security files that is a regular file, builds the set of listed
 * host hashes once, and hands each file to StoreFileEdit::run with an edit that keeps or drops
 * entries by that set. listedHosts gathers hosts from the keep list, from the cookie and login
 * databases (read by columnTexts from private copies) and from the hosts the site store passes
 * named. edited checks the whole text as a version 2 JSON object, then replaces only the byte
 * spans of the "sts" and "expect_ct" lists that lose entries.
 */
#include "ChromeTransportSecurity.h"

#include "platform/DirectoryListing.h"
#include "worker/BrowserFolders.h"
#include "worker/JsonText.h"
#include "worker/Sqlite.h"
#include "worker/StoreFileEdit.h"
#include "worker/WorkerExtras.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {

// Given to StoreFileEdit::run as the size limit: 64 << 20 = 67,108,864 bytes.
constexpr qint64 fileLimit = qint64(64) << 20;
// 63 bytes is the longest label the DNS wire form allows.
constexpr qsizetype longestLabel = 63;

// Whether the host is of a site whose entries are listed: a kept site, or while every site is kept,
// one that goes.
bool isListed(const QString& host, const KeepList& keep)
{
    // Comparing with keepsEverySite picks kept sites normally and departing ones in every-site
    // mode; for example, a kept site with keepsEverySite false gives true != false, so it is
    // listed. A host with no site is never listed.
    const auto site = WorkerExtras::siteWithDomainName(host);
    return site && keep.keeps(*site) != keep.keepsEverySite;
}

// Every text of one column of the database at `path`, when it is a regular file. Read from a copy:
// the browser's cookies and logins are never locked or rolled back by a reader.
QStringList columnTexts(const QString& path, const QString& query)
{
    QStringList texts;
    Sqlite database;
    if (DirectoryListing::typeOf(QFile::encodeName(path)) != DirectoryEntry::Type::File ||
        !database.open(path, Sqlite::Deletion::PrivateCopy))
        return texts;
    for (const Sqlite::Row& row : database.executeQuery(query).value_or(Sqlite::Rows())) {
        // A NULL in the first column is skipped rather than listed as empty text.
        if (!row.isEmpty() && !row.first().isNull())
            texts.append(row.first().toString());
    }
    return texts;
}

} // namespace

qint64 ChromeTransportSecurity::clean(const BrowserProfile& profile, const KeepList& keep,
                                      const SecureRemoval& removal)
{
    if (keep.keepsAll())
        return 0;
    // The listed hosts are read from the profile's databases only where there is a file to judge.
    std::optional<QSet<QByteArray>> listed;
    qint64 removed = 0;
    for (const BrowserFolder file :
         {BrowserFolder::NetworkTransportSecurity, BrowserFolder::TransportSecurity}) {
        const QString path = BrowserFolders::inFolder(profile.folder, BrowserFamily::Chrome, file);
        if (DirectoryListing::typeOf(QFile::encodeName(path)) != DirectoryEntry::Type::File)
            continue;
        // The hash set is built at most once, only when the first file turns out to exist, and
        // both files share it.
        if (!listed) {
            listed.emplace();
            for (const QString& host : listedHosts(profile, keep, removal.namedHosts().hosts()))
                listed->insert(hostHash(host));
        }
        removed += StoreFileEdit::run(path, fileLimit, removal,
                                      [&listed, &keep](const QByteArray& content, qint64* count) {
                                          // In every-site mode the listed hashes are the ones that
                                          // go; otherwise they are the only ones that stay.
                                          return keep.keepsEverySite ? withoutListed(content, *listed, count)
                                                                     : withoutOthers(content, *listed, count);
                                      });
    }
    return removed;
}

QSet<QString> ChromeTransportSecurity::listedHosts(const BrowserProfile& profile, const KeepList& keep,
                                                   const QSet<QString>& storeHosts)
{
    QSet<QString> hosts;
    for (const QString& site : keep.keepsEverySite ? keep.exceptSites : keep.sites) {
        hosts.insert(site);
        hosts.insert(QStringLiteral("www.") + site);
    }
    for (const BrowserFolder file : {BrowserFolder::NetworkCookieDatabase, BrowserFolder::CookieDatabase}) {
        for (QString host : columnTexts(BrowserFolders::inFolder(profile.folder, BrowserFamily::Chrome, file),
                                        QStringLiteral("SELECT DISTINCT host_key FROM cookies;"))) {
            // A host key with a leading dot, such as ".a.com", is judged as "a.com".
            if (host.startsWith(QLatin1Char('.')))
                host.remove(0, 1);
            if (isListed(host, keep))
                hosts.insert(host.toLower());
        }
    }
    for (const QString& host : storeHosts) {
        if (isListed(host, keep))
            hosts.insert(host.toLower());
    }
    // Only the browser's login stores in the ChromeLoginData format are read, each from the file
    // it names inside the profile.
    for (const LoginStore& store : Browsers::row(profile.browser).savedLogins) {
        if (store.format != LoginStoreFormat::ChromeLoginData)
            continue;
        for (const QString& origin :
             columnTexts(BrowserFolders::appending(profile.folder, QString(store.file)),
                         QStringLiteral("SELECT DISTINCT origin_url FROM logins;"))) {
            // An origin that does not parse to a host yields an empty host and is skipped.
            const QString host = QUrl(origin).host();
            if (!host.isEmpty() && isListed(host, keep))
                hosts.insert(host.toLower());
        }
    }
    return hosts;
}

QByteArray ChromeTransportSecurity::hostHash(const QString& host)
{
    // Case and one trailing dot do not change the hash: "A.com." hashes as "a.com".
    QString name = host.toLower();
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    QByteArray wire;
    for (const QString& label : name.split(QLatin1Char('.'))) {
        const QByteArray bytes = label.toUtf8();
        // An empty label (as in "a..b" or an empty host) or one over 63 bytes has no wire form, so
        // the result is empty.
        if (bytes.isEmpty() || bytes.size() > longestLabel)
            return {};
        // Each label is prefixed by its length byte: "a.com" becomes 1, "a", 3, "com" and then the
        // 0 terminator, 7 bytes in all.
        wire.append(char(bytes.size()));
        wire.append(bytes);
    }
    wire.append('\0');
    // The 32-byte SHA-256 digest gives 44 base64 characters, the form the file's host values are
    // compared in.
    return QCryptographicHash::hash(wire, QCryptographicHash::Sha256).toBase64();
}

std::optional<QByteArray> ChromeTransportSecurity::withoutOthers(const QByteArray& content,
                                                                 const QSet<QByteArray>& kept,
                                                                 qint64* removed)
{
    return edited(content, kept, true, removed);
}

std::optional<QByteArray> ChromeTransportSecurity::withoutListed(const QByteArray& content,
                                                                 const QSet<QByteArray>& listed,
                                                                 qint64* removed)
{
    return edited(content, listed, false, removed);
}

std::optional<QByteArray> ChromeTransportSecurity::edited(const QByteArray& content,
                                                          const QSet<QByteArray>& listed, bool listedStay,
                                                          qint64* removed)
{
    *removed = 0;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    // The whole text is first checked as a JSON object of version 2, so a file of another shape is
    // never rewritten.
    if (error.error != QJsonParseError::NoError || !document.isObject() ||
        document.object().value(QStringLiteral("version")).toInt() != 2)
        return std::nullopt;
    // Working on byte spans is what lets the rewrite leave every untouched byte as it was.
    const auto top = JsonText::valueAt(content, 0);
    const auto fields = top ? JsonText::members(content, *top) : std::nullopt;
    if (!fields)
        return std::nullopt;
    QList<JsonText::Replacement> replacements;
    for (const JsonText::Member& field : *fields) {
        // Every member is visited, so a repeated "sts" key is edited each time it appears.
        if (field.key != QLatin1String("sts") && field.key != QLatin1String("expect_ct"))
            continue;
        const auto entries = JsonText::elements(content, field.value);
        if (!entries)
            continue; // not a list: the browser ignores it
        QList<JsonText::Span> staying;
        // With listedStay true an entry stays when its hash is listed; with false, when it is not.
        // For example, a list of three entries with one listed loses two under withoutOthers.
        for (const JsonText::Span& entry : *entries) {
            const auto value = JsonText::parsed(content, entry);
            const QJsonValue host = value ? value->toObject().value(QStringLiteral("host")) : QJsonValue();
            // An entry without a host names nothing; the browser skips it.
            if (!host.isString() || listed.contains(host.toString().toLatin1()) == listedStay)
                staying.append(entry);
        }
        // A list that loses nothing is not rebuilt, so its bytes stay as read.
        if (staying.size() == entries->size())
            continue;
        *removed += entries->size() - staying.size();
        replacements.append({field.value, JsonText::rebuilt(content, field.value, staying)});
    }
    // With nothing removed, nullopt is returned and *removed stays 0.
    if (replacements.isEmpty())
        return std::nullopt;
    return JsonText::applied(content, replacements);
}
