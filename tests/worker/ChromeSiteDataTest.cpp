/*
 * Tests the removal of site data from a browser profile: local storage in LevelDB and SQLite,
 * session storage, IndexedDB, Cache Storage, file systems and storage buckets, checking that only
 * the origins whose site is on the keep list survive. Each test unpacks or builds a profile inside
 * a Sandbox home and runs one cleaner, or the whole worker. It then reads the stores back through
 * the SiteDataSupport helpers and compares them with snapshots taken before the pass. The helpers
 * in the anonymous namespace map LevelDB keys to origins and build large databases, and most tests
 * share keepFavourite and the localStorage path. Some tests need their environment: chattr, a
 * built worker executable, a keyring or a real browser. Two of them skip when their tool is
 * missing.
 */
#include "worker/ChromeSiteData.h"
#include "LockHolder.h"
#include "Sandbox.h"
#include "SiteDataSupport.h"
#include "TestKeyring.h"
#include "platform/FileLock.h"
#include "worker/ChromeFileSystem.h"
#include "worker/ChromeLocalStorage.h"
#include "worker/ChromeSessionStorage.h"
#include "worker/SiteOrigin.h"
#include "worker/Sqlite.h"
#include "worker/WorkerAppDelegate.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <leveldb/db.h>

#include <fcntl.h>
#include <unistd.h>

using namespace SiteDataSupport;

namespace {

const KeepList keepFavourite{{QStringLiteral("127.0.0.1")}, false};
// The local storage database relative to the profile folder. It is joined both to an unpacked
// profile's root and to the browser's folder in the sandbox home.
const QString localStorage = QStringLiteral("Default/Local Storage/leveldb");

// The storage key of an entry as the browser writes it; empty for "VERSION".
QByteArray storageKeyOf(const QByteArray& key)
{
    if (key.startsWith("METAACCESS:"))
        return key.mid(11);
    if (key.startsWith("META:"))
        return key.mid(5);
    if (key.startsWith('_'))
        return key.mid(1, key.indexOf('\0') - 1);
    return {};
}

// Selects entries by the own origin of their storage key, so a key partitioned under another site
// counts for the site that wrote it. The expected favourite sets in the tests below are measured
// with this.
QMap<QByteArray, QByteArray> entriesOf(const QMap<QByteArray, QByteArray>& entries, const QByteArray& origin)
{
    QMap<QByteArray, QByteArray> selected;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        if (SiteOrigin::ownOrigin(QString::fromUtf8(storageKeyOf(it.key()))) == QLatin1String(origin))
            selected.insert(it.key(), it.value());
    }
    return selected;
}

// A database of `origins` origins with `keys` entries of 1 KiB each; origin 0 is 127.0.0.1.
bool writeLargeLevelDb(const QString& folder, int origins, int keys)
{
    // Holds 1 + origins * (1 + keys) entries: 60 origins of 400 keys give 24061, of which 401 (one
    // META and 400 data keys) are the favourite's. Key numbers are padded on the left with '0' to
    // 120 digits. Each value is a one-byte prefix followed by the entry's number repeated 170
    // (1024 / 6) times.
    QList<std::pair<QByteArray, QByteArray>> entries{{"VERSION", "1"}};
    for (int o = 0; o < origins; ++o) {
        const QByteArray origin = "http://127.0.0." + QByteArray::number(o + 1) + ":80";
        entries.append({"META:" + origin, "meta"});
        for (int k = 0; k < keys; ++k)
            entries.append({'_' + origin + '\0' + QByteArray::number(k).rightJustified(120, '0'),
                            QByteArray(1, '\1') + QByteArray::number(o * keys + k).repeated(1024 / 6)});
    }
    return writeLevelDb(folder, entries);
}

// Names are sorted, and System lets broken links and other special entries show up. Hidden entries
// are not listed.
QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
}

} // namespace

