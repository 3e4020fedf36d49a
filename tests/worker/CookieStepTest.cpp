/*
 * Unit tests that call WorkerAppDelegate's cookie steps directly on stores written into a
 * sandboxed home, without starting the worker process. Each test writes Chrome Local State and
 * Chrome- or Mozilla-format jars, builds a PassContext for one browser with a KeepList, and calls
 * removeCookies. It then checks the returned pair, which the tests read as cookies removed and
 * tracking cookies among them, along with the rows and channel IDs left and the tally and per-site
 * counts the context records. Other tests cover the fixed tracking-prefix list, the inventory a
 * pass would delete, and Firefox favourites read from saved logins. Stores that are locked, not
 * databases, linked or missing a table appear throughout.
 */
#include "CookieStores.h"
#include "Sandbox.h"
#include "worker/Sqlite.h"
#include "worker/WorkerAppDelegate.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <sys/stat.h>

using CookieStores::Cookie;

namespace {

// Relative to the sandbox home. These constants carry no trailing slash, so every join adds "/".
const QString chrome = QStringLiteral("Library/Application Support/Google/Chrome");
const QString firefoxProfiles = QStringLiteral("Library/Application Support/Firefox/Profiles");

// A keep list of just these sites, built with its second field false.
// unknownFavouritesRemoveOnlyTrackingCookies sets keepsEverySite separately.
KeepList keeping(const QStringList& sites)
{
    return KeepList{sites, false};
}

// Returns a sorted copy, for comparisons in which the order of the result is not what is being
// tested.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Chrome Local State naming these profiles in info_cache. chromeProfilesAndChannelIds shows that a
// Cookies folder not named here is left alone.
bool writeLocalState(const Sandbox& sandbox, const QStringList& profiles)
{
    QByteArray entries;
    for (const QString& profile : profiles)
        entries += (entries.isEmpty() ? "" : ",") + ("\"" + profile.toUtf8() + "\":{\"name\":\"n\"}");
    return sandbox.writeFile(chrome + QStringLiteral("/Local State"),
                             "{\"profile\":{\"info_cache\":{" + entries + "}}}");
}

} // namespace

class CookieStepTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Pins the built-in tracking prefix list: its size, its first, 34th and last entries, and,
    // through a set of the same size, that no entry appears twice.
    void trackingPrefixesAreFixed()
    {
        const QStringList prefixes = WorkerAppDelegate::defaultTrackingCookies();
        QCOMPARE(prefixes.size(), 122);
        QCOMPARE(prefixes.first(), QStringLiteral("_em_"));
        QCOMPARE(prefixes.at(33), QStringLiteral(".ASPXANONYMOUS"));
        QCOMPARE(prefixes.last(), QStringLiteral("km"));
        QCOMPARE(QSet<QString>(prefixes.begin(), prefixes.end()).size(), 122);
    }

    void inventorySortsByFavouriteAndName()
    {
        Sandbox sandbox;
        QVERIFY(CookieStores::writeMozilla(
            sandbox.homePath(QStringLiteral("Library/Application Support/Camino/cookies.sqlite")),
            {{QStringLiteral(".www.example.com"), QStringLiteral("session"), 1},
             {QStringLiteral("example.com"), QStringLiteral("NIDX"), 2},
             {QStringLiteral("example.com"), QStringLiteral("nid"), 3},
             {QStringLiteral("shop.example.com"), QStringLiteral("admin_token"), 4},
             {QStringLiteral("tracker.test"), QStringLiteral("UID2"), 5},
             {QStringLiteral("other.test"), QStringLiteral("pref"), 6},
             {QStringLiteral("file:///x"), QStringLiteral("UID"), 7},
             {QStringLiteral("bad\xff.test"), QStringLiteral("pref"), 8}}));
        const CookieInventory inventory = WorkerAppDelegate::cookies(
            PassContext::forBrowser(Browser::Camino, keeping({QStringLiteral("example.com")})));
        QStringList names;
        for (const CookieRecord& record : inventory.deletionList)
            names.append(record.row.value(QStringLiteral("name")).toString());
        QCOMPARE(sorted(names),
                 (QStringList{QStringLiteral("NIDX"), QStringLiteral("UID2"), QStringLiteral("admin_token"),
                              QStringLiteral("pref"), QStringLiteral("pref")}));
        // The tracking cookie of a site not kept is one cookie, not two.
        QCOMPARE(inventory.cookieCount, 5);
        QCOMPARE(inventory.trackingCount, 3);
        // WebKit with an empty keep list yields an empty deletion list here, where no WebKit store
        // was written.
        QVERIFY(
            WorkerAppDelegate::cookies(PassContext::forBrowser(Browser::WebKit, {})).deletionList.isEmpty());
    }

    // With example.com kept, the first profile loses its UID row and gone.test, and the second
    // loses o'hara.test, giving 3 removed and 1 tracking. The second profile's login shares host
    // and id with the removed UID row but must stay, so rows are removed only from the jar they
    // were read from.
    void firefoxRecordsGoOnlyFromTheirOwnProfile()
    {
        Sandbox sandbox;
        const QString first = sandbox.homePath(firefoxProfiles + QStringLiteral("/a.default/cookies.sqlite"));
        const QString second = sandbox.homePath(firefoxProfiles + QStringLiteral("/b.work/cookies.sqlite"));
        // Same host and id in both; only the first profile's is a tracking cookie.
        QVERIFY(CookieStores::writeMozilla(first, {{QStringLiteral("example.com"), QStringLiteral("UID"), 1},
                                                   {QStringLiteral("gone.test"), QStringLiteral("a"), 2}}));
        QVERIFY(
            CookieStores::writeMozilla(second, {{QStringLiteral("example.com"), QStringLiteral("login"), 1},
                                                {QStringLiteral("o'hara.test"), QStringLiteral("b"), 3}}));
        const QList<qint64> counts = WorkerAppDelegate({}).removeCookies(
            PassContext::forBrowser(Browser::Firefox, keeping({QStringLiteral("example.com")})));
        // The quote in o'hara.test's host is part of what must be matched and deleted.
        QCOMPARE(counts, (QList<qint64>{3, 1}));
        QCOMPARE(CookieStores::contents(first, QStringLiteral("moz_cookies"), QStringLiteral("host")),
                 QStringList());
        QCOMPARE(CookieStores::contents(second, QStringLiteral("moz_cookies"), QStringLiteral("host")),
                 QStringList{QStringLiteral("example.com|login")});
    }

    // Two listed profiles and an unlisted Profile 9 each hold five cookies and three channel IDs.
    // Keeping example.com and it's.test drops __utma and 100%.test's y in each listed profile: 2 ×
    // 2 = 4 removed, 2 of them tracking. The leading dot in .it's.test still matches the kept
    // it's.test.
    void chromeProfilesAndChannelIds()
    {
        Sandbox sandbox;
        QVERIFY(writeLocalState(sandbox, {QStringLiteral("Default"), QStringLiteral("Profile 1")}));
        const QList<Cookie> cookies{
            {QStringLiteral(".example.com"), QStringLiteral("keep"), 13300000000000001},
            {QStringLiteral(".example.com"), QStringLiteral("__utma"), 13300000000000002},
            // Same host and creation time as the tracking cookie above, yet a favourite's to keep.
            {QStringLiteral(".example.com"), QStringLiteral("session"), 13300000000000002},
            {QStringLiteral(".it's.test"), QStringLiteral("x"), 13300000000000003},
            {QStringLiteral("100%.test"), QStringLiteral("y"), 13300000000000004}};
        for (const QString& profile :
             {QStringLiteral("Default"), QStringLiteral("Profile 1"), QStringLiteral("Profile 9")}) {
            QVERIFY(CookieStores::writeChrome(
                sandbox.homePath(chrome + QLatin1Char('/') + profile + "/Cookies"), cookies));
            QVERIFY(CookieStores::writeChannelIds(
                sandbox.homePath(chrome + QLatin1Char('/') + profile + "/Origin Bound Certs"),
                {QStringLiteral("example.com"), QStringLiteral("it's.test"), QStringLiteral("other.test")}));
        }
        // Both the quote and the leading-dot form of it's.test must reach the keep-list match
        // unchanged.
        const KeepList keep = keeping({QStringLiteral("example.com"), QStringLiteral("it's.test")});
        QCOMPARE(WorkerAppDelegate({}).removeCookies(PassContext::forBrowser(Browser::GoogleChrome, keep)),
                 (QList<qint64>{4, 2}));
        for (const QString& profile : {QStringLiteral("Default"), QStringLiteral("Profile 1")}) {
            const QString folder = sandbox.homePath(chrome + QLatin1Char('/') + profile);
            QCOMPARE(CookieStores::contents(folder + "/Cookies", QStringLiteral("cookies"),
                                            QStringLiteral("host_key")),
                     (QStringList{QStringLiteral(".example.com|keep"), QStringLiteral(".example.com|session"),
                                  QStringLiteral(".it's.test|x")}));
            QCOMPARE(CookieStores::channelIds(folder + "/Origin Bound Certs"),
                     (QStringList{QStringLiteral("example.com"), QStringLiteral("it's.test")}));
            QVERIFY(CookieStores::passesIntegrityCheck(folder + "/Cookies"));
        }
        // A folder that Local State does not name is no profile.
        const QString unlisted = sandbox.homePath(chrome + QStringLiteral("/Profile 9"));
        QCOMPARE(CookieStores::contents(unlisted + "/Cookies", QStringLiteral("cookies"),
                                        QStringLiteral("host_key"))
                     .size(),
                 5);
        QCOMPARE(CookieStores::channelIds(unlisted + "/Origin Bound Certs").size(), 3);
    }

    // creation_utc is the table's primary key here. Keeping a.test drops __utmz and b.test's lang,
    // so 2 are removed and 1 is tracking.
    void olderSchemaWithTheCreationTimeAsKey()
    {
        // Older Chrome and Opera jars make creation_utc the table's own key.
        Sandbox sandbox;
        QVERIFY(writeLocalState(sandbox, {QStringLiteral("Default")}));
        const QString path = sandbox.homePath(chrome + QStringLiteral("/Default/Cookies"));
        QVERIFY(CookieStores::writeDatabase(
            path,
            {QStringLiteral("CREATE TABLE cookies(creation_utc INTEGER NOT NULL UNIQUE PRIMARY KEY, "
                            "host_key TEXT NOT NULL, name TEXT NOT NULL, value TEXT NOT NULL, "
                            "path TEXT NOT NULL, expires_utc INTEGER NOT NULL);"),
             QStringLiteral("INSERT INTO cookies VALUES(13300000000000001, 'a.test', 'login', 'v', '/', 0), "
                            "(13300000000000002, 'a.test', '__utmz', 'v', '/', 0), "
                            "(13300000000000003, 'b.test', 'lang', 'v', '/', 0);")}));
        QCOMPARE(WorkerAppDelegate({}).removeCookies(
                     PassContext::forBrowser(Browser::GoogleChrome, keeping({QStringLiteral("a.test")}))),
                 (QList<qint64>{2, 1}));
        QCOMPARE(CookieStores::contents(path, QStringLiteral("cookies"), QStringLiteral("host_key")),
                 QStringList{QStringLiteral("a.test|login")});
    }

    // A jar another connection holds is counted, left as it is, and its cookies that were to go
    // count as failed.
    void heldDatabaseStaysAndCountsAsFailed()
    {
        Sandbox sandbox;
        QVERIFY(writeLocalState(sandbox, {QStringLiteral("Default")}));
        const QString path = sandbox.homePath(chrome + QStringLiteral("/Default/Cookies"));
        QVERIFY(CookieStores::writeChrome(path, {{QStringLiteral("a.test"), QStringLiteral("login"), 1},
                                                 {QStringLiteral("b.test"), QStringLiteral("lang"), 2}}));
        const QStringList before =
            CookieStores::contents(path, QStringLiteral("cookies"), QStringLiteral("host_key"));
        // A second connection's BEGIN IMMEDIATE holds the database's write lock for the whole
        // removeCookies call.
        Sqlite holder;
        QVERIFY(holder.open(path));
        QVERIFY(holder.executeNonQuery(QStringLiteral("BEGIN IMMEDIATE;")));
        const PassContext context =
            PassContext::forBrowser(Browser::GoogleChrome, keeping({QStringLiteral("a.test")}));
        // b.test's lang is still counted as one cookie to remove, not tracking, although nothing
        // could be written.
        QCOMPARE(WorkerAppDelegate({}).removeCookies(context), (QList<qint64>{1, 0}));
        QVERIFY(holder.executeNonQuery(QStringLiteral("ROLLBACK;")));
        QCOMPARE(CookieStores::contents(path, QStringLiteral("cookies"), QStringLiteral("host_key")), before);
        // The cookie that could not go counts as failed, not refused.
        QCOMPARE(context.removal.tally().failed, 1);
        QCOMPARE(context.removal.tally().refused, 0);
        // Counted in the totals, but no site lost a cookie.
        QVERIFY(context.removal.sites().sites().isEmpty());

        // Once free, the same pass removes the cookie and tells its site.
        const PassContext next =
            PassContext::forBrowser(Browser::GoogleChrome, keeping({QStringLiteral("a.test")}));
        QCOMPARE(WorkerAppDelegate({}).removeCookies(next), (QList<qint64>{1, 0}));
        QCOMPARE(next.removal.tally().failed, 0);
        // The per-site list now names b.test with its one removed cookie.
        const QList<SiteCounts> sites = next.removal.sites().sites();
        QCOMPARE(sites.size(), 1);
        QCOMPARE(sites.first().site, QStringLiteral("b.test"));
        QCOMPARE(sites.first().cookies, 1);
    }

    // Opera's store is a single folder with no Local State. With keepsEverySite set, only b.test's
    // SID goes, as 1 cookie that is 1 tracking, and a.test's login and its channel ID stay.
    void unknownFavouritesRemoveOnlyTrackingCookies()
    {
        Sandbox sandbox;
        const QString opera = QStringLiteral("Library/Application Support/com.operasoftware.Opera");
        QVERIFY(CookieStores::writeChrome(sandbox.homePath(opera + "/Cookies"),
                                          {{QStringLiteral("a.test"), QStringLiteral("login"), 1},
                                           {QStringLiteral("b.test"), QStringLiteral("SID"), 2}}));
        QVERIFY(CookieStores::writeChannelIds(sandbox.homePath(opera + "/Origin Bound Certs"),
                                              {QStringLiteral("a.test")}));
        KeepList everySite;
        everySite.keepsEverySite = true;
        QCOMPARE(WorkerAppDelegate({}).removeCookies(PassContext::forBrowser(Browser::Opera, everySite)),
                 (QList<qint64>{1, 1}));
        QCOMPARE(CookieStores::contents(sandbox.homePath(opera + "/Cookies"), QStringLiteral("cookies"),
                                        QStringLiteral("host_key")),
                 QStringList{QStringLiteral("a.test|login")});
        QCOMPARE(CookieStores::channelIds(sandbox.homePath(opera + "/Origin Bound Certs")),
                 QStringList{QStringLiteral("a.test")});

        // An empty keep list takes every channel ID.
        QCOMPARE(WorkerAppDelegate({}).removeCookies(PassContext::forBrowser(Browser::Opera, {})),
                 (QList<qint64>{1, 0}));
        // The login left by the first call goes in this call, counted as 1 cookie and 0 tracking.
        QVERIFY(CookieStores::channelIds(sandbox.homePath(opera + "/Origin Bound Certs")).isEmpty());
    }

    // Five listed Chrome profiles, each bad in a different way. Default holds 8192 bytes that are
    // not SQLite, and Profile 1 is a database with no cookies table. Profile 2 has a cookies table
    // with NULL and numeric values, Profile 3 is a jar another connection is writing to, and
    // Profile 4's Cookies is a symlink to a file outside the profile. With an empty keep list only
    // Profile 2's rows are touched, and every other file keeps its bytes or rows.
    void badStoresAreSkippedAndLeftAlone()
    {
        Sandbox sandbox;
        QVERIFY(writeLocalState(sandbox, {QStringLiteral("Default"), QStringLiteral("Profile 1"),
                                          QStringLiteral("Profile 2"), QStringLiteral("Profile 3"),
                                          QStringLiteral("Profile 4")}));
        const QByteArray notADatabase(8192, 'n');
        QVERIFY(sandbox.writeFile(chrome + "/Default/Cookies", notADatabase));
        QVERIFY(QDir().mkpath(sandbox.homePath(chrome + "/Profile 1")));
        QVERIFY(QDir().mkpath(sandbox.homePath(chrome + "/Profile 2")));
        {
            Sqlite other(sandbox.homePath(chrome + "/Profile 1/Cookies"));
            QVERIFY(other.executeNonQuery(QStringLiteral("CREATE TABLE unrelated(x);")));
            Sqlite nulls(sandbox.homePath(chrome + "/Profile 2/Cookies"));
            QVERIFY(nulls.executeNonQuery(
                QStringLiteral("CREATE TABLE cookies(host_key TEXT, name TEXT, creation_utc INTEGER);")));
            QVERIFY(nulls.executeNonQuery(QStringLiteral(
                "INSERT INTO cookies VALUES(NULL, 'UID', 1), ('a.test', NULL, 2), (3, 'x', 3);")));
        }
        const QString lockedPath = sandbox.homePath(chrome + "/Profile 3/Cookies");
        QVERIFY(CookieStores::writeChrome(lockedPath, {{QStringLiteral("a.test"), QStringLiteral("x"), 1}}));
        const QString linkTarget = sandbox.homePath(QStringLiteral("elsewhere.sqlite"));
        QVERIFY(CookieStores::writeChrome(linkTarget, {{QStringLiteral("a.test"), QStringLiteral("x"), 1}}));
        QVERIFY(QDir().mkpath(sandbox.homePath(chrome + "/Profile 4")));
        QVERIFY(QFile::link(linkTarget, sandbox.homePath(chrome + "/Profile 4/Cookies")));

        // holder keeps an uncommitted UPDATE open for the whole pass and rolls it back only
        // afterwards.
        Sqlite holder(lockedPath);
        QVERIFY(holder.beginTransaction());
        QVERIFY(holder.executeNonQuery(QStringLiteral("UPDATE cookies SET value = 'held';")));
        const QList<qint64> counts =
            WorkerAppDelegate({}).removeCookies(PassContext::forBrowser(Browser::GoogleChrome, {}));
        QVERIFY(holder.rollback());
        holder.close();

        // Of the odd rows, the NULL host is skipped; the NULL name and the numeric host are listed.
        QCOMPARE(counts, (QList<qint64>{2, 0}));
        // The row with the NULL host, creation_utc 1, is the only one left.
        Sqlite nulls(sandbox.homePath(chrome + "/Profile 2/Cookies"));
        const auto left = nulls.executeQuery(QStringLiteral("SELECT creation_utc FROM cookies ORDER BY 1;"));
        QVERIFY(left);
        QCOMPARE(left->size(), 1);
        QCOMPARE(left->at(0).value(QStringLiteral("creation_utc")).toString(), QStringLiteral("1"));
        // The non-database file must be byte-for-byte what was written.
        QFile garbage(sandbox.homePath(chrome + "/Default/Cookies"));
        QVERIFY(garbage.open(QIODevice::ReadOnly));
        QCOMPARE(garbage.readAll(), notADatabase);
        QCOMPARE(CookieStores::contents(lockedPath, QStringLiteral("cookies"), QStringLiteral("host_key")),
                 QStringList{QStringLiteral("a.test|x")});
        // The link target keeps its row, so the pass did not edit through Profile 4's Cookies
        // link.
        QCOMPARE(CookieStores::contents(linkTarget, QStringLiteral("cookies"), QStringLiteral("host_key")),
                 QStringList{QStringLiteral("a.test|x")});
    }

    void everySelectedRowGoesWhateverItsBytes()
    {
        // Text that is not UTF-8 and a NULL creation time: the cookie is deleted by the row that was
        // read, not by values that no longer match once decoded.
        Sandbox sandbox;
        QVERIFY(writeLocalState(sandbox, {QStringLiteral("Default")}));
        const QString path = sandbox.homePath(chrome + QStringLiteral("/Default/Cookies"));
        QVERIFY(CookieStores::writeDatabase(
            path, {QStringLiteral("CREATE TABLE cookies(creation_utc INTEGER, host_key TEXT, name TEXT);"),
                   QStringLiteral("INSERT INTO cookies VALUES(NULL, 'gone.test', 'a'), "
                                  "(5, CAST(x'676f6e65ff2e74657374' AS TEXT), 'b'), "
                                  "(6, 'gone.test', CAST(x'ff80' AS TEXT)), "
                                  "(7, 'kept.com', CAST(x'ff' AS TEXT)), "
                                  "(7, CAST(x'6b6570742e636f6dfe' AS TEXT), 'c'), "
                                  "(8, CAST(x'6b6570742e636f6dfe' AS TEXT), 'UID');")}));
        // Of six rows with kept.com kept, five go and one of them is tracking. Two rows share
        // creation time 7, yet only one of them goes.
        QCOMPARE(WorkerAppDelegate({}).removeCookies(
                     PassContext::forBrowser(Browser::GoogleChrome, keeping({QStringLiteral("kept.com")}))),
                 (QList<qint64>{5, 1}));
        Sqlite database(path);
        const auto left =
            database.executeQuery(QStringLiteral("SELECT hex(host_key) AS h, hex(name) AS n FROM cookies;"));
        QVERIFY(left);
        QCOMPARE(left->size(), 1);
        // The row left is read back through hex(), so its stored bytes are compared rather than a
        // decoded string.
        QCOMPARE(left->at(0).value(QStringLiteral("h")).toString(), QStringLiteral("6B6570742E636F6D"));
        QCOMPARE(left->at(0).value(QStringLiteral("n")).toString(), QStringLiteral("FF"));
        // Deleting rows with non-UTF-8 text must leave the database consistent.
        QVERIFY(CookieStores::passesIntegrityCheck(path));
    }

    void linkedProfileFolderIsNeverEdited()
    {
        // A profile that Local State lists but whose folder is a link to another place: nothing
        // behind the link is edited, while the real profile is cleaned.
        Sandbox sandbox;
        QVERIFY(writeLocalState(sandbox, {QStringLiteral("Default"), QStringLiteral("Linked")}));
        const QList<Cookie> cookies{{QStringLiteral("gone.test"), QStringLiteral("x"), 1}};
        // rootPath lies outside the home, so the link leads out of Chrome's folder entirely.
        const QString outside = sandbox.rootPath(QStringLiteral("outside"));
        QVERIFY(CookieStores::writeChrome(outside + "/Cookies", cookies));
        QVERIFY(
            CookieStores::writeChannelIds(outside + "/Origin Bound Certs", {QStringLiteral("gone.test")}));
        QVERIFY(CookieStores::writeChrome(sandbox.homePath(chrome + "/Default/Cookies"), cookies));
        QVERIFY(QFile::link(outside, sandbox.homePath(chrome + "/Linked")));
        // Only Default's cookie is counted: 1 removed, 0 tracking.
        QCOMPARE(WorkerAppDelegate({}).removeCookies(PassContext::forBrowser(Browser::GoogleChrome, {})),
                 (QList<qint64>{1, 0}));
        QVERIFY(CookieStores::contents(sandbox.homePath(chrome + "/Default/Cookies"),
                                       QStringLiteral("cookies"), QStringLiteral("host_key"))
                    .isEmpty());
        QCOMPARE(CookieStores::contents(outside + "/Cookies", QStringLiteral("cookies"),
                                        QStringLiteral("host_key")),
                 QStringList{QStringLiteral("gone.test|x")});
        QCOMPARE(CookieStores::channelIds(outside + "/Origin Bound Certs"),
                 QStringList{QStringLiteral("gone.test")});
    }

    void firefoxFavouritesFromSavedLogins()
    {
        Sandbox sandbox;
        QVERIFY(
            CookieStores::writeLogins(sandbox.homePath(firefoxProfiles + "/a/signons.sqlite"),
                                      {QStringLiteral("https://www.example.com"),
                                       QStringLiteral("https://example.org"), QStringLiteral("localhost")}));
        QVERIFY(CookieStores::writeLogins(sandbox.homePath(firefoxProfiles + "/b/signons.sqlite"),
                                          {QStringLiteral("http://www.example.com")}));
        {
            // The folder is created before the explicit open, and the block closes this connection
            // before the favourites are read.
            Sqlite noTable(sandbox.homePath(firefoxProfiles + "/c/signons.sqlite"));
            QVERIFY(QDir().mkpath(sandbox.homePath(firefoxProfiles + "/c")));
            QVERIFY(noTable.open(sandbox.homePath(firefoxProfiles + "/c/signons.sqlite")));
            QVERIFY(noTable.executeNonQuery(QStringLiteral("CREATE TABLE moz_disabledHosts(hostname);")));
        }
        QVERIFY(QDir().mkpath(sandbox.homePath(firefoxProfiles + "/d")));
        const auto sites = WorkerAppDelegate({}).getFirefoxSmartFavouritesArray();
        QVERIFY(sites);
        QCOMPARE(sorted(*sites),
                 (QStringList{QStringLiteral("example.com"), QStringLiteral("https://example.org"),
                              QStringLiteral("localhost")}));
    }

    // One profile whose logins cannot be read leaves no result at all rather than a partial list.
    // The test tries this three ways: a held transaction on a readable file, then 4096 'x' bytes
    // in profile b, then a FIFO at that path.
    void unreadableSavedLoginsLeaveTheFavouritesUnknown()
    {
        Sandbox sandbox;
        const QString logins = sandbox.homePath(firefoxProfiles + "/a/signons.sqlite");
        QVERIFY(CookieStores::writeLogins(logins, {QStringLiteral("https://www.example.com")}));
        {
            Sqlite holder(logins);
            // A second connection's open transaction is held while the favourites are read, and is
            // rolled back before the block ends.
            QVERIFY(holder.beginTransaction());
            QVERIFY(!WorkerAppDelegate({}).getFirefoxSmartFavouritesArray());
            QVERIFY(holder.rollback());
        }
        QVERIFY(sandbox.writeFile(firefoxProfiles + "/b/signons.sqlite", QByteArray(4096, 'x')));
        // a's logins are free again here, so b's unreadable file alone makes the result empty.
        QVERIFY(!WorkerAppDelegate({}).getFirefoxSmartFavouritesArray());
        // The file is removed so mkfifo can create a named pipe at the same path; 0 means it was
        // created.
        QVERIFY(QFile::remove(sandbox.homePath(firefoxProfiles + "/b/signons.sqlite")));
        QCOMPARE(
            mkfifo(QFile::encodeName(sandbox.homePath(firefoxProfiles + "/b/signons.sqlite")).constData(),
                   0600),
            0);
        // A call that blocked on the pipe would never reach this check.
        QVERIFY(!WorkerAppDelegate({}).getFirefoxSmartFavouritesArray());
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(CookieStepTest)
#include "CookieStepTest.moc"
