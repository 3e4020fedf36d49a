/*
 * Builds test fixtures: browser cookie, login and channel-id stores written through Sqlite in
 * fixed schemas, Firefox site-security slots and logins JSON as raw bytes, and Safari-style binary
 * cookie files. It also provides readers that turn a database back into sorted text for
 * assertions. Each writer that takes rows builds one QVariantList per input item and hands the
 * list to run(). run() creates the parent folders, opens the file, runs the schema and one insert
 * per row inside a single transaction, and commits. Constant columns live in each insert's SQL, so
 * only the bound values vary. The readers return sorted lists or marker strings instead of
 * failing, so a test can compare whole results.
 */
#include "CookieStores.h"

#include "worker/Sqlite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace {

// Returns false at the first schema statement or insert that fails, skipping the commit. It
// returns true only when every statement, every row and the commit succeed. An empty rows list
// yields just the empty tables.
bool run(const QString& path, const QStringList& schema, const QString& insert,
         const QList<QVariantList>& rows)
{
    // The database file can only be created once its folder exists.
    QDir().mkpath(QFileInfo(path).absolutePath());
    Sqlite sqlite;
    if (!sqlite.open(path) || !sqlite.beginTransaction())
        return false;
    for (const QString& statement : schema) {
        if (!sqlite.executeNonQuery(statement))
            return false;
    }
    for (const QVariantList& row : rows) {
        if (!sqlite.executeNonQuery(insert, row))
            return false;
    }
    return sqlite.commit();
}

void appendLe32(QByteArray& bytes, quint32 value)
{
    char word[4];
    qToLittleEndian(value, word);
    bytes.append(word, 4);
}

void appendBe32(QByteArray& bytes, quint32 value)
{
    char word[4];
    qToBigEndian(value, word);
    bytes.append(word, 4);
}

// Lays out one cookie record: ten little-endian 32-bit words, then expiry and creation as
// little-endian doubles, then the four NUL-terminated strings. The words are the total size, a
// zero, the flags, a zero, the offsets of domain, name, path and value from the record start, and
// two zeros.
QByteArray record(const CookieStores::Cookie& cookie)
{
    const QByteArray domain = cookie.host.toUtf8() + '\0';
    const QByteArray name = cookie.name.toUtf8() + '\0';
    const QByteArray path = QByteArray("/") + '\0';
    const QByteArray value = QByteArray::number(cookie.id) + '\0';
    // The fixed part is 10 words of 4 bytes plus 2 doubles of 8, so 40 + 16 = 56 and the domain
    // starts at offset 56. For host "a.com", name "x" and id 7, the strings take 6, 2, 2 and 2
    // bytes. That gives offsets 56, 62, 64 and 66 and a record size of 68.
    const quint32 header = 56;
    QByteArray bytes;
    appendLe32(bytes, header + quint32(domain.size() + name.size() + path.size() + value.size()));
    appendLe32(bytes, 0);
    appendLe32(bytes, 5); // secure, HTTP only
    appendLe32(bytes, 0);
    appendLe32(bytes, header);
    appendLe32(bytes, header + quint32(domain.size()));
    appendLe32(bytes, header + quint32(domain.size() + name.size()));
    appendLe32(bytes, header + quint32(domain.size() + name.size() + path.size()));
    appendLe32(bytes, 0);
    appendLe32(bytes, 0);
    // Expiry grows with the id, so each cookie gets a distinct expiry; creation is the same for
    // all.
    const double expiry = 800000000.5 + double(cookie.id);
    const double creation = 700000000.25;
    char number[8];
    qToLittleEndian(expiry, number);
    bytes.append(number, 8);
    qToLittleEndian(creation, number);
    bytes.append(number, 8);
    return bytes + domain + name + path + value;
}

} // namespace

namespace CookieStores {

// Unlike run(), it opens no transaction and binds no rows. It stops at the first statement that
// fails and returns false.
bool writeDatabase(const QString& path, const QStringList& statements)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    Sqlite db;
    if (!db.open(path))
        return false;
    for (const QString& statement : statements) {
        if (!db.executeNonQuery(statement))
            return false;
    }
    return true;
}

