/*
 * End-to-end tests that run the built worker executable on a sandboxed home holding a cookie store
 * for every supported browser, then read the stores back. writeEveryStore puts the same six
 * cookies into each Chrome-format, Mozilla-format and Safari jar, and adds channel IDs and one
 * Firefox saved login. Each test then starts the worker for one browser name on a chosen session
 * bus and checks which rows are left. Chrome's Profile 9, which Local State does not list, is the
 * untouched reference that each uncleaned store is compared with. The last two tests write
 * 20000-row profiles and signal the worker once a journal file shows it is in the middle of a
 * transaction.
 */
#include "CookieStores.h"
#include "NotificationRecorder.h"
#include "Sandbox.h"
#include "TestKeyring.h"
#include "common/Browser.h"
#include "platform/HttpCookieStorage.h"
#include "worker/Sqlite.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <csignal>

using CookieStores::Cookie;

namespace {

// Every path here is relative to the sandbox home, and homePath makes it absolute. Each folder
// constant ends in a slash so a file name can be appended to it directly.
const QString support = QStringLiteral("Library/Application Support/");
const QString chrome = support + QStringLiteral("Google/Chrome/");
const QString chromium = support + QStringLiteral("Chromium/");
const QString opera = support + QStringLiteral("com.operasoftware.Opera/");
const QString camino = support + QStringLiteral("Camino/");
const QString firefox = support + QStringLiteral("Firefox/Profiles/");
// Safari's jar is a single binary file, not a SQLite database. It is read through
// HttpCookieStorage and is left out of databasesIn.
const QString safariJar = QStringLiteral("Library/Cookies/Cookies.binarycookies");

// Two favourite sites' cookies, one of them a tracking cookie, and four of other sites.
const QList<Cookie> everyStore{{QStringLiteral(".example.com"), QStringLiteral("session"), 13300000000000001},
                               {QStringLiteral(".example.com"), QStringLiteral("SIDCC"), 13300000000000002},
                               {QStringLiteral("shop.example.xy"), QStringLiteral("cart"), 13300000000000003},
                               {QStringLiteral(".example.xy"), QStringLiteral("pref"), 13300000000000004},
                               {QStringLiteral(".other.test"), QStringLiteral("UID"), 13300000000000005},
                               {QStringLiteral("it's.test"), QStringLiteral("x"), 13300000000000006}};
const QStringList bothFavourites{QStringLiteral(".example.com|session"),
                                 QStringLiteral("shop.example.xy|cart")};

// Path of the worker executable inside the built worker bundle, which every test starts.
QString worker()
{
    return BuiltSuite::executable(BuiltSuite::workerBundle());
}

// Writes a Chrome-style Local State whose info_cache names the given profiles. For {"Default",
// "Profile 1"} it writes {"profile":{"info_cache":{"Default":{"name":"n"},"Profile
// 1":{"name":"n"}}}}. A comma goes only before the second and later entries. Returns whether the
// sandbox write succeeded.
bool writeLocalState(const Sandbox& sandbox, const QString& folder, const QStringList& profiles)
{
    QByteArray entries;
    for (const QString& profile : profiles)
        entries += (entries.isEmpty() ? "" : ",") + ("\"" + profile.toUtf8() + "\":{\"name\":\"n\"}");
    return sandbox.writeFile(folder + QStringLiteral("Local State"),
                             "{\"profile\":{\"info_cache\":{" + entries + "}}}");
}

// host|name rows of a Chrome-format jar, read from its cookies table by host_key.
QStringList chromeCookies(const Sandbox& sandbox, const QString& database)
{
    return CookieStores::contents(sandbox.homePath(database), QStringLiteral("cookies"),
                                  QStringLiteral("host_key"));
}

// The same for a Mozilla-format jar, whose table is moz_cookies and whose host column is host.
QStringList mozillaCookies(const Sandbox& sandbox, const QString& database)
{
    return CookieStores::contents(sandbox.homePath(database), QStringLiteral("moz_cookies"),
                                  QStringLiteral("host"));
}

// Reads the Safari binary jar and returns domain|name for each cookie, sorted so the comparison
// does not depend on the jar's own order.
QStringList safariCookies(const Sandbox& sandbox)
{
    QStringList names;
    for (const HttpCookie& cookie : HttpCookieStorage(sandbox.homePath(safariJar)).cookies())
        names.append(cookie.domain + QLatin1Char('|') + cookie.name);
    names.sort();
    return names;
}

// Writes every store a pass may touch. That is Local State for Chrome (two profiles) and Chromium
// (one), Chrome-format cookies and channel IDs in five folders, Mozilla-format cookies in three,
// one Firefox login and the Safari jar. Profile 9 gets files but no Local State entry. The &&
// chain skips every write after the first failure, so false means at least one store is missing.
bool writeEveryStore(const Sandbox& sandbox)
{
    // Channel IDs for both favourite sites and one other site. A cleaned store is expected to keep
    // only the first two.
    const QStringList channelIds{QStringLiteral("example.com"), QStringLiteral("shop.example.xy"),
                                 QStringLiteral("other.test")};
    bool written =
        writeLocalState(sandbox, chrome, {QStringLiteral("Default"), QStringLiteral("Profile 1")}) &&
        writeLocalState(sandbox, chromium, {QStringLiteral("Default")});
    for (const QString& folder :
         {chrome + "Default/", chrome + "Profile 1/", chrome + "Profile 9/", chromium + "Default/", opera}) {
        written = written && CookieStores::writeChrome(sandbox.homePath(folder + "Cookies"), everyStore) &&
                  CookieStores::writeChannelIds(sandbox.homePath(folder + "Origin Bound Certs"), channelIds);
    }
    // b.work gets cookies but no signons.sqlite of its own. The test still expects it to be
    // cleaned exactly like a.default.
    for (const QString& folder : {firefox + "a.default/", firefox + "b.work/", camino})
        written =
            written && CookieStores::writeMozilla(sandbox.homePath(folder + "cookies.sqlite"), everyStore);
    // The only saved login. For a Firefox run the test expects just .example.com's session to
    // stay, so shop.example.xy's keyring login does not keep its cart there.
    written = written && CookieStores::writeLogins(sandbox.homePath(firefox + "a.default/signons.sqlite"),
                                                   {QStringLiteral("https://www.example.com")});
    return written && sandbox.writeFile(safariJar, CookieStores::binaryCookies(everyStore));
}

// Every SQLite file that writeEveryStore creates, for the integrity check after a pass. The Safari
// jar and signons.sqlite are not in the list.
QStringList databasesIn(const Sandbox& sandbox)
{
    QStringList databases;
    for (const QString& folder :
         {chrome + "Default/", chrome + "Profile 1/", chrome + "Profile 9/", chromium + "Default/", opera}) {
        databases << sandbox.homePath(folder + "Cookies") << sandbox.homePath(folder + "Origin Bound Certs");
    }
    for (const QString& folder : {firefox + "a.default/", firefox + "b.work/", camino})
        databases << sandbox.homePath(folder + "cookies.sqlite");
    return databases;
}

// A bus of this test's own on which nothing can be started.
class BareBus
{
public:
    // Writes a session-bus config with a permissive default policy and no service directories,
    // then starts dbus-daemon on it in the foreground. The first line the daemon prints is taken
    // as the bus address. If nothing arrives within 10 s the address stays empty, which the test
    // checks before using it.
    explicit BareBus(const Sandbox& sandbox)
    {
        // --config-file needs the absolute path, while writeFile takes the home-relative name.
        const QString config = sandbox.homePath(QStringLiteral("bare-bus.conf"));
        (void)sandbox.writeFile(
            QStringLiteral("bare-bus.conf"),
            "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
            "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
            "<allow eavesdrop=\"true\"/><allow own=\"*\"/>"
            "</policy></busconfig>");
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--nofork"), QStringLiteral("--print-address"),
                        QStringLiteral("--config-file=") + config});
        if (m_daemon.waitForReadyRead(10000))
            m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
    }
    // Stops the daemon and waits up to 5 s for it to exit, so the bus does not stay running past
    // the test.
    ~BareBus()
    {
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }
    // Not copyable because the object owns the running daemon process.
    BareBus(const BareBus&) = delete;
    BareBus& operator=(const BareBus&) = delete;
    [[nodiscard]] QString address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};

