/*
 * Tests FirefoxSiteStorage, which removes the per-origin folders under a profile's storage
 * directories and updates Firefox's records of them: the origin table in storage.sqlite and the
 * webappsstore2 rows of ls-archive.sqlite. A folder's origin is read from its .metadata-v2 file,
 * whose layout metadataFor writes, and archive keys are decoded by originOfArchiveKey. The tests
 * cover those parsers and a pass over a real profile through WorkerAppDelegate, which also runs
 * the service-worker and session cleaners. They also cover a storage.sqlite held by another
 * connection, folders that must survive, and an optional run with the real browser.
 */
#include "worker/FirefoxSiteStorage.h"
#include "LockHolder.h"
#include "Sandbox.h"
#include "SiteDataSupport.h"
#include "worker/Sqlite.h"
#include "worker/WorkerAppDelegate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

using namespace SiteDataSupport;

namespace {

const KeepList keepFavourite{{QStringLiteral("127.0.0.1")}, false};

QStringList namesIn(const QString& folder)
{
    // Dotfiles and system entries are included and names are sorted, so listings compare reliably.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
}

// Returns the first column of each row as text. The list is empty if the database does not open or
// the query fails.
QStringList column(const QString& path, const QString& query)
{
    Sqlite database;
    QStringList values;
    if (!database.open(path))
        return values;
    for (const Sqlite::Row& row : database.executeQuery(query).value_or(Sqlite::Rows()))
        values.append(row.first().toString());
    return values;
}

// A ".metadata-v2" as Firefox writes it, naming `origin`.
QByteArray metadataFor(const QByteArray& suffix, const QByteArray& group, const QByteArray& origin)
{
    QByteArray bytes(17, '\0');
    for (const QByteArray& text : {suffix, group, origin}) {
        const quint32 length = quint32(text.size());
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.append(char((length >> shift) & 0xff));
        bytes.append(text);
    }
    return bytes + QByteArray(1, '\0');
}

} // namespace

class FirefoxSiteStorageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void metadataAndArchiveKeys()
    {
        const QByteArray written = metadataFor("^userContextId=2", "a.com", "https://a.com^userContextId=2");
        QCOMPARE(FirefoxSiteStorage::originOfMetadata(written),
                 QStringLiteral("https://a.com^userContextId=2"));
        // Cutting the last 10 bytes truncates the origin, so the parse fails.
        QVERIFY(!FirefoxSiteStorage::originOfMetadata(written.left(written.size() - 10)));
        // Sixteen bytes are shorter than the header.
        QVERIFY(!FirefoxSiteStorage::originOfMetadata(QByteArray(16, '\0')));
        // An empty origin is refused.
        QVERIFY(!FirefoxSiteStorage::originOfMetadata(metadataFor("", "", "")));
        // An origin whose bytes are not valid UTF-8 is refused.
        QVERIFY(!FirefoxSiteStorage::originOfMetadata(metadataFor("", "", "\xff\xfe")));
        // A first length of 0xFFFFFFFF runs far past the end and must be refused.
        QByteArray huge = QByteArray(17, '\0') + QByteArray("\xff\xff\xff\xff", 4);
        QVERIFY(!FirefoxSiteStorage::originOfMetadata(huge));
        QCOMPARE(FirefoxSiteStorage::originOfArchiveKey(QStringLiteral("moc.elpmaxe.www.:https:443")),
                 QStringLiteral("https://www.example.com:443"));
        // "1::" reversed is "::1", an IPv6 host, which is put in brackets.
        QCOMPARE(FirefoxSiteStorage::originOfArchiveKey(QStringLiteral("1::.:http:80")),
                 QStringLiteral("http://[::1]:80"));
        // A key without a scheme part is refused.
        QVERIFY(!FirefoxSiteStorage::originOfArchiveKey(QStringLiteral("noscope")));
    }

    // The profile written by the real Firefox: the folders of the sites not kept go (the
    // partitioned variant of one included), the favourite's stay, and Firefox's records follow.
    void passOverRealProfile()
    {
        Sandbox sandbox;
        const QString profiles =
            sandbox.homePath(QStringLiteral("Library/Application Support/Firefox/Profiles"));
        const QString profile = profiles + QStringLiteral("/abcd.default-esr");
        QVERIFY(unpack(QStringLiteral("firefox.tar.gz"), profile));
        const QString archive = profile + QStringLiteral("/storage/ls-archive.sqlite");
        {
            Sqlite database;
            QVERIFY(database.open(archive));
            for (const QString& key :
                 {QStringLiteral("1.0.0.721.:http:8601"), QStringLiteral("3.0.0.721.:http:8603")})
                QVERIFY(database.executeNonQuery(
                    QStringLiteral("INSERT INTO webappsstore2 VALUES ('', ?, '', 'k', 'v')"),
                    QVariantList{key}));
        }
        const QString storage = profile + QStringLiteral("/storage/default");
        const QString favourite = storage + QStringLiteral("/http+++127.0.0.1+8601");
        // The favourite's IndexedDB file names are recorded so that they can be checked
        // afterwards.
        const QStringList favouriteFiles = namesIn(favourite + QStringLiteral("/idb"));
        // The older temporary store holds folders of the same kind, recorded under its own name.
        const QString temporary = profile + QStringLiteral("/storage/temporary");
        QVERIFY(QDir().mkpath(temporary));
        // "cp -a" copies the folders together with their attributes; the test depends on an
        // external cp.
        for (const QString& name :
             {QStringLiteral("http+++127.0.0.1+8601"), QStringLiteral("http+++127.0.0.3+8603")})
            QCOMPARE(QProcess::execute(QStringLiteral("cp"),
                                       {QStringLiteral("-a"), storage + QLatin1Char('/') + name, temporary}),
                     0);
        {
            Sqlite database;
            QVERIFY(database.open(profile + QStringLiteral("/storage.sqlite")));
            // Copies the repository-2 rows of both origins into repository 1, so the index also
            // names the copies in the temporary store.
            QVERIFY(database.executeNonQuery(
                QStringLiteral("INSERT INTO origin SELECT 1, suffix, group_, origin, client_usages, usage, "
                               "last_access_time, "
                               "last_maintenance_date, accessed, persisted FROM origin WHERE repository_id = "
                               "2 AND origin IN "
                               "('http://127.0.0.1:8601', 'http://127.0.0.3:8603');")));
        }

        // The worker is built with an empty argument list.
        WorkerAppDelegate worker({});
        // Three origins' stores, three service workers, and in the session three cookies and one
        // origin's sessionStorage.
        QCOMPARE(worker.removeNonFavLocalStorage(PassContext::forBrowser(Browser::Firefox, keepFavourite)),
                 3 + 3 + 4);
        QCOMPARE(namesIn(storage), QStringList{QStringLiteral("http+++127.0.0.1+8601")});
        QCOMPARE(namesIn(temporary), QStringList{QStringLiteral("http+++127.0.0.1+8601")});
        QCOMPARE(namesIn(favourite + QStringLiteral("/idb")), favouriteFiles);
        QVERIFY(QFileInfo(favourite + QStringLiteral("/ls/data.sqlite")).size() > 0);
        // Only the favourite's two rows remain, one in each repository.
        QCOMPARE(column(profile + QStringLiteral("/storage.sqlite"),
                        QStringLiteral("SELECT repository_id || ' ' || origin FROM origin ORDER BY 1")),
                 (QStringList{QStringLiteral("1 http://127.0.0.1:8601"),
                              QStringLiteral("2 http://127.0.0.1:8601")}));
        // Only the favourite's archive key remains.
        QCOMPARE(column(archive, QStringLiteral("SELECT originKey FROM webappsstore2")),
                 QStringList{QStringLiteral("1.0.0.721.:http:8601")});
    }

    // An index another connection holds: the sites' folders go, the rows that name them stay for
    // Firefox to find missing, and the edit that did not happen counts as failed.
    void heldIndexCountsAsFailed()
    {
        Sandbox sandbox;
        const QString profile = sandbox.homePath(QStringLiteral("profile"));
        QVERIFY(unpack(QStringLiteral("firefox.tar.gz"), profile));
        const QString index = profile + QStringLiteral("/storage.sqlite");
        const QStringList rowsBefore = column(index, QStringLiteral("SELECT origin FROM origin ORDER BY 1"));
        Sqlite holder;
        QVERIFY(holder.open(index));
        // BEGIN IMMEDIATE takes SQLite's write lock, so the cleaner cannot edit the index while
        // this holds it.
        QVERIFY(holder.executeNonQuery(QStringLiteral("BEGIN IMMEDIATE;")));

        const SecureRemoval removal(false);
        // The two sites' folders still go and are counted.
        QCOMPARE(FirefoxSiteStorage::clean(profile, keepFavourite, removal), 2);
        // The rollback releases the lock without changing anything.
        QVERIFY(holder.executeNonQuery(QStringLiteral("ROLLBACK;")));
        QCOMPARE(namesIn(profile + QStringLiteral("/storage/default")),
                 QStringList{QStringLiteral("http+++127.0.0.1+8601")});
        // The origin rows are exactly as they were before the pass.
        QCOMPARE(column(index, QStringLiteral("SELECT origin FROM origin ORDER BY 1")), rowsBefore);
        // The edit that could not be made is counted as one failure, not as a refusal.
        QCOMPARE(removal.tally().failed, 1);
        QCOMPARE(removal.tally().refused, 0);

        // Once free, the next pass has nothing left of those sites; nothing more fails.
        const SecureRemoval next(false);
        // The rows of the removed sites remain, yet this pass counts nothing and records no
        // failure.
        QCOMPARE(FirefoxSiteStorage::clean(profile, keepFavourite, next), 0);
        QCOMPARE(next.tally().failed, 0);
    }

    // Folders whose origin cannot be read, links, other schemes and a favourite's partitioned data
    // stay; a running Firefox (its ".parentlock" held) is left alone whole.
    void unreadableAndRunningProfilesStay()
    {
        Sandbox sandbox;
        const QString profile = sandbox.homePath(QStringLiteral("profile"));
        const QString storage = profile + QStringLiteral("/storage/default");
        // Writes a folder's .metadata-v2 with the given bytes and an ls/data.sqlite beside it; it
        // returns false if either write fails.
        const auto folder = [&](const QString& name, const QByteArray& metadata) {
            return sandbox.writeFile(QStringLiteral("profile/storage/default/") + name +
                                         QStringLiteral("/.metadata-v2"),
                                     metadata) &&
                   sandbox.writeFile(QStringLiteral("profile/storage/default/") + name +
                                         QStringLiteral("/ls/data.sqlite"),
                                     "data");
        };
        // other.com goes.
        QVERIFY(
            folder(QStringLiteral("https+++other.com"), metadataFor("", "other.com", "https://other.com")));
        // other.com in another user context also goes, counted with it as one origin.
        QVERIFY(folder(QStringLiteral("https+++other.com^userContextId=2"),
                       metadataFor("^userContextId=2", "other.com", "https://other.com^userContextId=2")));
        // example.com partitioned under other.com is judged by its own origin and stays.
        QVERIFY(folder(QStringLiteral("https+++example.com^partitionKey=%28https%2Cother.com%29"),
                       metadataFor("^partitionKey=%28https%2Cother.com%29", "example.com",
                                   "https://example.com^partitionKey=%28https%2Cother.com%29")));
        // The folder name says misnamed.com, but its metadata names example.com, so it stays.
        QVERIFY(folder(QStringLiteral("https+++misnamed.com"), metadataFor("", "", "https://example.com")));
        // Metadata that cannot be read leaves the folder in place.
        QVERIFY(folder(QStringLiteral("https+++broken.com"), "\0\0\0"));
        // A folder with no metadata stays.
        QVERIFY(sandbox.writeFile(QStringLiteral("profile/storage/default/https+++bare.com/ls/data.sqlite"),
                                  "data"));
        // A moz-extension origin is not a site and stays.
        QVERIFY(folder(QStringLiteral("moz-extension+++abc"), metadataFor("", "", "moz-extension://abc")));
        QVERIFY(sandbox.writeFile(QStringLiteral("elsewhere/.metadata-v2"),
                                  metadataFor("", "", "https://linked.com")));
        // A symbolic link named for linked.com points outside the profile; the link and its target
        // both stay.
        QVERIFY(QFile::link(sandbox.homePath(QStringLiteral("elsewhere")),
                            storage + QStringLiteral("/https+++linked.com")));
        const QStringList before = namesIn(storage);

        const KeepList keep{{QStringLiteral("example.com")}, false};
        {
            const LockHolder lock(profile + QStringLiteral("/.parentlock"));
            QVERIFY(lock.isLocked());
            // While the lock is held, clean removes nothing and the listing is unchanged.
            QCOMPARE(FirefoxSiteStorage::clean(profile, keep, SecureRemoval(false)), 0);
            QCOMPARE(namesIn(storage), before);
        }
        // The two folders of other.com count as one origin.
        QCOMPARE(FirefoxSiteStorage::clean(profile, keep, SecureRemoval(true)), 1);
        QStringList expected = before;
        expected.removeAll(QStringLiteral("https+++other.com"));
        expected.removeAll(QStringLiteral("https+++other.com^userContextId=2"));
        QCOMPARE(namesIn(storage), expected);
        // The link's target outside storage is untouched.
        QVERIFY(QFileInfo::exists(sandbox.homePath(QStringLiteral("elsewhere/.metadata-v2"))));
        // An empty host list with the flag set removes nothing.
        QCOMPARE(FirefoxSiteStorage::clean(profile, KeepList{{}, true}, SecureRemoval(false)), 0);
    }

    // Optional, with the real browser: after the pass Firefox starts on the profile without
    // resetting it, and its pages see all of the favourite's data and none of the removed sites'.
    void realBrowserSeesOnlyTheFavourite()
    {
        QString skip;
        if (!browserAvailable(QStringLiteral("firefox"), &skip))
            QSKIP(qPrintable(skip));
        Sandbox sandbox;
        const QString profile = sandbox.homePath(QStringLiteral("firefox"));
        QVERIFY(browse(QStringLiteral("write"), QStringLiteral("firefox"), profile));
        // The two non-favourite origins' folders go.
        QCOMPARE(FirefoxSiteStorage::clean(profile, keepFavourite, SecureRemoval(true)), 2);
        const auto report = browse(QStringLiteral("read"), QStringLiteral("firefox"), profile);
        QVERIFY(report);
        // favouriteOnlyMismatch returns an empty string when the pages saw only the favourite's
        // data.
        const QString wrong = favouriteOnlyMismatch(*report);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        // Firefox kept the profile: its records list the favourite's origin again, not a fresh store.
        QVERIFY(QFileInfo::exists(profile +
                                  QStringLiteral("/storage/default/http+++127.0.0.1+8601/.metadata-v2")));
    }
};

QTEST_GUILESS_MAIN(FirefoxSiteStorageTest)
#include "FirefoxSiteStorageTest.moc"