// Binds id, host and name to creation_utc, host_key and name; every other column is constant. The
// unique index then differs only by host_key and name, so two cookies sharing both make the insert
// fail and the call return false.
bool writeChrome(const QString& path, const QList<Cookie>& cookies)
{
    QList<QVariantList> rows;
    for (const Cookie& cookie : cookies)
        rows.append({cookie.id, cookie.host, cookie.name});
    return run(
        path,
        {QStringLiteral("CREATE TABLE meta(key LONGVARCHAR NOT NULL UNIQUE PRIMARY KEY, value LONGVARCHAR);"),
         QStringLiteral(
             "CREATE TABLE cookies(creation_utc INTEGER NOT NULL, host_key TEXT NOT NULL, "
             "top_frame_site_key TEXT NOT NULL, name TEXT NOT NULL, value TEXT NOT NULL, "
             "encrypted_value BLOB NOT NULL, path TEXT NOT NULL, expires_utc INTEGER NOT NULL, "
             "is_secure INTEGER NOT NULL, is_httponly INTEGER NOT NULL, last_access_utc INTEGER NOT NULL, "
             "has_expires INTEGER NOT NULL, is_persistent INTEGER NOT NULL, priority INTEGER NOT NULL, "
             "samesite INTEGER NOT NULL, source_scheme INTEGER NOT NULL, source_port INTEGER NOT NULL, "
             "last_update_utc INTEGER NOT NULL, source_type INTEGER NOT NULL, "
             "has_cross_site_ancestor INTEGER NOT NULL);"),
         QStringLiteral("CREATE UNIQUE INDEX cookies_unique_index ON cookies(host_key, top_frame_site_key, "
                        "has_cross_site_ancestor, name, path, source_scheme, source_port);")},
        QStringLiteral("INSERT INTO cookies VALUES(?, ?, '', ?, 'v', x'00', '/', 13400000000000000, 1, 1, "
                       "13300000000000000, 1, 1, 1, 0, 2, 443, 13300000000000000, 0, 0);"),
        rows);
}

// Only id, name, value, host, path and expiry are set; the remaining columns take their defaults
// or stay NULL. A repeated id, or a repeated name and host pair, breaks the primary key or
// moz_uniqueid and yields false.
bool writeMozilla(const QString& path, const QList<Cookie>& cookies)
{
    QList<QVariantList> rows;
    for (const Cookie& cookie : cookies)
        rows.append({cookie.id, cookie.name, cookie.host});
    return run(
        path,
        {QStringLiteral("CREATE TABLE moz_cookies (id INTEGER PRIMARY KEY, originAttributes TEXT NOT NULL "
                        "DEFAULT '', name TEXT, value TEXT, host TEXT, path TEXT, expiry INTEGER, "
                        "lastAccessed INTEGER, creationTime INTEGER, isSecure INTEGER, isHttpOnly INTEGER, "
                        "inBrowserElement INTEGER DEFAULT 0, sameSite INTEGER DEFAULT 0, schemeMap INTEGER "
                        "DEFAULT 0, isPartitionedAttributeSet INTEGER DEFAULT 0, updateTime INTEGER, "
                        "CONSTRAINT moz_uniqueid UNIQUE (name, host, path, originAttributes));")},
        QStringLiteral("INSERT INTO moz_cookies(id, name, value, host, path, expiry) "
                       "VALUES(?, ?, 'v', ?, '/', 1900000000);"),
        rows);
}

// origin is the primary key, so a repeated origin fails the write. The key, cert and type are the
// same constants for every row.
bool writeChannelIds(const QString& path, const QStringList& origins)
{
    QList<QVariantList> rows;
    for (const QString& origin : origins)
        rows.append({origin});
    return run(path,
               {QStringLiteral("CREATE TABLE origin_bound_certs (origin TEXT NOT NULL UNIQUE PRIMARY KEY, "
                               "private_key BLOB NOT NULL, cert BLOB NOT NULL, cert_type INTEGER);")},
               QStringLiteral("INSERT INTO origin_bound_certs VALUES(?, x'01', x'02', 64);"), rows);
}