// Runs the worker for one browser with the sandbox environment but the given session-bus address,
// so a test can choose a missing or bare bus. Returns true only when the worker ends within 60 s,
// normally, with exit code 0.
bool runOn(const QString& busAddress, const Sandbox& sandbox, const QString& browser)
{
    QProcess process;
    QProcessEnvironment environment = sandbox.environment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    process.setProcessEnvironment(environment);
    process.start(worker(), {browser});
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

} // namespace

class CookiePassTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One row per browser name given to the worker, with the counts its notification must start
    // with. A cleaned store drops four of everyStore's six cookies, two of them tracking. Chrome
    // cleans Default and Profile 1, giving 8 and 4. Firefox cleans two profiles that each keep one
    // cookie, so 2 × 5 = 10 and 4. WebKit has no store here, giving 0 and 0.
    void passKeepsFavouritesAndReportsTheCounts_data()
    {
        QTest::addColumn<QString>("browser");
        QTest::addColumn<QString>("counts");
        QTest::newRow("Safari") << QStringLiteral("Safari")
                                << QStringLiteral("4 Cookies (2 Tracking Cookies)");
        QTest::newRow("WebKit") << QStringLiteral("WebKit")
                                << QStringLiteral("0 Cookies (0 Tracking Cookies)");
        QTest::newRow("Google Chrome")
            << QStringLiteral("Google Chrome") << QStringLiteral("8 Cookies (4 Tracking Cookies)");
        QTest::newRow("Chromium") << QStringLiteral("Chromium")
                                  << QStringLiteral("4 Cookies (2 Tracking Cookies)");
        QTest::newRow("Camino") << QStringLiteral("Camino")
                                << QStringLiteral("4 Cookies (2 Tracking Cookies)");
        QTest::newRow("Firefox") << QStringLiteral("Firefox")
                                 << QStringLiteral("10 Cookies (4 Tracking Cookies)");
        QTest::newRow("Opera") << QStringLiteral("Opera") << QStringLiteral("4 Cookies (2 Tracking Cookies)");
    }

    // Stores form logins for two favourite sites and an ntlm login for a third, writes every
    // store, turns notifications on, and runs the worker for one browser. Only that browser's
    // stores may change. Every other store must still equal Chrome's unlisted Profile 9.
    void passKeepsFavouritesAndReportsTheCounts()
    {
        QFETCH(QString, browser);
        QFETCH(QString, counts);
        Sandbox sandbox;
        // The keyring must be running before any login can be stored in it.
        TestKeyring keyring(sandbox);
        QVERIFY(keyring.isRunning());
        QVERIFY(keyring.storeInternetPassword(QStringLiteral("www.example.com"), QStringLiteral("form"),
                                              QStringLiteral("alice")));
        QVERIFY(keyring.storeInternetPassword(QStringLiteral("shop.example.xy"), QStringLiteral("form"),
                                              QStringLiteral("alice")));
        QVERIFY(keyring.storeInternetPassword(QStringLiteral("files.other.test"), QStringLiteral("ntlm"),
                                              QStringLiteral("alice")));
        QVERIFY(writeEveryStore(sandbox));
        // Switches on displayNotifications in the sandbox defaults, since the run is expected to
        // post exactly one notification.
        QVERIFY(sandbox.writeDefaults({{QStringLiteral("displayNotifications"), true}}));
        NotificationRecorder recorder;
        QVERIFY(recorder.isRegistered());

        const auto run = BuiltSuite::runProgram(worker(), {browser}, sandbox);
        // The worker's output is shown as the failure message if it did not finish or exited
        // non-zero.
        QVERIFY2(run.finished && run.exitCode == 0, run.output.constData());
        // The body must read the counts, then ", ", and must end with " removed from " and the
        // browser name.
        QCOMPARE(recorder.received().size(), 1);
        const QString body = recorder.received().first().body;
        QVERIFY2(body.startsWith(counts + QStringLiteral(", ")), qPrintable(body));
        QVERIFY2(body.endsWith(QStringLiteral(" removed from ") + browser), qPrintable(body));

        // Chrome's unlisted profile is never cleaned: it shows every store as it was written.
        const QStringList all = chromeCookies(sandbox, chrome + "Profile 9/Cookies");
        QCOMPARE(all.size(), everyStore.size());
        // Returns bothFavourites for the stores of the browser under test and the untouched list
        // for any other store.
        const auto expect = [&](const QString& cleaned) { return browser == cleaned ? bothFavourites : all; };
        QCOMPARE(safariCookies(sandbox), expect(QStringLiteral("Safari")));
        QCOMPARE(chromeCookies(sandbox, chrome + "Default/Cookies"), expect(QStringLiteral("Google Chrome")));
        QCOMPARE(chromeCookies(sandbox, chrome + "Profile 1/Cookies"),
                 expect(QStringLiteral("Google Chrome")));
        QCOMPARE(chromeCookies(sandbox, chromium + "Default/Cookies"), expect(QStringLiteral("Chromium")));
        QCOMPARE(chromeCookies(sandbox, opera + "Cookies"), expect(QStringLiteral("Opera")));
        QCOMPARE(mozillaCookies(sandbox, camino + "cookies.sqlite"), expect(QStringLiteral("Camino")));
        // Firefox keeps only the site of its own saved login.
        const QStringList firefoxLeft = Browsers::fromName(browser) == Browser::Firefox
                                            ? QStringList{QStringLiteral(".example.com|session")}
                                            : all;
        // Both Firefox profiles are expected to end the same way, cleaned or not.
        QCOMPARE(mozillaCookies(sandbox, firefox + "a.default/cookies.sqlite"), firefoxLeft);
        QCOMPARE(mozillaCookies(sandbox, firefox + "b.work/cookies.sqlite"), firefoxLeft);

        // Channel IDs follow the keep list: other.test goes and the two favourites stay. Only
        // Chrome's Default and Opera are checked.
        const QStringList keptIds{QStringLiteral("example.com"), QStringLiteral("shop.example.xy")};
        const QStringList allIds =
            CookieStores::channelIds(sandbox.homePath(chrome + "Profile 9/Origin Bound Certs"));
        QCOMPARE(allIds.size(), 3);
        QCOMPARE(CookieStores::channelIds(sandbox.homePath(chrome + "Default/Origin Bound Certs")),
                 Browsers::fromName(browser) == Browser::GoogleChrome ? keptIds : allIds);
        QCOMPARE(CookieStores::channelIds(sandbox.homePath(opera + "Origin Bound Certs")),
                 Browsers::fromName(browser) == Browser::Opera ? keptIds : allIds);
        // After any pass, every SQLite file, whether cleaned or not, must pass the integrity
        // check.
        for (const QString& database : databasesIn(sandbox))
            QVERIFY2(CookieStores::passesIntegrityCheck(database), qPrintable(database));
    }

    // The bus address points at a socket that is never created, so the worker can reach no
    // keyring. Opera is expected to lose only its two tracking cookies, SIDCC and UID, and to keep
    // all three channel IDs.
    void withoutASessionBusOnlyTrackingCookiesGo()
    {
        Sandbox sandbox;
        QVERIFY(writeEveryStore(sandbox));
        // No bus listens on no-bus inside the sandbox home.
        QVERIFY(runOn(QStringLiteral("unix:path=") + sandbox.homePath(QStringLiteral("no-bus")), sandbox,
                      QStringLiteral("Opera")));
        QCOMPARE(chromeCookies(sandbox, opera + "Cookies"),
                 (QStringList{QStringLiteral(".example.com|session"), QStringLiteral(".example.xy|pref"),
                              QStringLiteral("it's.test|x"), QStringLiteral("shop.example.xy|cart")}));
        QCOMPARE(CookieStores::channelIds(sandbox.homePath(opera + "Origin Bound Certs")).size(), 3);
    }

    // A working bus on which no password store answers. Unlike the missing bus above, this empties
    // Opera's jar and its channel IDs completely.
    void withoutAPasswordStoreNoSiteIsKept()
    {
        Sandbox sandbox;
        QVERIFY(writeEveryStore(sandbox));
        BareBus bus(sandbox);
        // Fails here if dbus-daemon did not start or did not print an address within 10 s.
        QVERIFY(!bus.address().isEmpty());
        QVERIFY(runOn(bus.address(), sandbox, QStringLiteral("Opera")));
        QVERIFY(chromeCookies(sandbox, opera + "Cookies").isEmpty());
        QVERIFY(CookieStores::channelIds(sandbox.homePath(opera + "Origin Bound Certs")).isEmpty());
    }

    // SIGKILL lets the worker run no cleanup. Each profile must then be either untouched (20000
    // rows) or fully cleaned (5000), never part way, and must still pass the integrity check.
    void killedMidwayLeavesEachDatabaseWholeOrClean()
    {
        Sandbox sandbox;
        TestKeyring keyring(sandbox);
        QStringList databases;
        QProcess process;
        QVERIFY2(startCaughtWriting(sandbox, keyring, databases, process),
                 "the worker ended before it was caught writing");
        ::kill(pid_t(process.processId()), SIGKILL);
        // Waits for the killed worker to be gone before its databases are opened.
        process.waitForFinished(10000);

        for (const QString& database : std::as_const(databases)) {
            QVERIFY(CookieStores::passesIntegrityCheck(database));
            const QString left = rowCount(database);
            QVERIFY2(left == QStringLiteral("20000") || left == QStringLiteral("5000"), qPrintable(left));
        }
    }

    // Two SIGTERMs arrive while a transaction is open. The worker is expected to finish the whole
    // pass and exit normally with code 0.
    void quitRequestsDuringThePassAreHeldBack()
    {
        Sandbox sandbox;
        TestKeyring keyring(sandbox);
        QStringList databases;
        QProcess process;
        QVERIFY2(startCaughtWriting(sandbox, keyring, databases, process),
                 "the worker ended before it was caught writing");
        ::kill(pid_t(process.processId()), SIGTERM);
        ::kill(pid_t(process.processId()), SIGTERM);
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        // The pass went on to its end: every profile is cleaned.
        for (const QString& database : std::as_const(databases))
            QCOMPARE(rowCount(database), QStringLiteral("5000"));
    }

