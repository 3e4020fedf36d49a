// Brave and LibreWolf, which Debian does not ship, played by the real Chromium and Firefox: each
// writes its profile at the relative's place, a copy of its program runs from the relative's install
// folder, the daemon sees the relative quit, and the worker it starts keeps only the site whose
// password the relative saved itself. Skipped where the browsers are not installed.
#include "NotificationRecorder.h"
#include "RealBrowsers.h"
#include "Sandbox.h"
#include "TestKeyring.h"
#include "common/Names.h"
#include "common/ProcessControl.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <functional>

using namespace RealBrowsers;

namespace {

const QString favourite = QStringLiteral("127.0.0.1");
const QString other = QStringLiteral("localhost");

// The relative run once under the daemon by `run`, which starts the copy of its program and quits
// it: the daemon must list the relative as installed by `identifier` and, on its quit, start the
// pass for `browser`. Returns the first failure, empty when none.
QString quitUnderDaemon(const Sandbox& sandbox, const QString& identifier, const QString& browser,
                        const std::function<bool()>& run)
{
    TestKeyring keyring(sandbox);
    NotificationRecorder recorder;
    if (!keyring.isRunning() || !recorder.isRegistered())
        return QStringLiteral("no password store or notification server");
    const BuiltDaemon daemon(sandbox);
    if (!daemon.lists(identifier))
        return identifier + QStringLiteral(" is not in enabledBrowsersArray");
    if (!run())
        return QStringLiteral("the browser did not run");
    if (!QTest::qWaitFor([&] { return !recorder.received().isEmpty(); }, 60000))
        return QStringLiteral("no pass after the quit");
    const QString body = recorder.received().first().body;
    if (!body.endsWith(QStringLiteral(" removed from ") + browser))
        return QStringLiteral("the pass was not %1's: %2").arg(browser, body);
    if (!QTest::qWaitFor([] { return !ProcessControl::isRunning(Names::BundleIdentifiers::worker); }, 30000))
        return QStringLiteral("the worker did not end");
    return QString();
}

} // namespace

class RealRelativesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void braveKeepsOnlyItsOwnSavedLoginsSite()
    {
        if (!QFile::exists(chromiumFolder + QStringLiteral("/chromium")))
            QSKIP("Chromium is not installed here (/usr/lib/chromium)");
        Sandbox sandbox;
        QVERIFY(sandbox.writeDefaults({{QStringLiteral("displayNotifications"), true}}));
        CookieServer server;
        QVERIFY(server.port() != 0);
        const QString data = QStringLiteral(".config/BraveSoftware/Brave-Browser");
        QVERIFY(runChromium(sandbox, server, server.url(favourite, QStringLiteral("/set")), chromiumProgram,
                            data));
        QVERIFY(
            runChromium(sandbox, server, server.url(other, QStringLiteral("/set")), chromiumProgram, data));
        QVERIFY(saveChromiumLogin(sandbox, server.url(favourite, QString()),
                                  data + QStringLiteral("/Default/Login Data")));

        const QString brave = sandbox.rootPath(QStringLiteral("opt/brave.com/brave/brave"));
        QVERIFY(installProgramCopy(chromiumFolder, QStringLiteral("chromium"), brave));
        const QString failure =
            quitUnderDaemon(sandbox, QStringLiteral("com.brave.Browser"), QStringLiteral("Brave"), [&] {
                return runChromium(sandbox, server, server.url(other, QStringLiteral("/check")), brave, data);
            });
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // Brave's run had the other site's cookie: the pass, not a lost profile, took it.
        QVERIFY(server.checked().value(other).contains(QLatin1String("session=1")));

        server.forgetChecks();
        QVERIFY(runChromium(sandbox, server, server.url(favourite, QStringLiteral("/check")), chromiumProgram,
                            data));
        QVERIFY(
            runChromium(sandbox, server, server.url(other, QStringLiteral("/check")), chromiumProgram, data));
        QCOMPARE(server.checked().value(favourite), QStringLiteral("session=1"));
        QCOMPARE(server.checked().value(other), QString());
    }

    void libreWolfKeepsOnlyItsOwnSavedLoginsSite()
    {
        if (!QFile::exists(firefoxFolder + QStringLiteral("/firefox-esr")))
            QSKIP("Firefox ESR is not installed here (/usr/lib/firefox-esr)");
        Sandbox sandbox;
        QVERIFY(sandbox.writeDefaults({{QStringLiteral("displayNotifications"), true}}));
        CookieServer server;
        QVERIFY(server.port() != 0);
        // LibreWolf's own profile list, naming the one profile.
        const QString profile = sandbox.homePath(QStringLiteral(".librewolf/e2e.default"));
        QVERIFY(QDir().mkpath(profile) && writeFirefoxPrefs(profile));
        QVERIFY(sandbox.writeFile(QStringLiteral(".librewolf/profiles.ini"),
                                  "[Profile0]\nName=e2e\nIsRelative=1\nPath=e2e.default\nDefault=1\n\n"
                                  "[General]\nStartWithLastProfile=1\nVersion=2\n"));
        QVERIFY(runFirefox(sandbox, server, profile, server.url(favourite, QStringLiteral("/set"))));
        QVERIFY(runFirefox(sandbox, server, profile, server.url(other, QStringLiteral("/set"))));
        QVERIFY(saveFirefoxLogin(profile, server.url(favourite, QString())));

        const QString libreWolf = sandbox.rootPath(QStringLiteral("usr/share/librewolf/librewolf"));
        QVERIFY(installProgramCopy(firefoxFolder, QStringLiteral("firefox-esr"), libreWolf));
        const QString failure = quitUnderDaemon(
            sandbox, QStringLiteral("io.gitlab.librewolf-community"), QStringLiteral("LibreWolf"), [&] {
                return runFirefox(sandbox, server, profile, server.url(other, QStringLiteral("/check")),
                                  libreWolf);
            });
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY(server.checked().value(other).contains(QLatin1String("session=1")));

        server.forgetChecks();
        QVERIFY(runFirefox(sandbox, server, profile, server.url(favourite, QStringLiteral("/check"))));
        QVERIFY(runFirefox(sandbox, server, profile, server.url(other, QStringLiteral("/check"))));
        QCOMPARE(server.checked().value(favourite), QStringLiteral("session=1"));
        QCOMPARE(server.checked().value(other), QString());
    }
};

QTEST_GUILESS_MAIN(RealRelativesTest)
#include "RealRelativesTest.moc"