// hostname has no unique constraint, so duplicates are kept as separate rows with ids assigned by
// SQLite.
bool writeLogins(const QString& path, const QStringList& hostnames)
{
    QList<QVariantList> rows;
    for (const QString& hostname : hostnames)
        rows.append({hostname});
    return run(
        path,
        {QStringLiteral("CREATE TABLE moz_logins (id INTEGER PRIMARY KEY, hostname TEXT NOT NULL, "
                        "httpRealm TEXT, formSubmitURL TEXT, usernameField TEXT NOT NULL DEFAULT '');")},
        QStringLiteral("INSERT INTO moz_logins(hostname) VALUES(?);"), rows);
}

// Binds the origin, the realm, blacklisted as 1 or 0, the scheme, and the federation URL, with an
// empty federation URL bound as NULL. The username and password columns are constant. Two logins
// with the same origin and realm therefore break the table's UNIQUE clause, and the call returns
// false.
bool writeChromeLogins(const QString& path, const QList<ChromeLogin>& logins)
{
    QList<QVariantList> rows;
    for (const ChromeLogin& login : logins)
        rows.append({login.originUrl, login.signonRealm, login.blacklisted ? 1 : 0, login.scheme,
                     login.federationUrl.isEmpty() ? QVariant() : QVariant(login.federationUrl)});
    // The statements of Chromium 156, as it creates "Login Data" and "Login Data For Account".
    return run(
        path,
        {QStringLiteral("CREATE TABLE meta(key LONGVARCHAR NOT NULL UNIQUE PRIMARY KEY, value LONGVARCHAR);"),
         QStringLiteral(
             "CREATE TABLE logins (origin_url VARCHAR NOT NULL, action_url VARCHAR, username_element "
             "VARCHAR, "
             "username_value VARCHAR, password_element VARCHAR, password_value BLOB, submit_element VARCHAR, "
             "signon_realm VARCHAR NOT NULL, date_created INTEGER NOT NULL, blacklisted_by_user INTEGER NOT "
             "NULL, scheme INTEGER NOT NULL, password_type INTEGER, times_used INTEGER, form_data BLOB, "
             "display_name VARCHAR, icon_url VARCHAR, federation_url VARCHAR, skip_zero_click INTEGER, "
             "generation_upload_status INTEGER, possible_username_pairs BLOB, id INTEGER PRIMARY KEY "
             "AUTOINCREMENT, date_last_used INTEGER NOT NULL DEFAULT 0, moving_blocked_for BLOB, "
             "date_password_modified INTEGER NOT NULL DEFAULT 0, sender_email VARCHAR, sender_name VARCHAR, "
             "date_received INTEGER, sharing_notification_displayed INTEGER NOT NULL DEFAULT 0, "
             "keychain_identifier BLOB, sender_profile_image_url VARCHAR, date_last_filled INTEGER NOT NULL "
             "DEFAULT 0, actor_login_approved INTEGER NOT NULL DEFAULT 0, UNIQUE (origin_url, "
             "username_element, username_value, password_element, signon_realm));"),
         QStringLiteral("CREATE INDEX logins_signon ON logins (signon_realm);"),
         QStringLiteral("CREATE TABLE sync_entities_metadata (storage_key INTEGER PRIMARY KEY AUTOINCREMENT, "
                        "metadata VARCHAR NOT NULL);"),
         QStringLiteral("CREATE TABLE sync_model_metadata (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                        "model_metadata VARCHAR NOT NULL);"),
         QStringLiteral("CREATE TABLE stats (origin_domain VARCHAR NOT NULL, username_value VARCHAR, "
                        "dismissal_count INTEGER, update_time INTEGER NOT NULL, UNIQUE(origin_domain, "
                        "username_value));"),
         QStringLiteral("CREATE INDEX stats_origin ON stats(origin_domain);")},
        // With the origin as NOT NULL as it is, a NULL origin cannot be stored; it comes as NULL
        // only from a database of another schema.
        QStringLiteral("INSERT INTO logins (origin_url, action_url, username_element, username_value, "
                       "password_element, password_value, signon_realm, date_created, blacklisted_by_user, "
                       "scheme, federation_url) VALUES (IFNULL(?, ''), '', 'u', 'alice', 'p', "
                       "x'7631300102', ?, 13400000000000000, ?, ?, ?);"),
        rows);
}