// A Qt Test fixture: each private slot is one test, run in declaration order by
// QTEST_GUILESS_MAIN.
class ChromeSiteDataTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void originsAreJudgedByTheirOwnSite()
    {
        // The own origin is the part before "^", without the trailing slash. Any partition or
        // context suffix is dropped.
        QCOMPARE(SiteOrigin::ownOrigin(u"https://a.com/^0https://b.com"), QStringLiteral("https://a.com"));
        QCOMPARE(SiteOrigin::ownOrigin(u"http://a.com:8080^userContextId=2"),
                 QStringLiteral("http://a.com:8080"));
        // webHost drops the scheme and port and keeps IPv6 brackets.
        QCOMPARE(SiteOrigin::webHost(u"https://www.a.com:443"), QStringLiteral("www.a.com"));
        QCOMPARE(SiteOrigin::webHost(u"http://[::1]:80"), QStringLiteral("[::1]"));
        // Each input yields an empty result. The message names the input that failed.
        for (const auto* unparsed : {u"chrome-extension://abcdef", u"file://", u"https://",
                                     u"https://a.com:x", u"nonsense", u"https://user@a.com", u"http://[::1"})
            QVERIFY2(!SiteOrigin::webHost(QStringView(unparsed)), qPrintable(QString::fromUtf16(unparsed)));
        const KeepList keep{{QStringLiteral("example.com")}, false};
        // Judged by the own origin: a subdomain of a kept site stays even when partitioned under
        // another site, and a removed site stays removed when partitioned under a kept one.
        QVERIFY(!SiteOrigin::isRemoved(u"https://mail.example.com/^0https://other.com", keep));
        QVERIFY(SiteOrigin::isRemoved(u"https://other.com/^0https://example.com", keep));
        // Non-web origins are never removed, even with an empty keep list.
        QVERIFY(!SiteOrigin::isRemoved(u"chrome-extension://abcdef", KeepList()));
        // A folder identifier of the form scheme_host_port becomes an origin. An identifier with
        // no underscore, or with an empty host, is rejected.
        QCOMPARE(ChromeSiteData::originOfIdentifier(u"https_www.a.com_0"),
                 QStringLiteral("https://www.a.com:0"));
        QVERIFY(!ChromeSiteData::originOfIdentifier(u"nounderscore"));
        QVERIFY(!ChromeSiteData::originOfIdentifier(u"http__80"));
    }

    // The profile written by the real Chromium: every store of the sites not kept goes, the
    // favourite's stay byte for byte, and the worker counts one per origin and store.
    void passOverRealProfile()
    {
        // Sandbox gives a temporary home, and homePath resolves paths inside it.
        Sandbox sandbox;
        const QString base = sandbox.homePath(QStringLiteral("Library/Application Support/Chromium"));
        QVERIFY(unpack(QStringLiteral("chromium.tar.gz"), base));
        // A Local State listing a profile named Default sits beside the unpacked profile, as the
        // browser keeps one.
        QVERIFY(sandbox.writeFile(QStringLiteral("Library/Application Support/Chromium/Local State"),
                                  R"({"profile":{"info_cache":{"Default":{"name":"Person 1"}}}})"));
        const QString leveldb = base + QLatin1Char('/') + localStorage;
        const auto before = readLevelDb(leveldb);
        QVERIFY(before);
        // Checking the count first keeps the comparison after the pass from passing on an empty
        // set.
        const auto favourite = entriesOf(*before, "http://127.0.0.1:8601");
        QCOMPARE(favourite.size(), 2 + 4);
        QVERIFY(!entriesOf(*before, "http://127.0.0.2:8602").isEmpty());
        QVERIFY(!entriesOf(*before, "http://127.0.0.3:8603").isEmpty());
        // Bucket folder "2" exists before the pass and is checked gone after it.
        QVERIFY(namesIn(base + QStringLiteral("/Default/WebStorage")).contains(QStringLiteral("2")));
        const QStringList cachesBefore =
            namesIn(base + QStringLiteral("/Default/Service Worker/CacheStorage"));
        // Three Cache Storage folders exist, of which only the favourite's is expected to stay.
        QCOMPARE(cachesBefore.size(), 3);
        // Of the session storage, the favourite's namespace entry and the map it names stay.
        const QString session = base + QStringLiteral("/Default/Session Storage");
        const auto sessionBefore = readLevelDb(session);
        QVERIFY(sessionBefore);
        // The expected session storage is "version", the favourite's namespace entry, and the
        // entries of the map that entry names. For a namespace value of "0" the map prefix is
        // "map-0-".
        QMap<QByteArray, QByteArray> sessionKept{{"version", "1"}};
        QByteArray favouriteMap;
        for (auto it = sessionBefore->cbegin(); it != sessionBefore->cend(); ++it) {
            if (it.key().startsWith("namespace-") && it.key().endsWith("-http://127.0.0.1:8601/")) {
                sessionKept.insert(it.key(), it.value());
                favouriteMap = "map-" + it.value() + '-';
            }
        }
        // Two entries mean exactly one namespace entry of the favourite was found. This also
        // guarantees favouriteMap is not empty, which would otherwise match every key in the next
        // loop.
        QCOMPARE(sessionKept.size(), 2);
        for (auto it = sessionBefore->cbegin(); it != sessionBefore->cend(); ++it) {
            if (it.key().startsWith(favouriteMap))
                sessionKept.insert(it.key(), it.value());
        }
        // Exactly one map entry belongs to the favourite.
        QCOMPARE(sessionKept.size(), 3);

        // Of the file systems, the favourite's folder and entry stay.
        const QString fileSystem = base + QStringLiteral("/Default/File System");
        const auto fileSystemsBefore = readLevelDb(fileSystem + QStringLiteral("/Origins"));
        QVERIFY(fileSystemsBefore);
        // LAST_PATH plus three ORIGIN: entries, the keys checked after the pass.
        QCOMPARE(fileSystemsBefore->size(), 1 + 3);
        // The value is the origin's folder name inside File System, and its files lie under that
        // folder's t/00.
        const QByteArray favouriteFileSystem = fileSystemsBefore->value("ORIGIN:http_127.0.0.1_8601");
        QVERIFY(!favouriteFileSystem.isEmpty());
        const QByteArray favouriteFiles =
            folderBytes(fileSystem + QLatin1Char('/') + QString::fromLatin1(favouriteFileSystem + "/t/00"));
        QVERIFY(favouriteFiles.contains("fs-value-http://127.0.0.1:8601"));

        // The worker is built with no arguments and is driven directly through
        // removeNonFavLocalStorage.
        WorkerAppDelegate worker({});
        // Two origins, each with local storage, session storage, IndexedDB, Cache Storage, a file
        // system and service workers, and the bucket of 127.0.0.2 partitioned under the favourite.
        QCOMPARE(worker.removeNonFavLocalStorage(PassContext::forBrowser(Browser::Chromium, keepFavourite)),
                 13);
        // The whole session database must equal the expected map, so any other entry left behind
        // fails.
        QCOMPARE(readLevelDb(session), sessionKept);
        const auto fileSystemsAfter = readLevelDb(fileSystem + QStringLiteral("/Origins"));
        QVERIFY(fileSystemsAfter);
        // QMap keys come sorted, so LAST_PATH precedes the ORIGIN: key. LAST_PATH keeps its value.
        QCOMPARE(fileSystemsAfter->keys(), (QList<QByteArray>{"LAST_PATH", "ORIGIN:http_127.0.0.1_8601"}));
        QCOMPARE(fileSystemsAfter->value("LAST_PATH"), fileSystemsBefore->value("LAST_PATH"));
        // Only the favourite's folder and the Origins database remain.
        QCOMPARE(namesIn(fileSystem),
                 (QStringList{QString::fromLatin1(favouriteFileSystem), QStringLiteral("Origins")}));
        QCOMPARE(
            folderBytes(fileSystem + QLatin1Char('/') + QString::fromLatin1(favouriteFileSystem + "/t/00")),
            favouriteFiles);

        const auto after = readLevelDb(leveldb);
        QVERIFY(after);
        QCOMPARE(entriesOf(*after, "http://127.0.0.1:8601"), favourite);
        QCOMPARE(after->value("VERSION"), QByteArray("1"));
        // The one extra entry is VERSION.
        QCOMPARE(after->size(), favourite.size() + 1); // partitioned keys of 127.0.0.2 included
        QCOMPARE(namesIn(base + QStringLiteral("/Default/IndexedDB")),
                 QStringList{QStringLiteral("http_127.0.0.1_8601.indexeddb.leveldb")});
        const QStringList cachesAfter =
            namesIn(base + QStringLiteral("/Default/Service Worker/CacheStorage"));
        QCOMPARE(cachesAfter.size(), 1);
        const QString kept =
            base + QStringLiteral("/Default/Service Worker/CacheStorage/") + cachesAfter.first();
        QFile index(kept + QStringLiteral("/index.txt"));
        QVERIFY(index.open(QIODevice::ReadOnly));
        // The remaining cache folder's index must name the favourite's origin.
        QCOMPARE(ChromeSiteData::originOfCacheIndex(index.readAll()),
                 QStringLiteral("http://127.0.0.1:8601/"));
        QVERIFY(!namesIn(base + QStringLiteral("/Default/WebStorage")).contains(QStringLiteral("2")));
        // The quota database keeps a bucket row only for the favourite.
        Sqlite quota;
        QVERIFY(quota.open(base + QStringLiteral("/Default/WebStorage/QuotaManager")));
        const auto buckets = quota.executeQuery(QStringLiteral("SELECT storage_key FROM buckets"));
        QVERIFY(buckets);
        QCOMPARE(buckets->size(), 1);
        QCOMPARE(buckets->first().value(QStringLiteral("storage_key")).toString(),
                 QStringLiteral("http://127.0.0.1:8601/"));

        // A second pass finds nothing more.
        QCOMPARE(worker.removeNonFavLocalStorage(PassContext::forBrowser(Browser::Chromium, keepFavourite)),
                 0);
    }

    // With secure deletion on, the files LevelDB discards are overwritten before they go: a
    // descriptor still open on the browser's log sees none of the removed values.
    void secureDeletionLeavesNoRemovedValue()
    {
        // The insecure run is the control: there the old log still shows the removed values, which
        // proves the test can detect them.
        for (const bool secure : {false, true}) {
            Sandbox sandbox;
            const QString profile = sandbox.homePath(QStringLiteral("profile"));
            QVERIFY(unpack(QStringLiteral("chromium.tar.gz"), profile));
            const QString leveldb = profile + QLatin1Char('/') + localStorage;
            // The log is opened before the pass, so the descriptor still reads the file after it
            // is unlinked, as POSIX allows. Only an overwrite in place changes what it reads.
            QFile oldLog(leveldb + QStringLiteral("/000003.log"));
            QVERIFY(oldLog.open(QIODevice::ReadOnly));
            QCOMPARE(ChromeLocalStorage::cleanLevelDb(leveldb, keepFavourite, SecureRemoval(secure)), 2);
            QVERIFY(!QFileInfo::exists(oldLog.fileName()));
            const QByteArray discarded = oldLog.readAll();
            const QByteArray remaining = folderBytes(leveldb);
            for (const QByteArray& removed :
                 {QByteArray("local-value-http://127.0.0.2:8602"),
                  QByteArray("local-value-http://127.0.0.3:8603"), QByteArray("large-value-")}) {
                QVERIFY2(!remaining.contains(removed), removed.constData());
                QCOMPARE(discarded.contains(removed), !secure);
            }
            // Nor does any file still name a removed origin (as a key bound in the manifest).
            for (const QByteArray& origin : {QByteArray("127.0.0.2:8602"), QByteArray("127.0.0.3:8603")})
                QVERIFY2(!remaining.contains(origin), origin.constData());
            // The favourite keeps the 6 entries counted in passOverRealProfile.
            QCOMPARE(entriesOf(*readLevelDb(leveldb), "http://127.0.0.1:8601").size(), 6);
        }
    }

    void sqliteLocalStorage()
    {
        Sandbox sandbox;
        const QString path = sandbox.homePath(QStringLiteral("LocalStorage"));
        {
            Sqlite database;
            QVERIFY(database.open(path));
            QVERIFY(database.executeNonQuery(QStringLiteral(
                "CREATE TABLE maps(row_id INTEGER PRIMARY KEY AUTOINCREMENT, storage_key BLOB NOT NULL, "
                "last_accessed INTEGER, last_modified INTEGER, total_size INTEGER)")));
            QVERIFY(database.executeNonQuery(
                QStringLiteral("CREATE TABLE map_entries(map_id INTEGER, key BLOB, value BLOB, PRIMARY "
                               "KEY(map_id, key)) WITHOUT ROWID")));
            // The maps get row ids 1 to 5 in list order. These are example.com, other.com,
            // other.com partitioned under example.com, an extension, and a host that is not UTF-8.
            int id = 0;
            for (const QByteArray& key :
                 {QByteArray("https://example.com/"), QByteArray("https://other.com/"),
                  QByteArray("https://other.com/^0https://example.com"),
                  QByteArray("chrome-extension://abc/"), QByteArray("https://\xff.com/")}) {
                ++id;
                QVERIFY(database.executeNonQuery(
                    QStringLiteral("INSERT INTO maps(row_id, storage_key) VALUES (?, ?)"),
                    QVariantList{id, key}));
                QVERIFY(database.executeNonQuery(QStringLiteral("INSERT INTO map_entries VALUES (?, ?, ?)"),
                                                 QVariantList{id, QByteArray("k"), QByteArray("v")}));
            }
        }
        const KeepList keep{{QStringLiteral("example.com")}, false};
        QCOMPARE(ChromeLocalStorage::cleanSqlite(path, keep, SecureRemoval(true)), 1);
        Sqlite database;
        QVERIFY(database.open(path));
        const auto maps = database.executeQuery(QStringLiteral("SELECT row_id FROM maps ORDER BY row_id"));
        QVERIFY(maps);
        QCOMPARE(maps->size(), 3);
        // Ordered ids 1, 4 and 5 remain: the extension and the non-UTF-8 key stay alongside the
        // kept site.
        QCOMPARE(maps->at(1).value(QStringLiteral("row_id")).toString(), QStringLiteral("4"));
        const auto entries =
            database.executeQuery(QStringLiteral("SELECT map_id FROM map_entries ORDER BY map_id"));
        QVERIFY(entries);
        // The entries of the removed maps go with them, leaving one entry for each of the three
        // maps.
        QCOMPARE(entries->size(), 3);
    }

    // An edit another connection holds off removes nothing: no site is told as removed, the edit
    // counts as failed, and the next pass, once the database is free, removes and tells the site.
    void heldSqliteLocalStorageRemovesNoSite()
    {
        Sandbox sandbox;
        const QString path = sandbox.homePath(QStringLiteral("LocalStorage"));
        {
            Sqlite database;
            QVERIFY(database.open(path));
            QVERIFY(database.executeNonQuery(
                QStringLiteral("CREATE TABLE maps(row_id INTEGER PRIMARY KEY, storage_key BLOB NOT NULL)")));
            QVERIFY(database.executeNonQuery(
                QStringLiteral("CREATE TABLE map_entries(map_id INTEGER, key BLOB)")));
            QVERIFY(database.executeNonQuery(
                QStringLiteral("INSERT INTO maps VALUES (1, ?), (2, ?)"),
                QVariantList{QByteArray("https://example.com/"), QByteArray("https://other.com/")}));
            QVERIFY(database.executeNonQuery(
                QStringLiteral("INSERT INTO map_entries VALUES (1, 'k'), (2, 'k')")));
        }
        const KeepList keep{{QStringLiteral("example.com")}, false};
        Sqlite holder;
        QVERIFY(holder.open(path));
        // BEGIN IMMEDIATE takes SQLite's reserved lock, so the cleaner's connection cannot start
        // its own write until the rollback.
        QVERIFY(holder.executeNonQuery(QStringLiteral("BEGIN IMMEDIATE;")));
        const SecureRemoval held(false);
        // The blocked edit removes nothing and returns 0.
        QCOMPARE(ChromeLocalStorage::cleanSqlite(path, keep, held), 0);
        // Rolling back releases the lock before the next pass.
        QVERIFY(holder.executeNonQuery(QStringLiteral("ROLLBACK;")));
        QCOMPARE(held.tally().failed, 1);
        QVERIFY(held.sites().sites().isEmpty());
        // Counts the rows of maps on a fresh connection. It gives -1 if the database does not open
        // and 0 if the query fails.
        const auto rows = [&path] {
            Sqlite database;
            return database.open(path) ? database.executeQuery(QStringLiteral("SELECT row_id FROM maps"))
                                             .value_or(Sqlite::Rows())
                                             .size()
                                       : -1;
        };
        QCOMPARE(rows(), 2);

        // A new SecureRemoval keeps this pass's tally and sites apart from the held pass.
        const SecureRemoval next(false);
        QCOMPARE(ChromeLocalStorage::cleanSqlite(path, keep, next), 1);
        QCOMPARE(next.tally().failed, 0);
        QCOMPARE(rows(), 1);
        const QList<SiteCounts> sites = next.sites().sites();
        QCOMPARE(sites.size(), 1);
        // The site is told by its host, with one storage counted.
        QCOMPARE(sites.first().site, QStringLiteral("other.com"));
        QCOMPARE(sites.first().storage, 1);
    }

    // A site's IndexedDB whose folder cannot go (a file even root cannot unlink) is neither counted
    // nor told as removed; the other site's is.
    void indexedDbThatStaysIsNotToldAsRemoved()
    {
        Sandbox sandbox;
        const QString folder = sandbox.homePath(QStringLiteral("IndexedDB"));
        // Neither folder is the favourite's, so both are due to go.
        for (const char* site : {"https_other.com_0", "https_third.com_0"})
            QVERIFY(sandbox.writeFile(
                QStringLiteral("IndexedDB/%1.indexeddb.leveldb/000003.log").arg(QLatin1StringView(site)),
                "x"));
        const QString stuck = folder + QStringLiteral("/https_third.com_0.indexeddb.leveldb/000003.log");
        // chattr exits non-zero when the immutable flag cannot be set, for example without
        // privileges or on a file system lacking it. The test then skips.
        const auto immutable = [&](bool on) {
            return QProcess::execute(QStringLiteral("chattr"),
                                     {on ? QStringLiteral("+i") : QStringLiteral("-i"), stuck}) == 0;
        };
        if (!immutable(true))
            QSKIP("this file system has no immutable files");
        // The guard clears the flag on every exit, so the file can be unlinked again once the test
        // ends.
        const auto mutableAgain = qScopeGuard([&] { immutable(false); });
        const SecureRemoval removal(false);
        // Only other.com is counted. The folder that stays shows up as one failure in the tally
        // instead.
        QCOMPARE(ChromeSiteData::cleanIndexedDb(folder, keepFavourite, removal), 1);
        QCOMPARE(removal.tally().failed, 1);
        const QList<SiteCounts> sites = removal.sites().sites();
        QCOMPARE(sites.size(), 1);
        QCOMPARE(sites.first().site, QStringLiteral("other.com"));
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/https_other.com_0.indexeddb.leveldb")));
        QVERIFY(QFileInfo::exists(stuck));
    }

    // Databases that do not open cleanly, or are not of the version written today, stay as they are.
    void badDatabasesStayUntouched()
    {
        Sandbox sandbox;
        const QString newer = sandbox.homePath(QStringLiteral("newer"));
        QVERIFY(writeLevelDb(newer, {{"VERSION", "2"}, {QByteArray("_http://a.com\0k", 15), "v"}}));
        QCOMPARE(ChromeLocalStorage::cleanLevelDb(newer, KeepList(), SecureRemoval(false)), 0);
        QCOMPARE(readLevelDb(newer)->size(), 2);

        const QString odd = sandbox.homePath(QStringLiteral("odd"));
        // Only a.com's three entries are parseable and removable: 8 entries minus 3 leave 5, and
        // one origin is counted.
        QVERIFY(writeLevelDb(odd, {{"VERSION", "1"},
                                   {QByteArray("_http://\xff\xfe.com\0k", 16), "not UTF-8"},
                                   {QByteArray("_chrome-extension://abc\0k", 25), "extension"},
                                   {QByteArray("_garbage\0k", 10), "no origin"},
                                   {"_no-terminator", "no key"},
                                   {QByteArray("_http://a.com\0k", 15), "removed"},
                                   {"META:http://a.com", "removed"},
                                   {"METAACCESS:http://a.com", "removed"}}));
        QCOMPARE(ChromeLocalStorage::cleanLevelDb(odd, KeepList(), SecureRemoval(false)), 1);
        QCOMPARE(readLevelDb(odd)->size(), 5);

        const QString corrupt = sandbox.homePath(QStringLiteral("corrupt"));
        // Three origins of 100 keys each give 304 entries, enough for compaction to write table
        // files.
        QVERIFY(writeLargeLevelDb(corrupt, 3, 100));
        {
            // CompactRange over the whole key range moves the log's contents into .ldb tables. The
            // tables are then damaged with 64 bytes written at their middles.
            leveldb::DB* opened = nullptr; // compacted into tables, which are then damaged
            QVERIFY(leveldb::DB::Open(leveldb::Options(), corrupt.toStdString(), &opened).ok());
            opened->CompactRange(nullptr, nullptr);
            delete opened;
        }
        for (const QString& name : QDir(corrupt).entryList({QStringLiteral("*.ldb")})) {
            QFile table(corrupt + QLatin1Char('/') + name);
            QVERIFY(table.open(QIODevice::ReadWrite));
            QVERIFY(table.seek(table.size() / 2));
            QVERIFY(table.write(QByteArray(64, 'X')) == 64);
        }
        // Opening may start a new manifest, as any open does; the tables stay as they are.
        const auto tables = [&] {
            QByteArray bytes;
            for (const QString& name :
                 QDir(corrupt).entryList({QStringLiteral("*.ldb")}, QDir::Files, QDir::Name)) {
                QFile table(corrupt + QLatin1Char('/') + name);
                bytes += name.toUtf8() + (table.open(QIODevice::ReadOnly) ? table.readAll() : QByteArray());
            }
            return bytes;
        };
        const QByteArray damaged = tables();
        // A database that fails to read is left alone: the count is 0 and the table bytes match.
        QCOMPARE(ChromeLocalStorage::cleanLevelDb(corrupt, keepFavourite, SecureRemoval(false)), 0);
        QCOMPARE(tables(), damaged);
        // readLevelDb fails on the damaged tables, which shows the damage is real.
        QVERIFY(!readLevelDb(corrupt));

        // Not a database, or a link in place of one: nothing is created or followed.
        QVERIFY(sandbox.writeFile(QStringLiteral("empty/README"), "x"));
        QCOMPARE(ChromeLocalStorage::cleanLevelDb(sandbox.homePath(QStringLiteral("empty")), KeepList(),
                                                  SecureRemoval(false)),
                 0);
        QCOMPARE(namesIn(sandbox.homePath(QStringLiteral("empty"))), QStringList{QStringLiteral("README")});
        // Cleaning through a link to a database returns 0.
        QVERIFY(QFile::link(odd, sandbox.homePath(QStringLiteral("link"))));
        QCOMPARE(ChromeLocalStorage::cleanLevelDb(sandbox.homePath(QStringLiteral("link")), KeepList(),
                                                  SecureRemoval(false)),
                 0);
        QCOMPARE(readLevelDb(odd)->size(), 5);
    }

    // A file system's folder goes before its entry: an entry whose folder is already gone (a pass cut
    // short) is finished; a folder that stays (a link, one a kept entry shares) keeps its entry. An
    // entry that names no folder of the browser's leaves the database whole.
    void fileSystemFoldersBeforeTheirEntries()
    {
        Sandbox sandbox;
        const QString folder = sandbox.homePath(QStringLiteral("File System"));
        // Folder 000 belongs to the favourite and 002 to a removed site. 001 is a link to a folder
        // outside, and 003 and 004 have no folder.
        QVERIFY(sandbox.writeFile(QStringLiteral("File System/000/t/00/00000001"), "favourite"));
        QVERIFY(sandbox.writeFile(QStringLiteral("File System/002/t/00/00000001"), "removed"));
        QVERIFY(sandbox.writeFile(QStringLiteral("elsewhere/t/00/00000001"), "outside"));
        QVERIFY(QFile::link(sandbox.homePath(QStringLiteral("elsewhere")), folder + QStringLiteral("/001")));
        const QString origins = folder + QStringLiteral("/Origins");
        QVERIFY(writeLevelDb(origins, {{"LAST_PATH", "004"},
                                       {"ORIGIN:http_127.0.0.1_8601", "000"},
                                       {"ORIGIN:http_127.0.0.2_8602", "001"},
                                       {"ORIGIN:http_127.0.0.3_8603", "002"},
                                       {"ORIGIN:http_127.0.0.4_8604", "003"},
                                       {"ORIGIN:http_127.0.0.5_8605", "000"},
                                       {"ORIGIN:chrome-extension_abc_0", "004"}}));
        QCOMPARE(ChromeFileSystem::clean(folder, keepFavourite, SecureRemoval(false)), 2);
        QCOMPARE(
            readLevelDb(origins)->keys(),
            (QList<QByteArray>{"LAST_PATH", "ORIGIN:chrome-extension_abc_0", "ORIGIN:http_127.0.0.1_8601",
                               "ORIGIN:http_127.0.0.2_8602", "ORIGIN:http_127.0.0.5_8605"}));
        QCOMPARE(namesIn(folder),
                 (QStringList{QStringLiteral("000"), QStringLiteral("001"), QStringLiteral("Origins")}));
        QCOMPARE(folderBytes(sandbox.homePath(QStringLiteral("elsewhere/t/00"))), QByteArray("outside"));

        // Writing into the existing database adds this entry to the 5 left. Its path leads outside
        // the folder, so the pass returns 0 and all 6 entries stay.
        QVERIFY(writeLevelDb(origins, {{"ORIGIN:http_127.0.0.6_8606", "../elsewhere"}}));
        QCOMPARE(ChromeFileSystem::clean(folder, keepFavourite, SecureRemoval(false)), 0);
        QCOMPARE(readLevelDb(origins)->size(), 6);
        QCOMPARE(folderBytes(sandbox.homePath(QStringLiteral("elsewhere/t/00"))), QByteArray("outside"));
    }

    // While another process holds a database's LOCK (the browser runs), its store stays.
    // Maps shared by cloned tabs go once no kept entry names them; a key that is not UTF-8 stays with
    // its map; a database of another version or with an entry the browser would not read stays whole.
    void sessionStorageMapsAndOddDatabases()
    {
        Sandbox sandbox;
        const QString folder = sandbox.homePath(QStringLiteral("Session Storage"));
        // Two tabs' namespace prefixes. Each namespace entry's value is the id of the map holding
        // that origin's data.
        const QByteArray tab1 = "namespace-11111111_2222_3333_4444_555555555555-";
        const QByteArray tab2 = "namespace-66666666_7777_8888_9999_000000000000-";
        QVERIFY(writeLevelDb(folder, {{"version", "1"},
                                      {"next-map-id", "4"},
                                      {"namespace-", ""},
                                      {tab1 + "http://127.0.0.1:8601/", "0"},
                                      {tab1 + "http://a.com/", "1"},
                                      {tab2 + "http://a.com/", "1"},
                                      {tab2 + "http://b.com/", "2"},
                                      {tab2 + "http://\xff.com/", "3"},
                                      {"map-0-k", "kept"},
                                      {"map-1-k", "shared"},
                                      {"map-10-k", "another map"},
                                      {"map-2-k", "b"},
                                      {"map-3-k", "odd"}}));
        // a.com (map 1, shared by both tabs) and b.com (map 2) go, which is 2 sites. The non-UTF-8
        // origin's entry and map 3 stay. "map-10-k" survives because the prefix of map 1 is
        // "map-1-", dash included.
        QCOMPARE(ChromeSessionStorage::clean(folder, keepFavourite, SecureRemoval(false)), 2);
        QCOMPARE(readLevelDb(folder)->keys(),
                 (QList<QByteArray>{"map-0-k", "map-10-k", "map-3-k", "namespace-",
                                    tab1 + "http://127.0.0.1:8601/", tab2 + "http://\xff.com/", "next-map-id",
                                    "version"}));

        // One database has version 2, the other a namespace value that is no map id. Each must
        // come back identical with a count of 0.
        for (const QByteArray& odd : {QByteArray("version=2"), QByteArray("map=x")}) {
            const QString other = sandbox.homePath(QString::fromLatin1(odd));
            QVERIFY(writeLevelDb(other, {{"version", odd == "version=2" ? "2" : "1"},
                                         {tab1 + "http://a.com/", odd == "map=x" ? "x" : "1"},
                                         {"map-1-k", "v"}}));
            const auto before = readLevelDb(other);
            QCOMPARE(ChromeSessionStorage::clean(other, keepFavourite, SecureRemoval(false)), 0);
            QCOMPARE(readLevelDb(other), before);
        }
    }

    void lockedStoresStay()
    {
        Sandbox sandbox;
        const QString profile = sandbox.homePath(QStringLiteral("profile/Default"));
        QVERIFY(unpack(QStringLiteral("chromium.tar.gz"), sandbox.homePath(QStringLiteral("profile"))));
        const QString leveldb = profile + QStringLiteral("/Local Storage/leveldb");
        const QByteArray untouched = folderBytes(leveldb);
        {
            // While the local storage LOCK is held, both the whole-profile pass and the direct
            // clean return 0. Even the three IndexedDB folders stay.
            const LockHolder lock(leveldb + QStringLiteral("/LOCK"));
            QVERIFY(lock.isLocked());
            QCOMPARE(ChromeSiteData::clean(profile, keepFavourite, SecureRemoval(false)), 0);
            QCOMPARE(ChromeLocalStorage::cleanLevelDb(leveldb, keepFavourite, SecureRemoval(false)), 0);
            QCOMPARE(folderBytes(leveldb), untouched);
            QCOMPARE(namesIn(profile + QStringLiteral("/IndexedDB")).size(), 3);
        }
        const QString idb = profile + QStringLiteral("/IndexedDB");
        const LockHolder lock(idb + QStringLiteral("/http_127.0.0.2_8602.indexeddb.leveldb/LOCK"));
        QVERIFY(lock.isLocked());
        // A link named like a store is not followed; a malformed cache index leaves its folder.
        QVERIFY(sandbox.writeFile(QStringLiteral("elsewhere/keep.txt"), "mine"));
        QVERIFY(QFile::link(sandbox.homePath(QStringLiteral("elsewhere")),
                            idb + QStringLiteral("/http_a.com_0.indexeddb.leveldb")));
        QVERIFY(sandbox.writeFile(QStringLiteral("profile/Default/Service Worker/CacheStorage/bad/index.txt"),
                                  "\x12\x7f"));
        // One folder goes. The favourite's, the locked one and the link remain, and the link's
        // target is untouched.
        QCOMPARE(ChromeSiteData::cleanIndexedDb(idb, keepFavourite, SecureRemoval(false)), 1);
        QCOMPARE(namesIn(idb), (QStringList{QStringLiteral("http_127.0.0.1_8601.indexeddb.leveldb"),
                                            QStringLiteral("http_127.0.0.2_8602.indexeddb.leveldb"),
                                            QStringLiteral("http_a.com_0.indexeddb.leveldb")}));
        QVERIFY(QFileInfo::exists(sandbox.homePath(QStringLiteral("elsewhere/keep.txt"))));
        // Two cache folders go, while the folder whose index does not parse stays.
        QCOMPARE(ChromeSiteData::cleanCacheStorage(profile + QStringLiteral("/Service Worker/CacheStorage"),
                                                   keepFavourite, SecureRemoval(false)),
                 2);
        QVERIFY(QFileInfo::exists(profile + QStringLiteral("/Service Worker/CacheStorage/bad/index.txt")));

        // Buckets: one whose database is locked and one whose folder is a link stay, rows included;
        // the row of a bucket without a folder goes.
        const QString webStorage = profile + QStringLiteral("/WebStorage");
        // Locks the IndexedDB inside bucket 2, and folder 4 is made a link to the folder outside.
        const LockHolder bucketLock(webStorage + QStringLiteral("/2/IndexedDB/indexeddb.leveldb/LOCK"));
        QVERIFY(bucketLock.isLocked());
        QVERIFY(
            QFile::link(sandbox.homePath(QStringLiteral("elsewhere")), webStorage + QStringLiteral("/4")));
        // Neither the locked bucket nor the linked one is removed, so the count is 0. Bucket rows
        // 1, 2 and 4 remain.
        QCOMPARE(ChromeSiteData::cleanBuckets(webStorage, keepFavourite, SecureRemoval(false)), 0);
        QVERIFY(QFileInfo::exists(webStorage + QStringLiteral("/2/IndexedDB")));
        QVERIFY(QFileInfo::exists(sandbox.homePath(QStringLiteral("elsewhere/keep.txt"))));
        Sqlite quota;
        QVERIFY(quota.open(webStorage + QStringLiteral("/QuotaManager")));
        const auto rows = quota.executeQuery(QStringLiteral("SELECT id FROM buckets ORDER BY id"));
        QVERIFY(rows);
        QStringList ids;
        for (const Sqlite::Row& row : *rows)
            ids.append(row.value(QStringLiteral("id")).toString());
        QCOMPARE(ids, (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4")}));
    }

    // A worker killed at any moment of its pass (the edit and the compaction included) leaves a
    // database that opens with every entry of the favourite; the next pass finishes the work.
    void killedAtAnyMomentLeavesAnOpenableDatabase()
    {
        Sandbox sandbox;
        // The worker runs as its own process in the sandbox's environment, with a keyring holding
        // an entry for host 127.0.0.1.
        TestKeyring keyring(sandbox);
        QVERIFY(keyring.isRunning());
        QVERIFY(keyring.storeInternetPassword(QStringLiteral("127.0.0.1"), QStringLiteral("form"),
                                              QStringLiteral("alice")));
        QVERIFY(sandbox.writeFile(QStringLiteral("Library/Application Support/Chromium/Local State"),
                                  R"({"profile":{"info_cache":{"Default":{"name":"Person 1"}}}})"));
        const QString fixture = sandbox.homePath(QStringLiteral("fixture"));
        // 24061 entries, 401 of them the favourite's. It is built once and copied for every run.
        QVERIFY(writeLargeLevelDb(fixture, 60, 400));
        const auto original = readLevelDb(fixture);
        QVERIFY(original);
        const auto favourite = entriesOf(*original, "http://127.0.0.1:80");
        QCOMPARE(favourite.size(), 401);

        const QString folder =
            sandbox.homePath(QStringLiteral("Library/Application Support/Chromium/") + localStorage);
        // Runs a pass; once the worker holds the database's LOCK (the edit begins), waits
        // `killAfterMs` and kills it. The result: the milliseconds from the LOCK to the end, or -1.
        const auto runWorker = [&](qint64 killAfterMs) -> qint64 {
            QProcess worker;
            worker.setProcessEnvironment(sandbox.environment());
            worker.start(BuiltSuite::executable(BuiltSuite::workerBundle()), {QStringLiteral("Chromium")});
            if (!worker.waitForStarted())
                return -1;
            const QByteArray lock = QFile::encodeName(folder + QStringLiteral("/LOCK"));
            while (!FileLock::isHeldByAnotherProcess(QFile::decodeName(lock)) && !worker.waitForFinished(1)) {
            }
            QElapsedTimer timer;
            timer.start();
            // With 0, waitForFinished returns false at once while the worker runs, so the kill is
            // immediate.
            if (killAfterMs >= 0 && !worker.waitForFinished(int(killAfterMs)))
                worker.kill();
            // Waits up to 120 s for a normal end or for the kill to take effect. Past that the run
            // counts as failed.
            if (worker.state() != QProcess::NotRunning && !worker.waitForFinished(120000))
                return -1;
            return timer.elapsed();
        };
        // Replaces the live folder with the fixture's files, so each run starts from the same
        // database.
        const auto freshCopy = [&] {
            QDir(folder).removeRecursively();
            QDir().mkpath(folder);
            for (const QString& name : QDir(fixture).entryList(QDir::Files)) {
                if (!QFile::copy(fixture + QLatin1Char('/') + name, folder + QLatin1Char('/') + name))
                    return false;
            }
            return true;
        };
        QVERIFY(freshCopy());
        // The untimed pass gives the span to cut into. The 20 ms floor keeps the kill times spread
        // out.
        const qint64 duration = std::max<qint64>(runWorker(-1), 20);
        // A complete pass leaves the favourite's 401 entries plus VERSION.
        QCOMPARE(readLevelDb(folder)->size(), favourite.size() + 1);

        int interrupted = 0;
        for (int step = 0; step < 12; ++step) {
            QVERIFY(freshCopy());
            // Kill times are duration * step / 12, multiplied before dividing. For 600 ms they are
            // 0, 50, …, 550 ms.
            QVERIFY(runWorker(duration * step / 12) >= 0);
            const auto after = readLevelDb(folder);
            QVERIFY2(after,
                     qPrintable(
                         QStringLiteral("killed after %1 of %2 ms").arg(duration * step / 12).arg(duration)));
            QCOMPARE(entriesOf(*after, "http://127.0.0.1:80"), favourite);
            // Every entry left is one of the original ones, unchanged.
            for (auto it = after->cbegin(); it != after->cend(); ++it)
                QCOMPARE(original->value(it.key()), it.value());
            // Only reported in the log line below, never asserted, since the timing decides which
            // kills land mid-edit.
            if (after->size() > favourite.size() + 1 && after->size() < original->size())
                ++interrupted; // killed in the middle of the edit
            // After each kill a full pass must still bring the database to the favourite's entries
            // and VERSION.
            QVERIFY(runWorker(-1) >= 0);
            QCOMPARE(readLevelDb(folder)->size(), favourite.size() + 1);
        }
        qInfo("edit and compaction %lld ms; %d of 12 kills fell between two batches",
              static_cast<long long>(duration), interrupted);
    }

    // Optional, with the real browser: after the pass Chromium opens the profile and its pages see
    // all of the favourite's data and none of the removed sites'.
    void realBrowserSeesOnlyTheFavourite()
    {
        QString skip;
        // browserAvailable fills in the reason that is shown when the test skips.
        if (!browserAvailable(QStringLiteral("chromium"), &skip))
            QSKIP(qPrintable(skip));
        Sandbox sandbox;
        const QString profile = sandbox.homePath(QStringLiteral("chromium"));
        QVERIFY(browse(QStringLiteral("write"), QStringLiteral("chromium"), profile));
        // The browser first writes data for every site into this profile. Then the whole-profile
        // pass runs with secure removal.
        QCOMPARE(
            ChromeSiteData::clean(profile + QStringLiteral("/Default"), keepFavourite, SecureRemoval(true)),
            11);
        const auto report = browse(QStringLiteral("read"), QStringLiteral("chromium"), profile);
        QVERIFY(report);
        // An empty text means the pages saw exactly the favourite's data. Otherwise the text
        // describes the mismatch.
        const QString wrong = favouriteOnlyMismatch(*report);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }
};

// Builds main with a QCoreApplication. The .moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(ChromeSiteDataTest)
#include "ChromeSiteDataTest.moc"
