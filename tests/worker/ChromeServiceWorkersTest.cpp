#include "worker/ChromeServiceWorkers.h"
#include "LockHolder.h"
#include "Sandbox.h"
#include "SiteDataSupport.h"
#include "TestKeyring.h"
#include "platform/FileLock.h"
#include "worker/WorkerAppDelegate.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <leveldb/db.h>
#include <leveldb/write_batch.h>

using namespace SiteDataSupport;

namespace {

const KeepList keepFavourite{{QStringLiteral("127.0.0.1")}, false};
const QString database = QStringLiteral("Service Worker/Database");
const QString scriptCache = QStringLiteral("Service Worker/ScriptCache");

QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
}

bool anyKeyNames(const QMap<QByteArray, QByteArray>& entries, const QByteArray& text)
{
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        if (it.key().contains(text) || it.value().contains(text))
            return true;
    }
    return false;
}

// Rewrites entries of a database the browser wrote, as another version or a damaged entry would read.
bool putEntry(const QString& folder, const QByteArray& key, const QByteArray& value)
{
    leveldb::DB* opened = nullptr;
    if (!leveldb::DB::Open(leveldb::Options(), QFile::encodeName(folder).toStdString(), &opened).ok())
        return false;
    std::unique_ptr<leveldb::DB> db(opened);
    return db->Put(leveldb::WriteOptions(), key.toStdString(), value.toStdString()).ok();
}

// The profile written by the real Chromium, unpacked into `sandbox`; its "Default" folder.
QString realProfile(const Sandbox& sandbox)
{
    const QString base = sandbox.homePath(QStringLiteral("profile"));
    return unpack(QStringLiteral("chromium.tar.gz"), base) ? base + QStringLiteral("/Default") : QString();
}

} // namespace

class ChromeServiceWorkersTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void entriesAndScriptNamesRead()
    {
        // The stems the real browser gave the scripts of resources 0 and 1.
        QCOMPARE(ChromeServiceWorkers::scriptEntryStem(0), QByteArray("2cc80dabc69f58b6"));
        QCOMPARE(ChromeServiceWorkers::scriptEntryStem(1), QByteArray("4cb013792b196a35"));
        // registration_id 7, version_id 300.
        const std::string value("\x08\x07\x12\x01x\x20\xac\x02", 8);
        const auto registration = ChromeServiceWorkers::registrationOf(std::string("REG:https://a.com/\0"
                                                                                   "7",
                                                                                   20),
                                                                       value);
        QVERIFY(registration);
        QCOMPARE(registration->storageKey, QStringLiteral("https://a.com/"));
        QCOMPARE(registration->id, 7);
        QCOMPARE(registration->versionId, 300);
        for (const std::string& key : {std::string("REG:https://a.com/\0"
                                                   "8",
                                                   20),
                                       std::string("REG:https://a.com/7"),
                                       std::string("REG:\0"
                                                   "7",
                                                   6),
                                       std::string("REG:https://a.com/\0-7", 21)})
            QVERIFY(!ChromeServiceWorkers::registrationOf(key, value));
        QVERIFY(!ChromeServiceWorkers::registrationOf(std::string("REG:https://a.com/\0"
                                                                  "7",
                                                                  20),
                                                      value.substr(0, 7)));
        QVERIFY(!ChromeServiceWorkers::registrationOf(std::string("REG:https://a.com/\0"
                                                                  "7",
                                                                  20),
                                                      "\x08\x07"));
    }

    // The profile written by the real Chromium: the workers of the sites not kept go with their scripts;
    // the favourite's entries and script stay byte for byte.
    void passOverRealProfile()
    {
        Sandbox sandbox;
        const QString profile = realProfile(sandbox);
        QVERIFY(!profile.isEmpty());
        const auto before = readLevelDb(profile + QLatin1Char('/') + database);
        QVERIFY(before);
        QVERIFY(anyKeyNames(*before, "127.0.0.2"));
        QVERIFY(anyKeyNames(*before, "127.0.0.3"));
        const QStringList scriptsBefore = namesIn(profile + QLatin1Char('/') + scriptCache);
        QCOMPARE(scriptsBefore.size(), 4 + 1); // one script per registration, and the cache's index

        const SecureRemoval removal(false);
        QCOMPARE(ChromeServiceWorkers::clean(profile, keepFavourite, removal), 2);
        // Every registration's host, kept or not, is on the pass's record for the HSTS step.
        QCOMPARE(removal.namedHosts().hosts(),
                 (QSet<QString>{QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2"),
                                QStringLiteral("127.0.0.3")}));
        const auto after = readLevelDb(profile + QLatin1Char('/') + database);
        QVERIFY(after);
        QVERIFY(!anyKeyNames(*after, "127.0.0.2"));
        QVERIFY(!anyKeyNames(*after, "127.0.0.3"));
        // What stays is what the browser wrote, unchanged: the favourite's registration, its resource
        // and origin entries, and the counters.
        for (auto it = after->cbegin(); it != after->cend(); ++it)
            QCOMPARE(before->value(it.key()), it.value());
        QByteArray favourite;
        for (auto it = after->cbegin(); it != after->cend(); ++it) {
            if (it.key().startsWith("REG:"))
                favourite = it.key();
        }
        QVERIFY(favourite.startsWith("REG:http://127.0.0.1:8601/"));
        const QByteArray id = favourite.mid(favourite.indexOf('\0') + 1);
        QVERIFY(after->contains("REGID_TO_ORIGIN:" + id));
        QVERIFY(after->contains("INITDATA_UNIQUE_ORIGIN:http://127.0.0.1:8601/"));
        QVERIFY(after->contains("INITDATA_NEXT_RESOURCE_ID"));
        qint64 resource = -1;
        for (auto it = after->cbegin(); it != after->cend(); ++it) {
            if (it.key().startsWith("RES:"))
                resource = it.key().mid(it.key().indexOf('\0') + 1).toLongLong();
        }
        QVERIFY(resource >= 0);
        const QString favouriteScript =
            QString::fromLatin1(ChromeServiceWorkers::scriptEntryStem(resource) + "_0");
        QCOMPARE(namesIn(profile + QLatin1Char('/') + scriptCache),
                 (QStringList{favouriteScript, QStringLiteral("index")}));
        QFile script(profile + QLatin1Char('/') + scriptCache + QLatin1Char('/') + favouriteScript);
        QVERIFY(script.open(QIODevice::ReadOnly));
        QVERIFY(script.readAll().contains("skipWaiting"));

        // A second pass finds nothing more to remove and leaves everything as it is.
        QCOMPARE(ChromeServiceWorkers::clean(profile, keepFavourite, SecureRemoval(true)), 0);
        QCOMPARE(readLevelDb(profile + QLatin1Char('/') + database), after);
        QCOMPARE(namesIn(profile + QLatin1Char('/') + scriptCache).size(), 2);
    }

    // The worker's pass counts the workers with the other site stores.
    void passCountsWorkers()
    {
        Sandbox sandbox;
        const QString base = sandbox.homePath(QStringLiteral("Library/Application Support/Chromium"));
        QVERIFY(unpack(QStringLiteral("chromium.tar.gz"), base));
        QVERIFY(sandbox.writeFile(QStringLiteral("Library/Application Support/Chromium/Local State"),
                                  "{\"profile\":{\"info_cache\":{\"Default\":{\"name\":\"Person 1\"}}}}"));
        (void)WorkerAppDelegate::removeNonFavLocalStorage(
            PassContext::forBrowser(Browser::Chromium, keepFavourite));
        const auto after = readLevelDb(base + QStringLiteral("/Default/") + database);
        QVERIFY(after);
        QVERIFY(!anyKeyNames(*after, "127.0.0.3"));
        QVERIFY(anyKeyNames(*after, "127.0.0.1"));
    }

    // A database that is locked, of another version or with an entry that does not read stays whole,
    // and so do all the scripts.
    void unreadableDatabasesStay()
    {
        Sandbox sandbox;
        const QString profile = realProfile(sandbox);
        QVERIFY(!profile.isEmpty());
        const QString folder = profile + QLatin1Char('/') + database;
        const QString scripts = profile + QLatin1Char('/') + scriptCache;
        const QByteArray scriptBytes = folderBytes(scripts);
        {
            const LockHolder lock(folder + QStringLiteral("/LOCK"));
            QVERIFY(lock.isLocked());
            const QByteArray untouched = folderBytes(folder);
            QCOMPARE(ChromeServiceWorkers::clean(profile, keepFavourite, SecureRemoval(false)), 0);
            QCOMPARE(folderBytes(folder), untouched);
            QCOMPARE(folderBytes(scripts), scriptBytes);
        }
        QVERIFY(putEntry(folder, "INITDATA_DB_VERSION", "3"));
        auto entries = readLevelDb(folder);
        QCOMPARE(ChromeServiceWorkers::clean(profile, keepFavourite, SecureRemoval(false)), 0);
        QCOMPARE(readLevelDb(folder), entries);
        QVERIFY(putEntry(folder, "INITDATA_DB_VERSION", "2"));
        for (const auto& [key, value] : {std::pair<QByteArray, QByteArray>{"RES:x\0"
                                                                           "1",
                                                                           ""},
                                         {QByteArray("REG:http://127.0.0.9:1/\0"
                                                     "9",
                                                     25),
                                          "\x08"},
                                         {QByteArray("REG_HAS_USER_DATA:name"), ""}}) {
            QVERIFY(putEntry(folder, key, value));
            entries = readLevelDb(folder);
            QCOMPARE(ChromeServiceWorkers::clean(profile, keepFavourite, SecureRemoval(false)), 0);
            QCOMPARE(readLevelDb(folder), entries);
            QCOMPARE(folderBytes(scripts), scriptBytes);
            leveldb::DB* opened = nullptr;
            QVERIFY(
                leveldb::DB::Open(leveldb::Options(), QFile::encodeName(folder).toStdString(), &opened).ok());
            QVERIFY(opened->Delete(leveldb::WriteOptions(), key.toStdString()).ok());
            delete opened;
        }
        // A folder that is no database, and none at all.
        QCOMPARE(ChromeServiceWorkers::clean(sandbox.homePath(QStringLiteral("none")), keepFavourite,
                                             SecureRemoval(false)),
                 0);
        QCOMPARE(ChromeServiceWorkers::clean(profile, KeepList{{}, true}, SecureRemoval(false)), 0);
        QCOMPARE(folderBytes(scripts), scriptBytes);
    }

    // What an edit cut short between batches may leave goes with the next: an origin's entry without
    // registrations, a user-data mark without its registration and data. The favourite's mark stays.
    void leftoversOfACutShortEditGo()
    {
        Sandbox sandbox;
        const QString profile = realProfile(sandbox);
        QVERIFY(!profile.isEmpty());
        const QString folder = profile + QLatin1Char('/') + database;
        const auto before = readLevelDb(folder);
        QVERIFY(before);
        QByteArray keptId;
        for (auto it = before->cbegin(); it != before->cend(); ++it) {
            // The favourite's own registration, not one of another site inside its pages.
            if (it.key().startsWith("REGID_TO_ORIGIN:") && it.value().contains("://127.0.0.1:") &&
                !it.value().contains('^'))
                keptId = it.key().mid(16);
        }
        QVERIFY(!keptId.isEmpty());
        const QByteArray keptMark = QByteArray("REG_HAS_USER_DATA:kept\0", 23) + keptId;
        const QByteArray orphanMark = QByteArray("REG_HAS_USER_DATA:push\0", 23) + "987654";
        const QByteArray orphanOrigin = "INITDATA_UNIQUE_ORIGIN:http://127.0.0.9:8/";
        for (const QByteArray& key : {keptMark, orphanMark, orphanOrigin})
            QVERIFY(putEntry(folder, key, ""));
        QCOMPARE(ChromeServiceWorkers::clean(profile, keepFavourite, SecureRemoval(false)), 2);
        const auto after = readLevelDb(folder);
        QVERIFY(after);
        QVERIFY(after->contains(keptMark));
        QVERIFY(!after->contains(orphanMark));
        QVERIFY(!after->contains(orphanOrigin));
        QVERIFY(!anyKeyNames(*after, "127.0.0.2"));
        QVERIFY(after->contains(QByteArray("REGID_TO_ORIGIN:") + keptId));
    }

    // Deletions of more than one write batch: each origin counted once, also where its registrations
    // span two batches, and nothing of the removed origins left; the favourite's entries as they were.
    void manyRegistrationsGoInBatches()
    {
        Sandbox sandbox;
        const QString profile = sandbox.homePath(QStringLiteral("Default"));
        const QString folder = profile + QLatin1Char('/') + database;
        QVERIFY(QDir().mkpath(folder));
        leveldb::Options options;
        options.create_if_missing = true;
        leveldb::DB* opened = nullptr;
        QVERIFY(leveldb::DB::Open(options, QFile::encodeName(folder).toStdString(), &opened).ok());
        std::unique_ptr<leveldb::DB> db(opened);
        leveldb::WriteBatch batch;
        batch.Put("INITDATA_DB_VERSION", "2");
        // Well over one batch of deletions, and forty registrations per origin, so that a batch almost
        // surely ends inside an origin's run.
        constexpr int registrations = 12000;
        constexpr int perOrigin = 40;
        const auto put = [&batch](const std::string& origin, int number) {
            const std::string id = std::to_string(number);
            std::string value("\x08");
            for (quint64 rest = quint64(number);; rest >>= 7) {
                value.push_back(char(rest < 0x80 ? rest : (rest & 0x7f) | 0x80));
                if (rest < 0x80)
                    break;
            }
            value += '\x20' + value.substr(1); // version id = registration id
            const std::string zero(1, '\0');
            batch.Put("REG:" + origin + zero + id, value);
            batch.Put("REGID_TO_ORIGIN:" + id, origin);
            batch.Put("INITDATA_UNIQUE_ORIGIN:" + origin, "");
            batch.Put("RES:" + id + zero + id, std::string(50, 'r'));
            batch.Put("REG_USER_DATA:" + id + zero + "push", "u");
            batch.Put("REG_HAS_USER_DATA:push" + zero + id, "");
        };
        for (int number = 0; number < registrations; ++number)
            put("https://site" + std::to_string(number / perOrigin) + ".com/", number);
        put("http://127.0.0.1:8000/", registrations);
        QVERIFY(db->Write(leveldb::WriteOptions(), &batch).ok());
        db.reset();
        const auto before = readLevelDb(folder);
        QVERIFY(before);

        QCOMPARE(ChromeServiceWorkers::clean(profile, keepFavourite, SecureRemoval(false)),
                 registrations / perOrigin);
        const auto after = readLevelDb(folder);
        QVERIFY(after);
        QVERIFY(!anyKeyNames(*after, "site"));
        QCOMPARE(after->size(), 1 + 6);
        for (auto it = after->cbegin(); it != after->cend(); ++it)
            QCOMPARE(before->value(it.key()), it.value());
    }

    // A pass cut short after the entries went leaves scripts that nothing names: the next pass removes
    // them. Where a named script is not found under the name computed for it, none is taken for an
    // orphan.
    void scriptsLeftByAnInterruptedPass()
    {
        Sandbox sandbox;
        const QString profile = realProfile(sandbox);
        QVERIFY(!profile.isEmpty());
        const QString scripts = profile + QLatin1Char('/') + scriptCache;
        const QString saved = sandbox.homePath(QStringLiteral("saved"));
        QVERIFY(QDir().mkpath(saved));
        for (const QString& name : namesIn(scripts))
            QVERIFY(QFile::copy(scripts + QLatin1Char('/') + name, saved + QLatin1Char('/') + name));
        QCOMPARE(ChromeServiceWorkers::clean(profile, keepFavourite, SecureRemoval(false)), 2);
        const QStringList kept = namesIn(scripts);
        for (const QString& name : namesIn(saved))
            (void)QFile::copy(saved + QLatin1Char('/') + name, scripts + QLatin1Char('/') + name);
        QCOMPARE(namesIn(scripts).size(), 5);
        QCOMPARE(ChromeServiceWorkers::clean(profile, keepFavourite, SecureRemoval(false)), 0);
        QCOMPARE(namesIn(scripts), kept);

        for (const QString& name : namesIn(saved))
            (void)QFile::copy(saved + QLatin1Char('/') + name, scripts + QLatin1Char('/') + name);
        QVERIFY(QFile::remove(scripts + QLatin1Char('/') + kept.first()));
        QCOMPARE(ChromeServiceWorkers::clean(profile, keepFavourite, SecureRemoval(false)), 0);
        QCOMPARE(namesIn(scripts).size(), 4);
    }

    // The built worker killed at spread-out moments once it holds the database (the edit, the compaction
    // and the removal of the scripts included): the database opens with the favourite's entries as they
    // were and nothing but original entries, the favourite's script stays, and the next pass reaches what
    // an uninterrupted pass leaves.
    void killedPassIsFinishedByTheNext()
    {
        Sandbox sandbox;
        TestKeyring keyring(sandbox);
        QVERIFY(keyring.isRunning());
        QVERIFY(keyring.storeInternetPassword(QStringLiteral("127.0.0.1"), QStringLiteral("form"),
                                              QStringLiteral("alice")));
        const QString base = sandbox.homePath(QStringLiteral("Library/Application Support/Chromium"));
        const QString fixture = sandbox.homePath(QStringLiteral("fixture"));
        QVERIFY(unpack(QStringLiteral("chromium.tar.gz"), fixture));
        const QString folder = base + QStringLiteral("/Default/") + database;
        const QString scripts = base + QStringLiteral("/Default/") + scriptCache;
        const auto original = readLevelDb(fixture + QStringLiteral("/Default/") + database);
        QVERIFY(original);
        const auto freshCopy = [&] {
            QDir(base).removeRecursively();
            return QDir().mkpath(QFileInfo(base).path()) &&
                   QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), fixture, base}) == 0 &&
                   sandbox.writeFile(QStringLiteral("Library/Application Support/Chromium/Local State"),
                                     "{\"profile\":{\"info_cache\":{\"Default\":{\"name\":\"Person 1\"}}}}");
        };
        // Runs a pass; once the worker holds the database's LOCK, waits `killAfterMs` and kills it.
        const auto runWorker = [&](qint64 killAfterMs) -> qint64 {
            QProcess worker;
            worker.setProcessEnvironment(sandbox.environment());
            worker.start(BuiltSuite::executable(BuiltSuite::workerBundle()), {QStringLiteral("Chromium")});
            if (!worker.waitForStarted())
                return -1;
            while (!FileLock::isHeldByAnotherProcess(folder + QStringLiteral("/LOCK")) &&
                   !worker.waitForFinished(1)) {
            }
            QElapsedTimer timer;
            timer.start();
            if (killAfterMs >= 0 && !worker.waitForFinished(int(killAfterMs)))
                worker.kill();
            if (worker.state() != QProcess::NotRunning && !worker.waitForFinished(120000))
                return -1;
            return timer.elapsed();
        };
        QVERIFY(freshCopy());
        const qint64 duration = std::max<qint64>(runWorker(-1), 20);
        const auto finished = readLevelDb(folder);
        QVERIFY(finished);
        QVERIFY(!anyKeyNames(*finished, "127.0.0.3"));
        const QStringList finishedScripts = namesIn(scripts);
        QCOMPARE(finishedScripts.size(), 2);
        for (int step = 0; step < 8; ++step) {
            const QString what =
                QStringLiteral("killed after %1 of %2 ms").arg(duration * step / 8).arg(duration);
            QVERIFY(freshCopy());
            QVERIFY(runWorker(duration * step / 8) >= 0);
            const auto after = readLevelDb(folder);
            QVERIFY2(after, qPrintable(what));
            for (auto it = after->cbegin(); it != after->cend(); ++it)
                QVERIFY2(original->value(it.key()) == it.value(), qPrintable(what));
            for (auto it = finished->cbegin(); it != finished->cend(); ++it)
                QVERIFY2(after->value(it.key()) == it.value(), qPrintable(what));
            QVERIFY2(namesIn(scripts).contains(finishedScripts.first()), qPrintable(what));
            QVERIFY(runWorker(-1) >= 0);
            QVERIFY2(readLevelDb(folder) == finished, qPrintable(what));
            QVERIFY2(namesIn(scripts) == finishedScripts, qPrintable(what));
        }
    }

    // Optional, with the real browser: after the pass Chromium starts cleanly, still has the favourite's
    // worker and none of the others'.
    void realBrowserKeepsOnlyTheFavouritesWorker()
    {
        QString skip;
        if (!browserAvailable(QStringLiteral("chromium"), &skip))
            QSKIP(qPrintable(skip));
        Sandbox sandbox;
        const QString profile = sandbox.homePath(QStringLiteral("chromium"));
        QVERIFY(browse(QStringLiteral("write"), QStringLiteral("chromium"), profile));
        QCOMPARE(ChromeServiceWorkers::clean(profile + QStringLiteral("/Default"), keepFavourite,
                                             SecureRemoval(true)),
                 2);
        const auto report = browse(QStringLiteral("read"), QStringLiteral("chromium"), profile);
        QVERIFY(report);
        const QString wrong = workersMismatch(*report);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }
};

QTEST_GUILESS_MAIN(ChromeServiceWorkersTest)
#include "ChromeServiceWorkersTest.moc"