// Fills a zeroed slot with the score at offset 2 and the day at offset 4, both big-endian, the key
// at 6 and the value at 262. The key must fit in 256 bytes and the value in 24 for the fields to
// keep their offsets. The checksum is the XOR of the big-endian words from offset 2 to the end,
// written into the first word.
QByteArray firefoxSecuritySlot(const QByteArray& key, const QByteArray& value, quint16 score, quint16 day)
{
    QByteArray bytes(firefoxSecuritySlotSize, '\0');
    qToBigEndian(score, bytes.data() + 2);
    qToBigEndian(day, bytes.data() + 4);
    bytes.replace(6, key.size(), key);
    bytes.replace(6 + 256, value.size(), value);
    quint16 checksum = 0;
    for (qsizetype at = 2; at < firefoxSecuritySlotSize; at += 2)
        checksum ^= qFromBigEndian<quint16>(bytes.constData() + at);
    qToBigEndian(checksum, bytes.data());
    return bytes;
}

// Numbers logins from 1 in list order and reuses that number inside the guid. nextId is one past
// the last, so an empty list gives nextId 1 and an empty logins array. A login with an empty realm
// gets httpRealm null and its hostname as formSubmitURL. Otherwise the realm is quoted and
// formSubmitURL is null. Text goes into the JSON unescaped.
QByteArray firefoxLoginsJson(const QList<FirefoxLogin>& logins)
{
    QByteArray entries;
    int id = 0;
    for (const FirefoxLogin& login : logins) {
        ++id;
        const QByteArray realm = login.httpRealm.isEmpty() ? "null" : '"' + login.httpRealm.toUtf8() + '"';
        const QByteArray submit = login.httpRealm.isEmpty() ? '"' + login.hostname.toUtf8() + '"' : "null";
        // The separating comma goes before every entry except the first.
        entries += (entries.isEmpty() ? "" : ",") + QByteArray(R"({"id":)") + QByteArray::number(id) +
                   R"(,"hostname":")" + login.hostname.toUtf8() + R"(","httpRealm":)" + realm +
                   R"(,"formSubmitURL":)" + submit +
                   R"(,"usernameField":"u","passwordField":"p","encryptedUsername":"MDoEEPgAAAA=",)"
                   R"("encryptedPassword":"MDoEEPgAAAA=","guid":"{)" +
                   QByteArray::number(id) +
                   R"(}","encType":1,"timeCreated":1765200000000,"timeLastUsed":1765200000000,)"
                   R"("timePasswordChanged":1765200000000,"timesUsed":1,"syncCounter":0,)"
                   R"("everSynced":false,"encryptedUnknownFields":null})";
    }
    return R"({"nextId":)" + QByteArray::number(id + 1) + R"(,"logins":[)" + entries +
           R"(],"potentiallyVulnerablePasswords":[],"dismissedBreachAlertsByLoginGUID":{},"version":3})";
}

