// The real browsers of this machine, headless on loopback pages: a browser sets cookies and quits,
// the worker cleans, the browser starts again and must send only the favourite site's non-tracking
// cookie. Skipped where the browsers are not installed.
#include "RealBrowsers.h"
#include "Sandbox.h"
#include "TestKeyring.h"
#include "worker/Sqlite.h"

#include <QDateTime>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <functional>

using namespace RealBrowsers;

namespace {

// The race tests' size: rounds of six starts (Chromium, which never waits for a profile, needs
// none of Firefox's waiting and runs fewer), and the cookies of other sites in the jar.
constexpr int raceRounds = 2;
constexpr int chromiumRaceRounds = 1;
constexpr int jarCookies = 20000;

// Cookies of `count` sites that are no favourite, added while the browser is closed, as years of
// browsing leave them: copies of the jar's first cookie under other hosts and names, with creation
// times of their own.
bool fillJar(const QString& database, const QString& table, const QString& hostColumn,
             const QString& timeColumn, int count)
{
    Sqlite jar;
    if (!jar.open(database))
        return false;
    QStringList columns;
    QStringList values;
    for (const Sqlite::Row& column :
         jar.executeQuery(QStringLiteral("PRAGMA table_info(%1);").arg(table)).value_or(Sqlite::Rows())) {
        const QString name = column.value(QStringLiteral("name")).toString();
        if (column.value(QStringLiteral("pk")).toString() != QLatin1String("0"))
            continue; // a fresh row id
        columns.append(name);
        values.append(name == hostColumn              ? QStringLiteral("?1")
                      : name == QLatin1String("name") ? QStringLiteral("?2")
                      : name == timeColumn            ? QStringLiteral("?3")
                                                      : name);
    }
    Sqlite::Transaction transaction(jar);
    QList<QVariantList> rows;
    const qint64 now = QDateTime::currentMSecsSinceEpoch() * 1000;
    for (int index = 0; index < count; ++index)
        rows.append(
            {QStringLiteral(".site%1.example").arg(index), QStringLiteral("c%1").arg(index), now + index});
    return transaction.isActive() && !columns.isEmpty() &&
           jar.executeNonQuery(QStringLiteral("INSERT OR REPLACE INTO %1 (%2) SELECT %3 FROM %1 LIMIT 1;")
                                   .arg(table, columns.join(QLatin1Char(',')), values.join(QLatin1Char(','))),
                               rows) &&
           transaction.commit();
}

// The first of `databases` that does not open or fails its integrity check; empty when none.
QString databaseDamage(const QStringList& databases)
{
    for (const QString& path : databases) {
        Sqlite database;
        if (!database.open(path))
            return path + QStringLiteral(" does not open");
        const auto rows = database.executeQuery(QStringLiteral("PRAGMA integrity_check;"));
        if (!rows || rows->size() != 1 || rows->first().first().toString() != QLatin1String("ok"))
            return path + QStringLiteral(" fails its integrity check");
    }
    return QString();
}

// What a start of Firefox during a pass may have done to its profile: a SQLite file that fails its
// integrity check, or the cookie store set aside (Firefox renames one it cannot open and starts an
// empty one). Empty when nothing.
QString firefoxDamage(const QString& profile)
{
    for (const char* aside : {"cookies.sqlite.bak", "cookies.sqlite.bak-rebuild"}) {
        if (QFileInfo::exists(profile + QLatin1Char('/') + QLatin1String(aside)))
            return QString::fromLatin1(aside) + QStringLiteral(" exists");
    }
    QStringList databases;
    QDirIterator files(profile, {QStringLiteral("*.sqlite"), QStringLiteral("*.db")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext())
        databases.append(files.next());
    return databaseDamage(databases);
}

// Quit, then start again after 0 to 100 ms, `rounds` times over: each time the jar is filled by
// `fill` while the browser is closed, the built worker's pass for `browser` starts as a quit starts
// it, and `runAgain` runs the browser on the favourite's "/check" page. After each round `damage`
// must find nothing and the favourite's cookie must have been sent. Returns the first failure,
// empty when none; prints how often the browser came back during the pass and the pass times.
QString race(const Sandbox& sandbox, CookieServer& server, const QString& browser, int rounds,
             const std::function<bool()>& fill, const std::function<bool()>& runAgain,
             const std::function<QString()>& damage)
{
    QList<qint64> passTimes;
    int raced = 0;
    for (int round = 0; round < rounds; ++round) {
        for (const int delayMs : {0, 5, 10, 25, 50, 100}) {
            const QString name = QStringLiteral("%1, round %2, %3 ms: ").arg(browser).arg(round).arg(delayMs);
            if (!fill())
                return name + QStringLiteral("the jar could not be filled");
            server.forgetChecks();
            QProcess worker;
            worker.setProcessEnvironment(sandbox.environment());
            worker.setProcessChannelMode(QProcess::ForwardedChannels);
            QElapsedTimer pass;
            qint64 passTime = -1;
            QObject::connect(&worker, &QProcess::finished, [&] { passTime = pass.elapsed(); });
            pass.start();
            worker.start(BuiltSuite::executable(BuiltSuite::workerBundle()), {browser});
            if (!worker.waitForStarted())
                return name + QStringLiteral("the worker did not start");
            QThread::msleep(static_cast<unsigned long>(delayMs));
            if (worker.state() == QProcess::Running)
                ++raced;
            const bool ran = runAgain();
            if (worker.state() != QProcess::NotRunning && !worker.waitForFinished(60000))
                return name + QStringLiteral("the worker did not end");
            if (worker.exitStatus() != QProcess::NormalExit || worker.exitCode() != 0)
                return name + QStringLiteral("the worker failed");
            passTimes.append(passTime);
            if (!ran)
                return name + QStringLiteral("the browser did not run");
            if (const QString found = damage(); !found.isEmpty())
                return name + found;
            if (!server.checked().value(QStringLiteral("127.0.0.1")).contains(QLatin1String("session=1")))
                return name + QStringLiteral("the favourite's cookie was not sent");
        }
    }
    std::sort(passTimes.begin(), passTimes.end());
    qInfo("%s started during %d of %lld passes; pass with the start (ms): median %lld, worst %lld",
          qPrintable(browser), raced, qsizetype(passTimes.size()), passTimes.at(passTimes.size() / 2),
          passTimes.last());
    return QString();
}

} // namespace

class RealBrowsersTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void chromiumKeepsOnlyTheSavedLoginsSite()
    {
        if (!QFile::exists(chromiumProgram))
            QSKIP("Chromium is not installed here (/usr/bin/chromium)");
        Sandbox sandbox;
        CookieServer server;
        QVERIFY(server.port() != 0);
        const QString favourite = QStringLiteral("127.0.0.1");
        const QString other = QStringLiteral("localhost");
        QVERIFY(runChromium(sandbox, server, server.url(favourite, QStringLiteral("/set"))));
        QVERIFY(runChromium(sandbox, server, server.url(other, QStringLiteral("/set"))));

