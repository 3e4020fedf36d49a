// The real browsers of this machine, headless on loopback pages: a browser sets cookies and quits,
// the worker cleans, the browser starts again and must send only the favourite site's non-tracking
// cookie. Skipped where the browsers are not installed.
#include "RealBrowsers.h"
#include "ProcessTimes.h"
#include "Sandbox.h"
#include "TestKeyring.h"
#include "worker/MozLz4.h"
#include "worker/Sqlite.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <functional>
#include <optional>

#include <signal.h>

using namespace RealBrowsers;

namespace {

const QString favourite = QStringLiteral("127.0.0.1");
const QString other = QStringLiteral("localhost");

// The race tests' size: rounds of six starts (Chromium, which never waits for a profile, needs
// none of Firefox's waiting and runs fewer), and the cookies of other sites in the jar.
constexpr int raceRounds = 2;
constexpr int chromiumRaceRounds = 1;
constexpr int jarCookies = 20000;

// Preferences added to a profile's "user.js".
bool addFirefoxPrefs(const QString& profile, const QByteArray& prefs)
{
    QFile file(profile + QStringLiteral("/user.js"));
    return file.open(QIODevice::Append) && file.write(prefs) == prefs.size();
}

// What each tab of a running Firefox sees once loaded: host -> "<document.cookie>|<sessionStorage
// "sid">"; empty when a tab did not load in time.
QHash<QString, QString> tabsSeen(Marionette& remote)
{
    QHash<QString, QString> seen;
    const auto handles = remote.command(QStringLiteral("WebDriver:GetWindowHandles"), {});
    if (!handles)
        return {};
    for (const QJsonValue handle : handles->toArray()) {
        if (!remote.command(QStringLiteral("WebDriver:SwitchToWindow"), {{QStringLiteral("handle"), handle}}))
            return {};
        QElapsedTimer clock;
        clock.start();
        QJsonValue tab;
        while (!tab.isArray() && clock.elapsed() < 30000) {
            tab =
                remote
                    .script(QStringLiteral(
                        "return document.readyState == 'complete' && location.protocol == 'http:' ? "
                        "[location.hostname, document.cookie, sessionStorage.getItem('sid') || ''] : null;"))
                    .value_or(QJsonValue());
            if (!tab.isArray())
                QTest::qWait(100);
        }
        if (!tab.isArray())
            return {};
        const QJsonArray values = tab.toArray();
        seen.insert(values.at(0).toString(),
                    values.at(1).toString() + QLatin1Char('|') + values.at(2).toString());
    }
    return seen;
}

// Secure deletion on, and a Firefox profile in which `site` has set its cookies and storage and has
// a saved password; empty when that failed.
QString signedInFirefoxProfile(const Sandbox& sandbox, CookieServer& server, const QString& site)
{
    if (!sandbox.writeDefaults({{QStringLiteral("secureDeleteData"), true}}))
        return QString();
    const QString profile = firefoxProfileWithCookies(sandbox, server, site);
    return !profile.isEmpty() && saveFirefoxLogin(profile, server.url(site, QString())) ? profile : QString();
}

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
// must find nothing, the favourite's cookie must have been sent and its page must have seen its
// localStorage item and IndexedDB value. Returns the first failure,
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
            if (!server.checked().value(favourite).contains(QLatin1String("session=1")))
                return name + QStringLiteral("the favourite's cookie was not sent");
            if (const QString seen = server.stored().value(favourite);
                seen != QLatin1String("local-kept|idb-kept"))
                return name + QStringLiteral("the favourite's page saw its storage as \"%1\"").arg(seen);
        }
    }
    std::sort(passTimes.begin(), passTimes.end());
    qInfo("%s started during %d of %lld passes; pass with the start (ms): median %lld, worst %lld",
          qPrintable(browser), raced, qsizetype(passTimes.size()), passTimes.at(passTimes.size() / 2),
          passTimes.last());
    return QString();
}