// Writes only loginsL; loginsM, loginsSyncMeta and breachesL stay empty. As in the JSON, an empty
// realm makes httpRealm NULL and formActionOrigin the hostname. The guid follows list position, so
// the second login gets {guid-2}. A deleted login is stored with is_deleted 1.
bool writeFirefoxLoginsDb(const QString& path, const QList<FirefoxLogin>& logins)
{
    QList<QVariantList> rows;
    int id = 0;
    for (const FirefoxLogin& login : logins) {
        ++id;
        const bool form = login.httpRealm.isEmpty();
        rows.append({login.hostname, form ? QVariant() : QVariant(login.httpRealm),
                     form ? QVariant(login.hostname) : QVariant(), QStringLiteral("{guid-%1}").arg(id),
                     login.deleted ? 1 : 0});
    }
    // The tables of Firefox ESR 153's "logins.db" (local logins and the synced mirror).
    const QString columns = QStringLiteral(
        "id INTEGER PRIMARY KEY AUTOINCREMENT, origin TEXT NOT NULL, httpRealm TEXT, formActionOrigin TEXT, "
        "usernameField TEXT, passwordField TEXT, timesUsed INTEGER NOT NULL DEFAULT 0, timeCreated INTEGER "
        "NOT NULL, timeLastUsed INTEGER, timePasswordChanged INTEGER NOT NULL, timeLastBreachAlertDismissed "
        "INTEGER, secFields TEXT, guid TEXT NOT NULL UNIQUE");
    return run(
        path,
        {QStringLiteral("CREATE TABLE loginsL (%1, local_modified INTEGER, is_deleted TINYINT NOT NULL "
                        "DEFAULT 0, sync_status TINYINT NOT NULL DEFAULT 0);")
             .arg(columns),
         QStringLiteral("CREATE TABLE loginsM (%1, server_modified INTEGER NOT NULL, is_overridden "
                        "TINYINT NOT NULL DEFAULT 0, enc_unknown_fields TEXT);")
             .arg(columns),
         QStringLiteral("CREATE INDEX idx_loginsM_is_overridden_origin ON loginsM (is_overridden, origin);"),
         QStringLiteral("CREATE INDEX idx_loginsL_is_deleted_origin ON loginsL (is_deleted, origin);"),
         QStringLiteral("CREATE TABLE loginsSyncMeta (key TEXT PRIMARY KEY, value NOT NULL);"),
         QStringLiteral("CREATE TABLE breachesL (id INTEGER PRIMARY KEY AUTOINCREMENT, encryptedPassword "
                        "TEXT);")},
        QStringLiteral("INSERT INTO loginsL (origin, httpRealm, formActionOrigin, usernameField, "
                       "passwordField, timeCreated, timePasswordChanged, secFields, guid, is_deleted) "
                       "VALUES (?, ?, ?, 'u', 'p', 1765200000000, 1765200000000, 'enc', ?, ?);"),
        rows);
}

// The table and column names are spliced into the SQL, and the host column is aliased to host so
// one reader serves every schema. A failure to open or query returns a one-element marker list.
// Real rows always contain a '|' and the markers do not, so no real row can match a marker.
QStringList contents(const QString& path, const QString& table, const QString& hostColumn)
{
    Sqlite sqlite;
    if (!sqlite.open(path))
        return {QStringLiteral("<cannot open>")};
    const auto rows =
        sqlite.executeQuery(QStringLiteral("SELECT %1 AS host, name FROM %2;").arg(hostColumn, table));
    if (!rows)
        return {QStringLiteral("<cannot read>")};
    QStringList found;
    for (const QVariantMap& row : *rows)
        found.append(row.value(QStringLiteral("host")).toString() + QLatin1Char('|') +
                     row.value(QStringLiteral("name")).toString());
    found.sort();
    return found;
}

// A failed query falls back to a single fake row, so the result is then the one entry "<cannot
// read>". An empty table gives an empty list.
QStringList channelIds(const QString& path)
{
    Sqlite sqlite;
    if (!sqlite.open(path))
        return {QStringLiteral("<cannot open>")};
    QStringList found;
    for (const QVariantMap& row :
         sqlite.executeQuery(QStringLiteral("SELECT origin FROM origin_bound_certs;"))
             .value_or(Sqlite::Rows{{{QStringLiteral("origin"), "<cannot read>"}}}))
        found.append(row.value(QStringLiteral("origin")).toString());
    found.sort();
    return found;
}