        QVERIFY(saveChromiumLogin(sandbox, server.url(favourite, QString())));

        QVERIFY(runWorker(sandbox, QStringLiteral("Chromium")));
        QVERIFY(runChromium(sandbox, server, server.url(favourite, QStringLiteral("/check"))));
        QVERIFY(runChromium(sandbox, server, server.url(other, QStringLiteral("/check"))));
        QCOMPARE(server.checked().value(favourite), QStringLiteral("session=1"));
        QCOMPARE(server.checked().value(other), QString());
    }

    void firefoxKeepsOnlyTheSavedLoginsSite()
    {
        if (!QFile::exists(firefoxProgram))
            QSKIP("Firefox ESR is not installed here (/usr/bin/firefox-esr)");
        Sandbox sandbox;
        CookieServer server;
        QVERIFY(server.port() != 0);
        const QString profile = makeFirefoxProfile(sandbox);
        QVERIFY(!profile.isEmpty());

        const QString favourite = QStringLiteral("127.0.0.1");
        const QString other = QStringLiteral("localhost");
        QVERIFY(runFirefox(sandbox, server, profile, server.url(favourite, QStringLiteral("/set"))));
        QVERIFY(runFirefox(sandbox, server, profile, server.url(other, QStringLiteral("/set"))));
        QVERIFY(saveFirefoxLogin(profile, server.url(favourite, QString())));

        QVERIFY(runWorker(sandbox, QStringLiteral("Firefox")));
        QVERIFY(runFirefox(sandbox, server, profile, server.url(favourite, QStringLiteral("/check"))));
        QVERIFY(runFirefox(sandbox, server, profile, server.url(other, QStringLiteral("/check"))));
        QCOMPARE(server.checked().value(favourite), QStringLiteral("session=1"));
        QCOMPARE(server.checked().value(other), QString());
    }
    // The browser started again while the pass of its quit still runs, 0 to 100 ms after the
    // worker: a browser that is back keeps every store whole and its favourite signed in.
    void firefoxStartedDuringAPassLosesNothing()
    {
        if (!QFile::exists(firefoxProgram))
            QSKIP("Firefox ESR is not installed here (/usr/bin/firefox-esr)");
        Sandbox sandbox;
        QVERIFY(sandbox.writeDefaults({{QStringLiteral("secureDeleteData"), true}}));
        CookieServer server;
        const QString favourite = QStringLiteral("127.0.0.1");
        const QString profile = firefoxProfileWithCookies(sandbox, server, favourite);
        QVERIFY(!profile.isEmpty());
        QVERIFY(saveFirefoxLogin(profile, server.url(favourite, QString())));

        const QString cookies = profile + QStringLiteral("/cookies.sqlite");
        const QString failure = race(
            sandbox, server, QStringLiteral("Firefox"), raceRounds,
            [&] {
                return fillJar(cookies, QStringLiteral("moz_cookies"), QStringLiteral("host"),
                               QStringLiteral("creationTime"), jarCookies);
            },
            [&] {
                return runFirefox(sandbox, server, profile, server.url(favourite, QStringLiteral("/check")));
            },
            [&] { return firefoxDamage(profile); });
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void chromiumStartedDuringAPassLosesNothing()
    {
        if (!QFile::exists(chromiumProgram))
            QSKIP("Chromium is not installed here (/usr/bin/chromium)");
        Sandbox sandbox;
        QVERIFY(sandbox.writeDefaults({{QStringLiteral("secureDeleteData"), true}}));
        TestKeyring keyring(sandbox);
        QVERIFY(keyring.isRunning());
        CookieServer server;
        QVERIFY(server.port() != 0);
        const QString favourite = QStringLiteral("127.0.0.1");
        QVERIFY(runChromium(sandbox, server, server.url(favourite, QStringLiteral("/set"))));
        QVERIFY(saveChromiumLogin(sandbox, server.url(favourite, QString())));
        const QString profile = sandbox.homePath(QStringLiteral(".config/chromium/Default"));
        const QString cookies = profile + QStringLiteral("/Cookies");
        const QString failure = race(
            sandbox, server, QStringLiteral("Chromium"), chromiumRaceRounds,
            [&] {
                return fillJar(cookies, QStringLiteral("cookies"), QStringLiteral("host_key"),
                               QStringLiteral("creation_utc"), jarCookies);
            },
            [&] { return runChromium(sandbox, server, server.url(favourite, QStringLiteral("/check"))); },
            [&] {
                return databaseDamage({cookies, profile + QStringLiteral("/Login Data")});
            });
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // The stand-in for the fault: a store held busy while Firefox starts is what the race test must
    // catch. Firefox sets the busy cookie store aside and starts with an empty one.
    void aStoreHeldWhileFirefoxStartsIsCaught()
    {
        if (!QFile::exists(firefoxProgram))
            QSKIP("Firefox ESR is not installed here (/usr/bin/firefox-esr)");
        Sandbox sandbox;
        CookieServer server;
        const QString favourite = QStringLiteral("127.0.0.1");
        const QString profile = firefoxProfileWithCookies(sandbox, server, favourite);
        QVERIFY(!profile.isEmpty());
        QVERIFY(firefoxDamage(profile).isEmpty());
        server.forgetChecks();
        {
            Sqlite holder;
            // The old pass's hold: the database alone, in exclusive locking mode.
            QVERIFY(holder.open(profile + QStringLiteral("/cookies.sqlite"), Sqlite::Deletion::Secure));
            Sqlite::Transaction held(holder);
            QVERIFY(held.isActive());
            QVERIFY(runFirefox(sandbox, server, profile, server.url(favourite, QStringLiteral("/check"))));
        }
        const bool lost = !firefoxDamage(profile).isEmpty() ||
                          !server.checked().value(favourite).contains(QLatin1String("session=1"));
        QVERIFY2(lost, "a cookie store held busy at Firefox's start went unnoticed");
    }
};

QTEST_GUILESS_MAIN(RealBrowsersTest)
#include "RealBrowsersTest.moc"
