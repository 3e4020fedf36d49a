/*
 * Checks how WorkerAppDelegate picks the site storage that does not belong to kept sites, and how
 * it removes it for each browser. The first three tests call the pure selectors databaseArray,
 * localStorageArray and mozillaLocalStorage on lists of names. The rest build a browser's stores
 * inside a Sandbox home, with SQLite indexes written through CookieStores::writeDatabase. They
 * then call removeNonFavLocalStorage with a fresh PassContext and check three things: the returned
 * count, the files and rows that remain, and what the context's removal tally and site list
 * report. Each PassContext is made per call, so the failures and sites it reports belong to that
 * one pass.
 */
#include "CookieStores.h"
#include "Sandbox.h"
#include "worker/Sqlite.h"
#include "worker/WorkerAppDelegate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

namespace {

const KeepList keepExample{{QStringLiteral("example.com")}, false};

// Builds a SQLite database at path by running the statements in order. It returns false if writing
// it fails.
bool database(const QString& path, const QStringList& statements)
{
    return CookieStores::writeDatabase(path, statements);
}

// Returns the first value of each row as a string, which for these one-column queries is the
// column itself, so a NULL comes back as a null QString. It returns an empty list when the
// database does not open or the query fails, because value_or falls back to no rows.
QStringList column(const QString& path, const QString& query)
{
    Sqlite db;
    QStringList values;
    if (!db.open(path))
        return values;
    for (const Sqlite::Row& row : db.executeQuery(query).value_or(Sqlite::Rows()))
        values.append(row.first().toString());
    return values;
}

} // namespace

class SiteStorageStepTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Checks Safari/Chromium-style origin identifiers, named scheme_host_port, against the keep
    // list.
    void databaseSelection()
    {
        const QStringList origins{QStringLiteral("http_example.com_0"),
                                  QStringLiteral("https_www.example.com_0"),
                                  QStringLiteral("http_mail.example.com_0"),
                                  QStringLiteral("http_other.com_0"),
                                  QStringLiteral("chrome-extension_abc_0"),
                                  QStringLiteral("safari-extension_abc_0"),
                                  QStringLiteral("example.com"),
                                  QStringLiteral("file__0"),
                                  QStringLiteral("http_other.com_0")};
        // Only the unkept web origin and the file origin are selected, in input order and with the
        // duplicate kept twice. The kept site and its subdomains, the bare name and both kinds of
        // extension are all left out.
        QCOMPARE(WorkerAppDelegate::databaseArray(origins, keepExample),
                 (QStringList{QStringLiteral("http_other.com_0"), QStringLiteral("file__0"),
                              QStringLiteral("http_other.com_0")}));
        // With no kept sites and the second KeepList field set, nothing at all is selected, not
        // even other.com.
        QVERIFY(WorkerAppDelegate::databaseArray(origins, KeepList{{}, true}).isEmpty());
    }

    void localStorageSelection()
    {
        // The names mix in a journal, a file that is no local storage, and a host of bytes that
        // are not valid UTF-8.
        const QList<QByteArray> names{"http_example.com_0.localstorage",
                                      "http_other.com_0.localstorage",
                                      "http_other.com_0.localstorage-journal",
                                      "chrome-extension_x_0.localstorage",
                                      "safari-extension_x_0.localstorage",
                                      "example.com.localstorage",
                                      "notes.txt",
                                      "http_\xff\xfe.com_0.localstorage"};
        // These are selected for every browser below: the unkept site's store and the one whose
        // name is not valid UTF-8. The journal and notes.txt never are.
        const QList<QByteArray> common{"http_other.com_0.localstorage", "http_\xff\xfe.com_0.localstorage"};
        // Chrome leaves its own chrome-extension store but selects the Safari extension's. The
        // Safari case mirrors this, and Opera selects both kinds of extension store.
        QCOMPARE(WorkerAppDelegate::localStorageArray(names, Browser::GoogleChrome, keepExample),
                 (QList<QByteArray>{common.at(0), "safari-extension_x_0.localstorage", common.at(1)}));
        QCOMPARE(WorkerAppDelegate::localStorageArray(names, Browser::Safari, keepExample),
                 (QList<QByteArray>{common.at(0), "chrome-extension_x_0.localstorage", common.at(1)}));
        QCOMPARE(WorkerAppDelegate::localStorageArray(names, Browser::Opera, keepExample),
                 (QList<QByteArray>{common.at(0), "chrome-extension_x_0.localstorage",
                                    "safari-extension_x_0.localstorage", common.at(1)}));
    }

    void scopeSelection()
    {
        // Firefox scopes hold the host reversed with a trailing dot, then scheme and port.
        const QStringList scopes{
            QStringLiteral("moc.elpmaxe.www.:http:80"), QStringLiteral("moc.elpmaxe.:https:443"),
            QStringLiteral("moc.rehto.:http:80"),       QStringLiteral("noscope"),
            QStringLiteral("moc.rehto.:http:80"),       QStringLiteral(".:")};
        QCOMPARE(WorkerAppDelegate::mozillaLocalStorage(scopes, keepExample),
                 (QStringList{QStringLiteral("moc.rehto.:http:80"), QStringLiteral("moc.rehto.:http:80"),
                              QStringLiteral(".:")}));
    }

    // Safari keeps two index tables, Databases and Origins, that name per-origin folders. The
    // doubled quotes in the SQL store http_o'ne.com_0, so a quote in an origin is exercised. The
    // inserts also add a NULL origin and an identifier that climbs out of the folder.
    void safariCountsRowsAndEditsBothIndexes()
    {
        Sandbox sandbox;
        const QString folder = sandbox.homePath(QStringLiteral("Library/Safari/Databases"));
        QVERIFY(database(
            folder + QStringLiteral("/Databases.db"),
            {QStringLiteral("CREATE TABLE Databases (origin TEXT)"),
             QStringLiteral("CREATE TABLE Origins (origin TEXT)"),
             QStringLiteral("INSERT INTO Databases VALUES ('http_o''ne.com_0'), ('http_o''ne.com_0'), "
                            "('http_example.com_0'), (NULL), ('../../Documents')"),
             QStringLiteral("INSERT INTO Origins VALUES ('http_o''ne.com_0'), ('http_example.com_0'), "
                            "('x'') OR 1=1 --')")}));
        QVERIFY(sandbox.writeFile(QStringLiteral("Library/Safari/Databases/http_o'ne.com_0/1.db"), "x"));
        QVERIFY(sandbox.writeFile(QStringLiteral("Library/Safari/Databases/http_example.com_0/1.db"), "x"));
        // This file sits outside the databases folder. It must survive the identifier that points
        // at ../../Documents.
        QVERIFY(sandbox.writeFile(QStringLiteral("Documents/letter"), "mine"));
        WorkerAppDelegate worker({});
        // Two rows of one origin count twice; the identifier that leads out of the folder is counted
        // but never followed.
        QCOMPARE(worker.removeNonFavLocalStorage(PassContext::forBrowser(Browser::Safari, keepExample)), 3);
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/http_o'ne.com_0")));
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/http_example.com_0/1.db")));
        QVERIFY(QFileInfo::exists(sandbox.homePath(QStringLiteral("Documents/letter"))));
        // In Databases the NULL row survives alongside the kept origin, while the quoted origin
        // and the climbing identifier are gone.
        QCOMPARE(
            column(folder + QStringLiteral("/Databases.db"), QStringLiteral("SELECT origin FROM Databases")),
            (QStringList{QStringLiteral("http_example.com_0"), QString()}));
        // In Origins the row holding quote and SQL text stays exactly as stored. It neither
        // widened the delete nor was removed.
        QCOMPARE(
            column(folder + QStringLiteral("/Databases.db"), QStringLiteral("SELECT origin FROM Origins")),
            (QStringList{QStringLiteral("http_example.com_0"), QStringLiteral("x') OR 1=1 --")}));
    }

    // Every store here is unreadable: Safari's index is plain text, and Camino's database has no
    // webappsstore2 table.
    void unreadableIndexesContributeNothing()
    {
        Sandbox sandbox;
        QVERIFY(sandbox.writeFile(QStringLiteral("Library/Safari/Databases/Databases.db"), "not a database"));
        QVERIFY(sandbox.writeFile(QStringLiteral("Library/Safari/Databases/http_a.com_0/1.db"), "x"));
        QVERIFY(database(
            sandbox.homePath(QStringLiteral("Library/Application Support/Camino/webappsstore.sqlite")),
            {QStringLiteral("CREATE TABLE other (scope TEXT)"),
             QStringLiteral("INSERT INTO other VALUES ('moc.a.:http:80')")}));
        WorkerAppDelegate worker({});
        // Each browser returns 0, and WebKit finds nothing in this sandbox either.
        QCOMPARE(worker.removeNonFavLocalStorage(PassContext::forBrowser(Browser::Safari, KeepList())), 0);
        QCOMPARE(worker.removeNonFavLocalStorage(PassContext::forBrowser(Browser::Camino, KeepList())), 0);
        QCOMPARE(worker.removeNonFavLocalStorage(PassContext::forBrowser(Browser::WebKit, KeepList())), 0);
        // No readable index names this folder, so it is left in place.
        QVERIFY(QFileInfo::exists(
            sandbox.homePath(QStringLiteral("Library/Safari/Databases/http_a.com_0/1.db"))));
    }

    // Two Firefox profiles, each with its own webappsstore.sqlite, are counted one row at a time
    // and added together.
    void firefoxCountsEveryRowPerProfile()
    {
        Sandbox sandbox;
        const QString profiles =
            sandbox.homePath(QStringLiteral("Library/Application Support/Firefox/Profiles"));
        const QStringList create{QStringLiteral("CREATE TABLE webappsstore2 (scope TEXT, key TEXT)")};
        QStringList five = create;
        for (int i = 0; i < 5; ++i)
            five.append(
                QStringLiteral("INSERT INTO webappsstore2 VALUES ('moc.rehto.:http:80', 'k%1')").arg(i));
        five.append(QStringLiteral("INSERT INTO webappsstore2 VALUES ('moc.elpmaxe.:http:80', 'k')"));
        QVERIFY(database(profiles + QStringLiteral("/one/webappsstore.sqlite"), five));
        QVERIFY(database(profiles + QStringLiteral("/two/webappsstore.sqlite"),
                         create + QStringList{QStringLiteral(
                                      "INSERT INTO webappsstore2 VALUES ('moc.driht.:http:80', 'k')")}));
        WorkerAppDelegate worker({});
        // 6 = five other.com rows in profile one + one third-site row in profile two. Several keys
        // of one scope each count.
        QCOMPARE(worker.removeNonFavLocalStorage(PassContext::forBrowser(Browser::Firefox, keepExample)), 6);
        QCOMPARE(column(profiles + QStringLiteral("/one/webappsstore.sqlite"),
                        QStringLiteral("SELECT scope FROM webappsstore2")),
                 QStringList{QStringLiteral("moc.elpmaxe.:http:80")});
        QVERIFY(column(profiles + QStringLiteral("/two/webappsstore.sqlite"),
                       QStringLiteral("SELECT scope FROM webappsstore2"))
                    .isEmpty());
        // Favourites that could not be read: nothing is selected.
        QVERIFY(database(profiles + QStringLiteral("/two/webappsstore.sqlite"),
                         {QStringLiteral("INSERT INTO webappsstore2 VALUES ('moc.driht.:http:80', 'k')")}));
        QCOMPARE(
            worker.removeNonFavLocalStorage(PassContext::forBrowser(Browser::Firefox, KeepList{{}, true})),
            0);
        // The row put back is still there after the pass that selected nothing.
        QCOMPARE(column(profiles + QStringLiteral("/two/webappsstore.sqlite"),
                        QStringLiteral("SELECT scope FROM webappsstore2"))
                     .size(),
                 1);
    }

    // Chromium local storage in the Default profile, which the Local State's info_cache names.
    void chromeRemovesFileAndJournalCountingOnce()
    {
        Sandbox sandbox;
        const QString base = QStringLiteral("Library/Application Support/Chromium/");
        QVERIFY(sandbox.writeFile(base + QStringLiteral("Local State"),
                                  R"({"profile":{"info_cache":{"Default":{"name":"x"}}}})"));
        QVERIFY(sandbox.writeFile(
            base + QStringLiteral("Default/Local Storage/http_other.com_0.localstorage"), "x"));
        QVERIFY(sandbox.writeFile(
            base + QStringLiteral("Default/Local Storage/http_other.com_0.localstorage-journal"), "x"));
        QVERIFY(sandbox.writeFile(
            base + QStringLiteral("Default/Local Storage/http_example.com_0.localstorage"), "x"));
        WorkerAppDelegate worker({});
        // The other.com store and its journal both go, counted as 1. The kept example.com store
        // stays.
        QCOMPARE(worker.removeNonFavLocalStorage(PassContext::forBrowser(Browser::Chromium, keepExample)), 1);
        const auto entries =
            QDir(sandbox.homePath(base + QStringLiteral("Default/Local Storage"))).entryList(QDir::Files);
        QCOMPARE(entries, QStringList{QStringLiteral("http_example.com_0.localstorage")});
    }

    // What stayed is never told as removed: a Firefox store another connection holds (not counted
    // either), and a Chromium local-storage file that cannot be removed.
    void storesLeftAreNotToldAsRemoved()
    {
        Sandbox sandbox;
        const QString store = sandbox.homePath(
            QStringLiteral("Library/Application Support/Firefox/Profiles/one/webappsstore.sqlite"));
        QVERIFY(database(store,
                         {QStringLiteral("CREATE TABLE webappsstore2 (scope TEXT, key TEXT)"),
                          QStringLiteral("INSERT INTO webappsstore2 VALUES ('moc.rehto.:http:80', 'k')")}));
        // A second connection takes the write lock with BEGIN IMMEDIATE and holds it through the
        // first pass.
        Sqlite holder;
        QVERIFY(holder.open(store));
        QVERIFY(holder.executeNonQuery(QStringLiteral("BEGIN IMMEDIATE;")));
        WorkerAppDelegate worker({});
        const PassContext held = PassContext::forBrowser(Browser::Firefox, keepExample);
        // The pass finds the store locked, so it removes nothing and reports 0.
        QCOMPARE(worker.removeNonFavLocalStorage(held), 0);
        // Releasing the lock lets the next pass below reach the store.
        QVERIFY(holder.executeNonQuery(QStringLiteral("ROLLBACK;")));
        // The pass's context records the locked store as one failure and names no site.
        QCOMPARE(held.removal.tally().failed, 1);
        QVERIFY(held.removal.sites().sites().isEmpty());
        QCOMPARE(column(store, QStringLiteral("SELECT scope FROM webappsstore2")).size(), 1);
        // A fresh context after the lock is gone removes the one row. It reports one site with a
        // storage count of 1.
        const PassContext next = PassContext::forBrowser(Browser::Firefox, keepExample);
        QCOMPARE(worker.removeNonFavLocalStorage(next), 1);
        QCOMPARE(next.removal.sites().sites().size(), 1);
        QCOMPARE(next.removal.sites().sites().first().storage, 1);

        // The Chromium half: other.com's store can be removed, while third.com's is made immutable
        // so that unlinking it fails.
        const QString base = QStringLiteral("Library/Application Support/Chromium/");
        QVERIFY(sandbox.writeFile(base + QStringLiteral("Local State"),
                                  R"({"profile":{"info_cache":{"Default":{"name":"x"}}}})"));
        QVERIFY(sandbox.writeFile(
            base + QStringLiteral("Default/Local Storage/http_other.com_0.localstorage"), "x"));
        const QString stuck = base + QStringLiteral("Default/Local Storage/http_third.com_0.localstorage");
        QVERIFY(sandbox.writeFile(stuck, "x"));
        // Even root cannot unlink an immutable file.
        const auto immutable = [&](bool on) {
            return QProcess::execute(
                       QStringLiteral("chattr"),
                       {on ? QStringLiteral("+i") : QStringLiteral("-i"), sandbox.homePath(stuck)}) == 0;
        };
        // On a file system without the attribute, chattr fails and the rest cannot be staged.
        if (!immutable(true))
            QSKIP("this file system has no immutable files");
        // Clears the attribute on every exit, so the Sandbox can delete the file afterwards.
        const auto mutableAgain = qScopeGuard([&] { immutable(false); });
        const PassContext chromium = PassContext::forBrowser(Browser::Chromium, keepExample);
        // The count is of what was selected; the site of the file that stayed is not told.
        QCOMPARE(worker.removeNonFavLocalStorage(chromium), 2);
        QCOMPARE(chromium.removal.tally().failed, 1);
        const QList<SiteCounts> sites = chromium.removal.sites().sites();
        QCOMPARE(sites.size(), 1);
        // Only the site whose store was actually removed is reported.
        QCOMPARE(sites.first().site, QStringLiteral("other.com"));
        QVERIFY(QFileInfo::exists(sandbox.homePath(stuck)));
    }

    void chromeFinishesFoldersNoIndexNames()
    {
        // Folders go before their index rows; folders an interrupted pass left without a row are
        // judged by their names alone: a kept site's, an extension's and a name that is no web
        // origin stay.
        Sandbox sandbox;
        const QString base = QStringLiteral("Library/Application Support/Chromium/");
        const QString folder = base + QStringLiteral("Default/databases/");
        QVERIFY(sandbox.writeFile(base + QStringLiteral("Local State"),
                                  R"({"profile":{"info_cache":{"Default":{"name":"x"}}}})"));
        QVERIFY(database(
            sandbox.homePath(folder + QStringLiteral("Databases.db")),
            {QStringLiteral("CREATE TABLE Databases(id INTEGER PRIMARY KEY, origin TEXT, name TEXT);"),
             QStringLiteral("INSERT INTO Databases(origin, name) VALUES('http_listed.test_0', 'a'), "
                            "('http_example.com_0', 'b');")}));
        for (const QString& name :
             {QStringLiteral("http_listed.test_0"), QStringLiteral("http_example.com_0"),
              QStringLiteral("http_unlisted.test_0"), QStringLiteral("https_www.example.com_0"),
              QStringLiteral("chrome-extension_abc_0"), QStringLiteral("scratch")})
            QVERIFY(sandbox.writeFile(folder + name + QStringLiteral("/1"), "x"));
        WorkerAppDelegate worker({});
        // Only the one unkept indexed row counts. The unlisted.test folder is removed without
        // adding to the count.
        QCOMPARE(worker.removeNonFavLocalStorage(PassContext::forBrowser(Browser::Chromium, keepExample)), 1);
        // The listed.test row goes along with its folder, and the kept example.com row stays.
        QCOMPARE(column(sandbox.homePath(folder + QStringLiteral("Databases.db")),
                        QStringLiteral("SELECT origin FROM Databases")),
                 QStringList{QStringLiteral("http_example.com_0")});
        auto left = QDir(sandbox.homePath(folder)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        left.sort();
        // Both http_listed.test_0 and http_unlisted.test_0 are gone. The kept site, its subdomain,
        // the extension and the non-origin name remain.
        QCOMPARE(left,
                 (QStringList{QStringLiteral("chrome-extension_abc_0"), QStringLiteral("http_example.com_0"),
                              QStringLiteral("https_www.example.com_0"), QStringLiteral("scratch")}));
    }
};

// Generates a main that runs the test object under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(SiteStorageStepTest)
#include "SiteStorageStepTest.moc"