// The daemon of the built bundle; what it and the workers it starts write to the system log is kept.
// It knows the real browsers by their programs under the real system root (the sandbox's home stays).
class RunningDaemon
{
public:
    explicit RunningDaemon(const Sandbox& sandbox)
    {
        QProcessEnvironment environment = sandbox.environment();
        environment.remove(QStringLiteral("VELTRANE_ROOT"));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(BuiltSuite::executable(BuiltSuite::daemonBundle()), {});
    }
    ~RunningDaemon() { stop(); }
    RunningDaemon(const RunningDaemon&) = delete;
    RunningDaemon& operator=(const RunningDaemon&) = delete;

    QString log()
    {
        m_log += QString::fromUtf8(m_process.readAll());
        return m_log;
    }
    // Empty while it runs; otherwise how it ended (a crash, or any program's quit request to the suite's
    // daemon) and its log.
    [[nodiscard]] QString ended()
    {
        if (m_process.state() == QProcess::Running)
            return {};
        return QStringLiteral("the daemon has ended (%1, exit code %2): %3")
            .arg(m_process.exitStatus() == QProcess::CrashExit ? QStringLiteral("crashed")
                                                               : QStringLiteral("quit"))
            .arg(m_process.exitCode())
            .arg(log());
    }
    void stop()
    {
        m_process.kill();
        m_process.waitForFinished(2000);
    }

private:
    QProcess m_process;
    QString m_log;
};

// Whether a worker of the built bundle runs.
bool workerRunning()
{
    const QString worker = QFileInfo(BuiltSuite::executable(BuiltSuite::workerBundle())).canonicalFilePath();
    for (const QString& process : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        if (QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(process)) == worker)
            return true;
    }
    return false;
}

// The cookies fillJar() added that are still in the jar; -1 while the jar cannot be read.
qint64 filledCookies(const QString& database, const QString& table, const QString& hostColumn)
{
    Sqlite jar;
    if (!jar.open(database))
        return -1;
    const auto rows = jar.executeQuery(
        QStringLiteral("SELECT COUNT(*) AS n FROM %1 WHERE %2 LIKE '.site%';").arg(table, hostColumn));
    return rows && rows->size() == 1 ? rows->first().value(QStringLiteral("n")).toLongLong() : -1;
}

// An X server of its own (Xvfb on a free display), for a browser that must not run headless.
class VirtualScreen
{
public:
    VirtualScreen()
    {
        m_process.start(QStringLiteral("Xvfb"),
                        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                         QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp")});
        QByteArray written;
        while (!written.contains('\n') && m_process.waitForReadyRead(10000))
            written += m_process.readAllStandardOutput();
        if (written.endsWith('\n'))
            m_display = QLatin1Char(':') + QString::fromLatin1(written.trimmed());
    }
    ~VirtualScreen()
    {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
    VirtualScreen(const VirtualScreen&) = delete;
    VirtualScreen& operator=(const VirtualScreen&) = delete;

    // ":<number>"; empty when the server did not start.
    [[nodiscard]] const QString& display() const { return m_display; }

private:
    QProcess m_process;
    QString m_display;
};

// The Chromium process that holds the profile in `userDataDir`: its "SingletonLock" reads
// "<host>-<pid>"; 0 when none is alive.
qint64 chromiumHolding(const QString& userDataDir)
{
    const QString lock = QFile::symLinkTarget(userDataDir + QStringLiteral("/SingletonLock"));
    const qint64 process = QFileInfo(lock).fileName().section(QLatin1Char('-'), -1).toLongLong();
    const QString program = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(process));
    return process > 0 && program.startsWith(chromiumFolder + QLatin1Char('/')) ? process : 0;
}

// A request to the DevTools HTTP endpoint of the Chromium holding `userDataDir` (its port in
// "DevToolsActivePort"); the reply's JSON, nullopt when there was none. The event loop turns meanwhile.
std::optional<QJsonDocument> devTools(const QString& userDataDir, const QString& path,
                                      const QByteArray& verb = "GET")
{
    QFile portFile(userDataDir + QStringLiteral("/DevToolsActivePort"));
    if (!portFile.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray port = portFile.readLine().trimmed();
    QNetworkAccessManager network;
    QNetworkReply* reply = network.sendCustomRequest(
        QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(QString::fromLatin1(port), path))),
        verb);
    const bool answered = QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000);
    const QByteArray body = reply->readAll();
    const bool ok = answered && reply->error() == QNetworkReply::NoError;
    reply->deleteLater();
    return ok ? std::optional(QJsonDocument::fromJson(body)) : std::nullopt;
}