// SQLite's integrity_check returns exactly one row reading ok for a sound database. Any other row
// count or text counts as a failure, as does a failure to open or query.
bool passesIntegrityCheck(const QString& path)
{
    Sqlite sqlite;
    if (!sqlite.open(path))
        return false;
    const auto rows = sqlite.executeQuery(QStringLiteral("PRAGMA integrity_check;"));
    return rows && rows->size() == 1 && rows->first().value(QStringLiteral("integrity_check")) == "ok";
}

// A file shorter than 16 bytes reads fewer bytes and so never matches; a missing file fails to
// open.
bool isDatabase(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(16) == QByteArray("SQLite format 3\0", 16);
}

// Each row becomes "table:column=value,..." with columns in QVariantMap key order, which is sorted
// by name. The lines are then sorted, so row order within the file does not matter. A table whose
// query fails adds nothing. The "rows:" prefix keeps a database with no rows distinct from the
// empty string returned for a non-database.
QString rowsOf(const QString& path)
{
    if (!isDatabase(path))
        return QString();
    Sqlite sqlite;
    if (!sqlite.open(path))
        return QStringLiteral("unopenable");
    QStringList lines;
    const auto tables = sqlite.executeQuery(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name;"));
    for (const auto& table : tables.value_or(Sqlite::Rows())) {
        const QString name = table.value(QStringLiteral("name")).toString();
        const auto rows = sqlite.executeQuery(QStringLiteral("SELECT * FROM \"%1\";").arg(name));
        for (const auto& row : rows.value_or(Sqlite::Rows())) {
            QStringList values;
            for (auto it = row.cbegin(); it != row.cend(); ++it)
                values.append(it.key() + QLatin1Char('=') + it.value().toString());
            lines.append(name + QLatin1Char(':') + values.join(QLatin1Char(',')));
        }
    }
    lines.sort();
    return QStringLiteral("rows:") + lines.join(QLatin1Char('\n'));
}

QByteArray binaryCookies(const QList<Cookie>& cookies, int perPage, const QByteArray& settings)
{
    QList<QByteArray> pages;
    // Splits the cookies into runs of perPage, the last possibly shorter. perPage must be positive
    // for the loop to advance, and an empty cookie list gives no pages.
    for (qsizetype first = 0; first < cookies.size(); first += perPage) {
        const QList<Cookie> onPage = cookies.mid(first, perPage);
        QByteArray page;
        // A page is the big-endian word 0x100, the little-endian record count, one offset per
        // record, a zero word, and then the records.
        appendBe32(page, 0x100);
        appendLe32(page, quint32(onPage.size()));
        // Offsets count from the page start: 8 header bytes, 4 bytes per offset, and 4 for the
        // trailing zero. With two cookies, the first record sits at 8 + 8 + 4 = 20 and the second
        // at 20 plus the first record's size.
        quint32 offset = quint32(8 + 4 * onPage.size() + 4);
        QByteArray records;
        for (const Cookie& cookie : onPage) {
            appendLe32(page, offset);
            const QByteArray bytes = record(cookie);
            records += bytes;
            offset += quint32(bytes.size());
        }
        appendLe32(page, 0);
        pages.append(page + records);
    }
    // The file is the "cook" tag, the page count, each page's size, the pages, the checksum, a
    // fixed 8-byte trailer, and then settings. The count, sizes and checksum are big-endian.
    QByteArray file("cook");
    appendBe32(file, quint32(pages.size()));
    quint32 sum = 0;
    for (const QByteArray& page : pages) {
        appendBe32(file, quint32(page.size()));
        // The checksum adds the first byte of every 4-byte word of every page. For example, the
        // header words 00 00 01 00 and 02 00 00 00 contribute 0 + 2 = 2 before the page's offsets
        // are added.
        for (qsizetype at = 0; at < page.size(); at += 4)
            sum += quint8(page.at(at));
    }
    for (const QByteArray& page : pages)
        file += page;
    appendBe32(file, sum);
    file += QByteArray::fromHex("071720050000004b");
    return file + settings;
}

} // namespace CookieStores
