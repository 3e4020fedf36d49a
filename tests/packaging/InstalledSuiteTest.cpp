/*
 * End-to-end tests that start the suite's programs from where the package installed them and check
 * their effects inside a Sandbox. Each test is skipped by init unless VELTRANE_INSTALLED_BUNDLE
 * names the installed bundle, from which installedProgram and installedCommand derive the
 * installed paths the tests start. The tests seed the sandbox with defaults, a keyring entry, a
 * cookie store, a fake browser bundle or an autostart entry. They then run the worker, daemon or
 * command with the sandbox environment and poll for the results: cookie rows, recorded
 * notifications, or a rewritten login entry. Processes that keep running are terminated at the end
 * and must exit normally with code 0.
 */
#include "CookieStores.h"
#include "DesktopEntry.h"
#include "FakeBundle.h"
#include "NotificationRecorder.h"
#include "Sandbox.h"
#include "TestKeyring.h"

#include <QDir>
#include <QProcess>
#include <QTest>

// The suite as the Debian package installs it, started from its installed paths. The package check
// (tests/packaging/check-package.sh) installs the package and names its bundle in
// VELTRANE_INSTALLED_BUNDLE; without it there is nothing installed to test.
namespace {

// Relative to the sandbox home; the worker test writes a cookie database there and reads it back
// after the run.
const QString operaCookies = QStringLiteral("Library/Application Support/com.operasoftware.Opera/Cookies");
const QString safariId = QStringLiteral("com.apple.Safari");

// Empty when the variable is unset, which init treats as nothing installed.
QString installedBundle()
{
    return qEnvironmentVariable("VELTRANE_INSTALLED_BUNDLE");
}

// Appends a bundle path inside the installed bundle, such as
// /Contents/Resources/VeltraneWorker.app, and lets BuiltSuite::executable turn that bundle into
// the program to start.
QString installedProgram(const QString& relativeBundle)
{
    return BuiltSuite::executable(installedBundle() + relativeBundle);
}

// <prefix>/bin/veltrane beside <prefix>/lib/veltrane/Veltrane.app.
QString installedCommand()
{
    // cleanPath removes the three .. steps lexically, so
    // /usr/lib/veltrane/Veltrane.app/../../../bin/veltrane becomes /usr/bin/veltrane; it does not
    // follow links, so the result depends on the bundle path as given.
    return QDir::cleanPath(installedBundle() + QStringLiteral("/../../../bin/veltrane"));
}

} // namespace

class InstalledSuiteTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init before every test function, so each one is skipped, not failed, when no
    // installed bundle is named.
    void init()
    {
        if (installedBundle().isEmpty())
            QSKIP("No installed suite: tests/packaging/check-package.sh installs the package and runs this");
    }

    // Runs the installed worker once on one browser's profile. Of three cookies, only the session
    // cookie of the host whose password is in the keyring is expected to survive; its SIDCC cookie
    // and the other host's cookie go, and a single notification reports the removal.
    void workerCleansAProfileAndKeepsTheFavourite()
    {
        Sandbox sandbox;
        TestKeyring keyring(sandbox);
        QVERIFY(keyring.isRunning());
        QVERIFY(keyring.storeInternetPassword(QStringLiteral("www.example.com"), QStringLiteral("form"),
                                              QStringLiteral("alice")));
        QVERIFY(CookieStores::writeChrome(sandbox.homePath(operaCookies),
                                          {{QStringLiteral(".example.com"), QStringLiteral("session"), 1},
                                           {QStringLiteral(".example.com"), QStringLiteral("SIDCC"), 2},
                                           {QStringLiteral(".other.test"), QStringLiteral("UID"), 3}}));
        // Turns notifications on so the worker's report reaches the recorder.
        QVERIFY(sandbox.writeDefaults({{QStringLiteral("displayNotifications"), true}}));
        NotificationRecorder recorder;
        QVERIFY(recorder.isRegistered());

        // Blocks until the worker ends; run.output becomes the failure message when the run did
        // not finish or exited non-zero.
        const auto run =
            BuiltSuite::runProgram(installedProgram(QStringLiteral("/Contents/Resources/VeltraneWorker.app")),
                                   {QStringLiteral("Opera")}, sandbox);
        QVERIFY2(run.finished && run.exitCode == 0, run.output.constData());
        // contents lists the cookies table as host_key|name strings, so the single entry left must
        // be the session cookie.
        QCOMPARE(CookieStores::contents(sandbox.homePath(operaCookies), QStringLiteral("cookies"),
                                        QStringLiteral("host_key")),
                 QStringList{QStringLiteral(".example.com|session")});
        // One notification for the run, though two cookies were removed; its body ends with the
        // browser's name.
        QCOMPARE(recorder.received().size(), 1);
        QVERIFY2(recorder.received().first().body.endsWith(QStringLiteral(" removed from Opera")),
                 qPrintable(recorder.received().first().body));
    }

    void daemonStartsTheInstalledWorkerOnABrowserQuit()
    {
        Sandbox sandbox;
        QVERIFY(sandbox.writeDefaults({{QStringLiteral("displayNotifications"), true}}));
        NotificationRecorder recorder;
        QVERIFY(recorder.isRegistered());
        // A fake browser bundle under the sandbox's Applications folder, which the daemon is
        // expected to find and enable by itself.
        const FakeBundle::Description safari(safariId, QStringLiteral("Safari"), QStringLiteral("Safari"));
        const QString safariBundle = FakeBundle::make(sandbox.rootPath(QStringLiteral("Applications")),
                                                      QStringLiteral("Safari.app"), safari);
        QVERIFY(!safariBundle.isEmpty());

        QProcess daemon;
        daemon.setProcessEnvironment(sandbox.environment());
        daemon.setProcessChannelMode(QProcess::ForwardedChannels);
        daemon.start(installedProgram(QStringLiteral("/Contents/Resources/VeltraneDaemon.app")), {});
        // The daemon's discovery shows in the defaults: enabledBrowsersArray must become exactly
        // the fake browser's id within 10 seconds.
        QVERIFY(QTest::qWaitFor(
            [&] {
                return sandbox.readDefaults().value(QStringLiteral("enabledBrowsersArray")).toStringList() ==
                       QStringList{safariId};
            },
            10000));

        const QString reports = sandbox.rootPath(QStringLiteral("reports"));
        QVERIFY(QDir().mkpath(reports));
        QProcess browser;
        QProcessEnvironment environment = sandbox.environment();
        // The fake browser writes a report into this folder when it runs, which tells the test it
        // has started.
        environment.insert(QStringLiteral("FAKE_APP_REPORT_DIR"), reports);
        browser.setProcessEnvironment(environment);
        browser.start(FakeBundle::executable(safariBundle, safari), {});
        // Exactly one report means one running instance.
        QVERIFY(QTest::qWaitFor([&] { return FakeBundle::reports(reports).size() == 1; }, 5000));
        // The daemon must have seen the browser running before its quit counts.
        QTest::qWait(2000);
        // terminate sends SIGTERM, so the fake browser quits as if closed, which is the quit the
        // daemon is expected to answer by starting the installed worker.
        browser.terminate();
        QVERIFY(browser.waitForFinished(5000));

        // A notification ending in the browser's name shows the worker ran for that browser after
        // the quit.
        QVERIFY(QTest::qWaitFor([&] { return !recorder.received().isEmpty(); }, 10000));
        QVERIFY2(recorder.received().first().body.endsWith(QStringLiteral(" removed from Safari")),
                 qPrintable(recorder.received().first().body));
        // The daemon must handle SIGTERM by exiting normally with code 0, not by dying from the
        // signal.
        daemon.terminate();
        QVERIFY(daemon.waitForFinished(5000));
        QCOMPARE(daemon.exitStatus(), QProcess::NormalExit);
        QCOMPARE(daemon.exitCode(), 0);
    }

    // The command must start the application, which is expected to rewrite a stale login entry so
    // that both TryExec and Exec point at the installed helper.
    void theCommandStartsTheApplicationWhichPointsTheLoginEntryAtTheInstalledHelper()
    {
        Sandbox sandbox;
        // With openAtLogin on, the application keeps the login entry, here one already present but
        // pointing at a missing path.
        QVERIFY(sandbox.writeDefaults({{QStringLiteral("openAtLogin"), true}}));
        // An entry left by a suite that ran from elsewhere, say a build folder since deleted.
        const QString entry = QStringLiteral(".config/autostart/com.orvando.VeltraneHelper.desktop");
        QVERIFY(sandbox.writeFile(entry, "[Desktop Entry]\nType=Application\nName=VeltraneHelper\n"
                                         "Exec=/gone/VeltraneHelper\nTryExec=/gone/VeltraneHelper\n"));
        QProcessEnvironment environment = sandbox.environment();
        // Points the application's XDG config folder into the sandbox home, where the stale entry
        // sits.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), sandbox.homePath(QStringLiteral(".config")));
        QProcess application;
        application.setProcessEnvironment(environment);
        application.setProcessChannelMode(QProcess::ForwardedChannels);
        application.start(installedCommand(), {});

        const QString helper =
            installedProgram(QStringLiteral("/Contents/Library/LoginItems/VeltraneHelper.app"));
        // Polled into a flag rather than verified at once, so the application is still terminated
        // and its exit checked when the rewrite never happens.
        const bool rewritten = QTest::qWaitFor(
            [&] {
                return DesktopEntry::read(sandbox.homePath(entry)).value(QStringLiteral("TryExec")) == helper;
            },
            10000);
        application.terminate();
        QVERIFY(application.waitForFinished(10000));
        QCOMPARE(application.exitStatus(), QProcess::NormalExit);
        QCOMPARE(application.exitCode(), 0);
        // On failure the message is the TryExec value actually found.
        QVERIFY2(rewritten,
                 qPrintable(DesktopEntry::read(sandbox.homePath(entry)).value(QStringLiteral("TryExec"))));
        // Exec must parse to the helper path alone, with no arguments after it.
        QCOMPARE(DesktopEntry::execArguments(
                     DesktopEntry::read(sandbox.homePath(entry)).value(QStringLiteral("Exec"))),
                 QStringList{helper});
    }
};

QTEST_GUILESS_MAIN(InstalledSuiteTest)
#include "InstalledSuiteTest.moc"