private:
    // Lists Default, Profile 1 and Profile 2 in Local State and writes 20000 cookies to each,
    // appending each path to databases. Rows with i < 15000 go to site<i%500>.gone and the last
    // 5000 to site<i%500>.kept.com. For example, i = 14999 gives site499.gone and i = 15000 gives
    // site0.kept.com. Names n<i> and creation times 13300000000000000 + i are unique per row.
    static bool writeLargeChromeProfiles(const Sandbox& sandbox, QStringList& databases)
    {
        const QStringList profiles{QStringLiteral("Default"), QStringLiteral("Profile 1"),
                                   QStringLiteral("Profile 2")};
        if (!writeLocalState(sandbox, chrome, profiles))
            return false;
        QList<Cookie> many;
        for (int i = 0; i < 20000; ++i) {
            many.append({QStringLiteral("site%1.%2").arg(i % 500).arg(i < 15000 ? "gone" : "kept.com"),
                         QStringLiteral("n%1").arg(i), 13300000000000000 + i});
        }
        for (const QString& profile : profiles) {
            databases.append(sandbox.homePath(chrome + profile + "/Cookies"));
            if (!CookieStores::writeChrome(databases.last(), many))
                return false;
        }
        return true;
    }

    // Starts a Google Chrome pass over three large profiles, with kept.com saved as a web-form
    // login so that a quarter of each profile's rows stay, and returns once the worker is writing.
    static bool startCaughtWriting(const Sandbox& sandbox, TestKeyring& keyring, QStringList& databases,
                                   QProcess& process)
    {
        // Any setup step that fails returns false before the worker is started.
        if (!writeLargeChromeProfiles(sandbox, databases) || !keyring.isRunning() ||
            !keyring.storeInternetPassword(QStringLiteral("kept.com"), QStringLiteral("form"),
                                           QStringLiteral("a")))
            return false;
        process.setProcessEnvironment(sandbox.environment());
        process.start(worker(), {QStringLiteral("Google Chrome")});
        // True only once the worker has started and a journal file shows it writing, which is when
        // the caller signals it.
        return process.waitForStarted() && waitForJournal(process, databases);
    }

    // A journal exists only while a transaction is open: true once one shows.
    static bool waitForJournal(QProcess& process, const QStringList& databases)
    {
        QElapsedTimer clock;
        clock.start();
        // Busy-polls every database for a "<path>-journal" file for up to 60 s. A worker that has
        // already ended means the mid-write moment was missed.
        while (clock.elapsed() < 60000) {
            for (const QString& database : databases) {
                if (QFile::exists(database + QStringLiteral("-journal")))
                    return true;
            }
            // A zero timeout only checks whether the worker has finished; it does not block.
            if (process.waitForFinished(0))
                return false;
        }
        return false;
    }

    // Returns COUNT(*) as text, for example "5000". It returns an empty string when the query
    // fails or returns no row, and that matches neither expected count.
    static QString rowCount(const QString& database)
    {
        Sqlite sqlite(database);
        const auto rows = sqlite.executeQuery(QStringLiteral("SELECT COUNT(*) AS n FROM cookies;"));
        return rows && !rows->isEmpty() ? rows->first().value(QStringLiteral("n")).toString() : QString();
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(CookiePassTest)
#include "CookiePassTest.moc"