// After a pass, what the "/check" pages of the favourite and the other site saw: the favourite's
// cookie (not its tracking one), localStorage item and IndexedDB value, none of the other site's.
// Empty when so, otherwise what differs.
QString keptOnly(const CookieServer& server)
{
    const QStringList seen{server.checked().value(favourite), server.checked().value(other),
                           server.stored().value(favourite), server.stored().value(other)};
    const QStringList expected{QStringLiteral("session=1"), QString(), QStringLiteral("local-kept|idb-kept"),
                               QStringLiteral("|")};
    return seen == expected
               ? QString()
               : QStringLiteral("seen \"%1\", expected \"%2\"")
                     .arg(seen.join(QLatin1String("\", \"")), expected.join(QLatin1String("\", \"")));
}

} // namespace

class RealBrowsersTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each case on a home and a web server of its own, skipped where its browser is not installed (the
    // cases named after Chromium need Chromium, the others Firefox).
    void init()
    {
        if (QByteArray(QTest::currentTestFunction()).startsWith("chromium")) {
            if (!QFile::exists(chromiumProgram))
                QSKIP("Chromium is not installed here (/usr/bin/chromium)");
        } else if (!QFile::exists(firefoxProgram)) {
            QSKIP("Firefox ESR is not installed here (/usr/bin/firefox-esr)");
        }
        m_sandbox.emplace();
        m_server.emplace();
        QVERIFY(m_server->port() != 0);
    }

    void cleanup()
    {
        m_server.reset();
        m_sandbox.reset();
    }

    void chromiumKeepsOnlyTheSavedLoginsSite()
    {
        QVERIFY(runChromium(sandbox(), server(), server().url(favourite, QStringLiteral("/set"))));
        QVERIFY(runChromium(sandbox(), server(), server().url(other, QStringLiteral("/set"))));

        QVERIFY(saveChromiumLogin(sandbox(), server().url(favourite, QString())));

        QVERIFY(runWorker(sandbox(), QStringLiteral("Chromium")));
        QVERIFY(runChromium(sandbox(), server(), server().url(favourite, QStringLiteral("/check"))));
        QVERIFY(runChromium(sandbox(), server(), server().url(other, QStringLiteral("/check"))));
        const QString seen = keptOnly(server());
        QVERIFY2(seen.isEmpty(), qPrintable(seen));
    }

    void firefoxKeepsOnlyTheSavedLoginsSite()
    {
        const QString profile = makeFirefoxProfile(sandbox());
        QVERIFY(!profile.isEmpty());

        QVERIFY(runFirefox(sandbox(), server(), profile, server().url(favourite, QStringLiteral("/set"))));
        QVERIFY(runFirefox(sandbox(), server(), profile, server().url(other, QStringLiteral("/set"))));
        QVERIFY(saveFirefoxLogin(profile, server().url(favourite, QString())));

        QVERIFY(runWorker(sandbox(), QStringLiteral("Firefox")));
        QVERIFY(runFirefox(sandbox(), server(), profile, server().url(favourite, QStringLiteral("/check"))));
        QVERIFY(runFirefox(sandbox(), server(), profile, server().url(other, QStringLiteral("/check"))));
        const QString seen = keptOnly(server());
        QVERIFY2(seen.isEmpty(), qPrintable(seen));
    }

    // Firefox's session restore brings back the tabs of both sites after a pass, with the
    // favourite's session cookie and sessionStorage and without the other site's.
    void firefoxRestoresOnlyTheFavouritesSession()
    {
        const QString profile = makeFirefoxProfile(sandbox());
        QVERIFY(!profile.isEmpty());
        QVERIFY(addFirefoxPrefs(profile, "user_pref(\"browser.startup.page\", 3);\n"
                                         "user_pref(\"browser.sessionstore.restore_on_demand\", false);\n"));
        const QString state = QStringLiteral("document.cookie = 'sid=' + arguments[0] + '; path=/'; "
                                             "sessionStorage.setItem('sid', arguments[0]);");
        {
            RunningFirefox firefox(sandbox(), profile, {server().url(favourite, QStringLiteral("/check"))});
            Marionette* remote = firefox.remote();
            QVERIFY(remote);
            QVERIFY(waitForPages(server(), 1, firefox.process()));
            QVERIFY(remote->script(state, {QStringLiteral("kept-session")}));
            const auto tab = remote->command(QStringLiteral("WebDriver:NewWindow"),
                                             {{QStringLiteral("type"), QStringLiteral("tab")}});
            QVERIFY(tab);
            QVERIFY(remote->command(
                QStringLiteral("WebDriver:SwitchToWindow"),
                {{QStringLiteral("handle"), tab->toObject().value(QStringLiteral("handle"))}}));
            QVERIFY(
                remote->command(QStringLiteral("WebDriver:Navigate"),
                                {{QStringLiteral("url"), server().url(other, QStringLiteral("/check"))}}));
            QVERIFY(remote->script(state, {QStringLiteral("other-session")}));
            QCOMPARE(tabsSeen(*remote).value(other), QStringLiteral("sid=other-session|other-session"));
            QVERIFY(firefox.quit());
        }
        QFile session(profile + QStringLiteral("/sessionstore.jsonlz4"));
        QVERIFY(session.open(QIODevice::ReadOnly));
        const auto written = MozLz4::decompressed(session.readAll(), 1 << 24);
        QVERIFY(written && written->contains("other-session") && written->contains("kept-session"));
        QVERIFY(saveFirefoxLogin(profile, server().url(favourite, QString())));

        QVERIFY(runWorker(sandbox(), QStringLiteral("Firefox")));
        RunningFirefox restored(sandbox(), profile, {});
        Marionette* remote = restored.remote();
        QVERIFY(remote);
        const QHash<QString, QString> tabs = tabsSeen(*remote);
        QCOMPARE(tabs.size(), 2);
        QCOMPARE(tabs.value(favourite), QStringLiteral("sid=kept-session|kept-session"));
        QCOMPARE(tabs.value(other), QStringLiteral("|"));
        QVERIFY(restored.quit());
    }

    // The browser started again while the pass of its quit still runs, 0 to 100 ms after the
    // worker: a browser that is back keeps every store whole and its favourite signed in.
    void firefoxStartedDuringAPassLosesNothing()
    {
        const QString profile = signedInFirefoxProfile(sandbox(), server(), favourite);
        QVERIFY(!profile.isEmpty());

        const QString cookies = profile + QStringLiteral("/cookies.sqlite");
        const QString failure = race(
            sandbox(), server(), QStringLiteral("Firefox"), raceRounds,
            [&] {
                return fillJar(cookies, QStringLiteral("moz_cookies"), QStringLiteral("host"),
                               QStringLiteral("creationTime"), jarCookies);
            },
            [&] {
                return runFirefox(sandbox(), server(), profile,
                                  server().url(favourite, QStringLiteral("/check")));
            },
            [&] { return firefoxDamage(profile); });
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // Firefox's own restart (its remote control's "eRestart") with the daemon watching: the new
    // process takes the profile as the old one ends, so the quit makes no pass; the restarted Firefox
    // sends the favourite's cookie and sees its storage, nothing is set aside, and its own quit later
    // gets its pass.
    void firefoxRestartingItselfLosesNothing()
    {
        const QString profile = signedInFirefoxProfile(sandbox(), server(), favourite);
        QVERIFY(!profile.isEmpty());
        const QString cookies = profile + QStringLiteral("/cookies.sqlite");
        QVERIFY(fillJar(cookies, QStringLiteral("moz_cookies"), QStringLiteral("host"),
                        QStringLiteral("creationTime"), jarCookies));
        RunningDaemon daemon(sandbox());
        QVERIFY(QTest::qWaitFor(
            [&] { return sandbox().readDefaults().contains(QStringLiteral("enabledBrowsersArray")); },
            10000));

        const int first = server().pagesServed() + 1;
        RunningFirefox firefox(sandbox(), profile, {server().url(favourite, QStringLiteral("/check"))});
        QVERIFY(firefox.remote());
        QVERIFY(waitForPages(server(), first, firefox.process()));
        QTest::qWait(1000); // seen by the daemon's look for new processes, twice a second
        server().forgetChecks();
        const int pages = server().pagesServed() + 1;
        QVERIFY(firefox.quit(QStringLiteral("eRestart")));
        QVERIFY(firefox.process().waitForFinished(60000));
        // The restarted Firefox restores its tab, which loads the page again.
        QVERIFY(QTest::qWaitFor([&] { return server().pagesServed() >= pages; }, 60000));
        QVERIFY(server().checked().value(favourite).contains(QLatin1String("session=1")));
        QCOMPARE(server().stored().value(favourite), QStringLiteral("local-kept|idb-kept"));
        QVERIFY2(QTest::qWaitFor(
                     [&] { return daemon.log().contains(QLatin1String("Firefox started again")); }, 5000),
                 qPrintable(daemon.log()));

        Marionette restarted;
        QVERIFY(restarted.connect(profile));
        const QString process = QStringLiteral("/proc/%1").arg(restarted.processIdentifier());
        QVERIFY(restarted.processIdentifier() > 0 && QFileInfo::exists(process));
        const qsizetype logged = daemon.log().size();
        QVERIFY(restarted.command(QStringLiteral("Marionette:Quit"),
                                  {{QStringLiteral("flags"), QJsonArray{QStringLiteral("eAttemptQuit")}}}));
        QVERIFY(QTest::qWaitFor([&] { return !QFileInfo::exists(process); }, 60000));
        // Its quit is cleaned (a quit of another Firefox of this user may start a pass too, which
        // leaves a profile in use alone: the jar tells).
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return filledCookies(cookies, QStringLiteral("moz_cookies"),
                                              QStringLiteral("host")) == 0;
                     },
                     60000),
                 qPrintable(daemon.log()));
        QVERIFY(QTest::qWaitFor([] { return !workerRunning(); }, 60000));
        QVERIFY(daemon.log().mid(logged).contains(QLatin1String("Veltrane pass for Firefox")));
        daemon.stop(); // no pass after the check below
        QCOMPARE(firefoxDamage(profile), QString());
        server().forgetChecks();
        QVERIFY(runFirefox(sandbox(), server(), profile, server().url(favourite, QStringLiteral("/check"))));
        QCOMPARE(server().checked().value(favourite), QStringLiteral("session=1"));
        QCOMPARE(server().stored().value(favourite), QStringLiteral("local-kept|idb-kept"));
    }

    void chromiumStartedDuringAPassLosesNothing()
    {
        QVERIFY(sandbox().writeDefaults({{QStringLiteral("secureDeleteData"), true}}));
        TestKeyring keyring(sandbox());
        QVERIFY(keyring.isRunning());
        QVERIFY(runChromium(sandbox(), server(), server().url(favourite, QStringLiteral("/set"))));
        QVERIFY(saveChromiumLogin(sandbox(), server().url(favourite, QString())));
        const QString profile = sandbox().homePath(QStringLiteral(".config/chromium/Default"));
        const QString cookies = profile + QStringLiteral("/Cookies");
        const QString failure = race(
            sandbox(), server(), QStringLiteral("Chromium"), chromiumRaceRounds,
            [&] {
                return fillJar(cookies, QStringLiteral("cookies"), QStringLiteral("host_key"),
                               QStringLiteral("creation_utc"), jarCookies);
            },
            [&] {
                return runChromium(sandbox(), server(), server().url(favourite, QStringLiteral("/check")));
            },
            [&] {
                return databaseDamage({cookies, profile + QStringLiteral("/Login Data")});
            });
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // Chromium's own relaunch (chrome://restart, as its menu's "Relaunch" after an update or a
    // changed flag), on a screen of its own since headless Chromium ignores it, with the daemon
    // watching: the new process takes the profile as the old one ends, so the quit makes no pass; the
    // relaunched Chromium restores its tab, sends the favourite's cookie and sees its storage, no store
    // is damaged, and its own quit later gets its pass.
    void chromiumRelaunchingItselfLosesNothing()
    {
        QVERIFY(sandbox().writeDefaults({{QStringLiteral("secureDeleteData"), true}}));
        TestKeyring keyring(sandbox());
        QVERIFY(keyring.isRunning());
        QVERIFY(runChromium(sandbox(), server(), server().url(favourite, QStringLiteral("/set"))));
        QVERIFY(saveChromiumLogin(sandbox(), server().url(favourite, QString())));
        const QString userData = sandbox().homePath(QStringLiteral(".config/chromium"));
        const QString cookies = userData + QStringLiteral("/Default/Cookies");
        const QString table = QStringLiteral("cookies");
        const QString hostColumn = QStringLiteral("host_key");
        QVERIFY(fillJar(cookies, table, hostColumn, QStringLiteral("creation_utc"), jarCookies));
        VirtualScreen screen;
        QVERIFY(!screen.display().isEmpty());
        RunningDaemon daemon(sandbox());
        QVERIFY(QTest::qWaitFor(
            [&] { return sandbox().readDefaults().contains(QStringLiteral("enabledBrowsersArray")); },
            10000));

        // The relaunched Chromium is no child of this test: ended here whatever happens.
        const auto endRelaunched = qScopeGuard([&] {
            if (const qint64 process = chromiumHolding(userData))
                ::kill(static_cast<pid_t>(process), SIGKILL);
        });
        QProcess chromium;
        QProcessEnvironment environment = sandbox().environment();
        environment.insert(QStringLiteral("DISPLAY"), screen.display());
        chromium.setProcessEnvironment(environment);
        chromium.setStandardOutputFile(QProcess::nullDevice());
        chromium.setStandardErrorFile(QProcess::nullDevice());
        const int first = server().pagesServed() + 1;
        chromium.start(chromiumProgram,
                       {QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                        QStringLiteral("--no-first-run"), QStringLiteral("--disable-background-networking"),
                        QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
                        QStringLiteral("--remote-debugging-port=0"),
                        QStringLiteral("--user-data-dir=") + userData,
                        server().url(favourite, QStringLiteral("/check"))});
        QVERIFY(waitForPages(server(), first, chromium));
        QTest::qWait(1000); // seen by the daemon's look for new processes, twice a second
        const qint64 old = chromiumHolding(userData);
        QVERIFY(old > 0);
        server().forgetChecks();
        const int pages = server().pagesServed() + 1;
        // Only what the daemon logs from here on is about the relaunch.
        const qsizetype relaunching = daemon.log().size();
        // A new tab on chrome://restart relaunches the browser; the tab may not outlive it to answer.
        (void)devTools(userData, QStringLiteral("/json/new?chrome://restart"), "PUT");
        QVERIFY(chromium.waitForFinished(60000));
        // The relaunched Chromium restores its tab, which loads the page again.
        QVERIFY(QTest::qWaitFor([&] { return server().pagesServed() >= pages; }, 60000));
        QVERIFY(server().checked().value(favourite).contains(QLatin1String("session=1")));
        QCOMPARE(server().stored().value(favourite), QStringLiteral("local-kept|idb-kept"));
        QVERIFY2(daemon.ended().isEmpty(), qPrintable(daemon.ended()));
        QVERIFY2(
            QTest::qWaitFor(
                [&] {
                    return daemon.log().mid(relaunching).contains(QLatin1String("Chromium started again"));
                },
                5000),
            qPrintable(daemon.log()));
        const qint64 relaunched = chromiumHolding(userData);
        QVERIFY(relaunched > 0 && relaunched != old);

        // It quits as its user quits it, by closing its last tab.
        const qsizetype logged = daemon.log().size();
        const auto targets = devTools(userData, QStringLiteral("/json/list"));
        QVERIFY(targets);
        QString tab;
        for (const QJsonValue target : targets->array()) {
            if (target[QStringLiteral("type")] == QLatin1String("page"))
                tab = target[QStringLiteral("id")].toString();
        }
        QVERIFY(!tab.isEmpty());
        QVERIFY(devTools(userData, QStringLiteral("/json/close/") + tab));
        QVERIFY(QTest::qWaitFor([&] { return ProcessTimes::hasEnded(relaunched); }, 60000));
        QElapsedTimer sinceQuit;
        sinceQuit.start();
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return daemon.log().mid(logged).contains(
                             QLatin1String("Veltrane pass for Chromium"));
                     },
                     60000),
                 qPrintable(daemon.ended().isEmpty() ? daemon.log() : daemon.ended()));
        // The jar is read only while no worker runs: a reader during the pass makes the pass's edit busy.
        QVERIFY2(
            QTest::qWaitFor(
                [&] { return !workerRunning() && filledCookies(cookies, table, hostColumn) == 0; }, 60000),
            qPrintable(daemon.log()));
        qInfo("Chromium's quit to the end of its pass through the daemon: %lld ms", sinceQuit.elapsed());
        daemon.stop(); // no pass after the check below
        QCOMPARE(databaseDamage({cookies, userData + QStringLiteral("/Default/Login Data")}), QString());
        server().forgetChecks();
        QVERIFY(runChromium(sandbox(), server(), server().url(favourite, QStringLiteral("/check"))));
        QCOMPARE(server().checked().value(favourite), QStringLiteral("session=1"));
        QCOMPARE(server().stored().value(favourite), QStringLiteral("local-kept|idb-kept"));
    }

    // The stand-in for the fault: a store held busy while Firefox starts is what the race test must
    // catch. Firefox sets the busy cookie store aside and starts with an empty one.
    void aStoreHeldWhileFirefoxStartsIsCaught()
    {
        const QString profile = firefoxProfileWithCookies(sandbox(), server(), favourite);
        QVERIFY(!profile.isEmpty());
        QVERIFY(firefoxDamage(profile).isEmpty());
        server().forgetChecks();
        {
            Sqlite holder;
            // The old pass's hold: the database alone, in exclusive locking mode.
            QVERIFY(holder.open(profile + QStringLiteral("/cookies.sqlite"), Sqlite::Deletion::Secure));
            Sqlite::Transaction held(holder);
            QVERIFY(held.isActive());
            QVERIFY(
                runFirefox(sandbox(), server(), profile, server().url(favourite, QStringLiteral("/check"))));
        }
        const bool lost = !firefoxDamage(profile).isEmpty() ||
                          !server().checked().value(favourite).contains(QLatin1String("session=1"));
        QVERIFY2(lost, "a cookie store held busy at Firefox's start went unnoticed");
    }

private:
    Sandbox& sandbox() { return *m_sandbox; }
    CookieServer& server() { return *m_server; }

    std::optional<Sandbox> m_sandbox;
    std::optional<CookieServer> m_server;
};

QTEST_GUILESS_MAIN(RealBrowsersTest)
#include "RealBrowsersTest.moc"
