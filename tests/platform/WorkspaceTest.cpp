/*
 * Tests the Workspace singleton on Linux by starting fake application bundles and plain programs
 * under a Sandbox root, then checking each result through /proc. The launch tests cover refusal of
 * broken bundles and what a started child inherits: its signal mask, its session, its open
 * descriptors and its activation token. The listing tests use FakeBundle::runningApplicationsUnder
 * to check that helper processes are left out, that a replaced executable is still recognised, and
 * that known browser programs map to a name and an identifier. Browser recognition depends on the
 * program list that initTestCase registers, so that slot must run first. Tests that change
 * process-wide state, such as the signal mask or environment variables, restore it before their
 * first check, so a failure does not carry that state into later slots.
 */
#include "platform/Workspace.h"
#include "FakeBundle.h"
#include "Sandbox.h"
#include "common/Browser.h"
#include "platform/BrowserPrograms.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A line "<field>:\t<value>" of /proc/<pid>/status.
QByteArray statusField(qint64 processIdentifier, const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(processIdentifier));
    if (!status.open(QIODevice::ReadOnly))
        return QByteArray();
    // Appending the colon stops a name from matching a longer field that only begins with it;
    // mid() then skips the name and colon, and trimmed() drops the tab.
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed();
    }
    // An unreadable file, for example for a process that has already exited, or an absent field
    // gives an empty value, so the caller's comparison fails instead of crashing.
    return QByteArray();
}

// Sends SIGKILL to each listed pid without waiting for it to exit and without checking kill's
// result.
void endAll(const QList<RunningApplication>& applications)
{
    for (const RunningApplication& application : applications)
        kill(static_cast<pid_t>(application.processIdentifier), SIGKILL);
}

} // namespace

class WorkspaceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt runs this once before every other slot; without it the browser recognition tests below
    // would find no known programs.
    void initTestCase()
    {
        // The browsers' programs, as the daemon hands them to the workspace.
        BrowserPrograms::setKnown(Browsers::programs());
    }

    // Five bundles that cannot start: a missing path, no executable key, a deleted executable, one
    // without the execute bit, and an unparsable Info.plist.
    void refusesBundlesItCannotStart()
    {
        Sandbox sandbox;
        const QString folder = sandbox.rootPath(QStringLiteral("Applications"));
        auto& workspace = Workspace::sharedWorkspace();
        QVERIFY(!workspace.launchApplicationAtPath(folder + QStringLiteral("/Missing.app"), {}));
        const QString noExecutableKey = FakeBundle::make(folder, QStringLiteral("NoKey.app"),
                                                         {QStringLiteral("test.workspace.NoKey"), {}, {}});
        QVERIFY(!workspace.launchApplicationAtPath(noExecutableKey, {}));

        const FakeBundle::Description missing{
            QStringLiteral("test.workspace.Gone"), {}, QStringLiteral("Gone")};
        const QString gone = FakeBundle::make(folder, QStringLiteral("Gone.app"), missing);
        // The bundle is created complete, and then its executable is removed, so Info.plist names
        // a file that is not there.
        QVERIFY(QFile::remove(FakeBundle::executable(gone, missing)));
        QVERIFY(!workspace.launchApplicationAtPath(gone, {}));

        const FakeBundle::Description plain{
            QStringLiteral("test.workspace.Plain"), {}, QStringLiteral("Plain")};
        const QString notExecutable = FakeBundle::make(folder, QStringLiteral("Plain.app"), plain);
        // Leaving only owner read clears every execute bit, so the file exists but cannot be run.
        QVERIFY(QFile::setPermissions(FakeBundle::executable(notExecutable, plain), QFile::ReadOwner));
        QVERIFY(!workspace.launchApplicationAtPath(notExecutable, {}));

        const QString malformed = FakeBundle::make(folder, QStringLiteral("Malformed.app"),
                                                   {QStringLiteral("test.workspace.Malformed"), {}});
        QFile plist(malformed + QStringLiteral("/Contents/Info.plist"));
        QVERIFY(plist.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The XML stops inside the string and never closes its tags, so the plist cannot be parsed
        // even though it starts with the executable key.
        plist.write("<plist><dict><key>CFBundleExecutable</key><string>FakeApp");
        plist.close();
        QVERIFY(!workspace.launchApplicationAtPath(malformed, {}));
        // None of the refused attempts may have left a process running under the sandbox.
        QVERIFY(FakeBundle::runningApplicationsUnder(sandbox.root()).isEmpty());
    }

    void startsDetachedWithACleanSlate()
    {
        Sandbox sandbox;
        const QString bundle =
            FakeBundle::make(sandbox.rootPath(QStringLiteral("Applications")), QStringLiteral("Clean.app"),
                             {QStringLiteral("test.workspace.Clean")});
        // What this process holds must not reach the child: a blocked and an ignored signal, and an
        // open descriptor without close-on-exec.
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGUSR1);
        sigprocmask(SIG_BLOCK, &blocked, nullptr);
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        struct sigaction previous = {};
        sigaction(SIGHUP, &ignore, &previous);
        // Opened without O_CLOEXEC, so an exec inherits it unless the launch closes it.
        const int inherited = open("/dev/null", O_RDONLY);

        // The launch runs while all three conditions are in place; they are undone on the next
        // lines, before any check, so a failing QVERIFY cannot leave SIGUSR1 blocked, SIGHUP
        // ignored or the descriptor open.
        const bool launched = Workspace::sharedWorkspace().launchApplicationAtPath(bundle, {});
        sigprocmask(SIG_UNBLOCK, &blocked, nullptr);
        sigaction(SIGHUP, &previous, nullptr);
        close(inherited);
        QVERIFY(launched);
        // QTRY_COMPARE polls because the child may show up only after the launch call returns.
        QTRY_COMPARE(FakeBundle::runningApplicationsUnder(sandbox.root()).size(), 1);
        const qint64 processIdentifier =
            FakeBundle::runningApplicationsUnder(sandbox.root()).first().processIdentifier;

        // Sixteen hex zeros mean empty masks; the SIGUSR1 block and SIGHUP ignore set above would
        // show as set bits if they had been inherited.
        QCOMPARE(statusField(processIdentifier, "SigBlk"), QByteArray("0000000000000000"));
        QCOMPARE(statusField(processIdentifier, "SigIgn"), QByteArray("0000000000000000"));
        // Its own session, hence its own process group.
        QCOMPARE(statusField(processIdentifier, "NSsid"), QByteArray::number(processIdentifier));
        // Session id and process group id both equal to the pid mean the child leads its own
        // session and its own group.
        QCOMPARE(statusField(processIdentifier, "NSpgid"), QByteArray::number(processIdentifier));
        // QDir::System is needed because descriptors that point at pipes or sockets show up as
        // symlinks with no real target, and only this filter lists them.
        QStringList descriptors = QDir(QStringLiteral("/proc/%1/fd").arg(processIdentifier))
                                      .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        descriptors.sort();
        // Only stdin, stdout and stderr remain, so the descriptor opened above did not reach the
        // child.
        QCOMPARE(descriptors, QStringList({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}));
        endAll(FakeBundle::runningApplicationsUnder(sandbox.root()));
    }

    // A foreground start takes the activation token it is given in place of this process's own; a
    // background start gets none.
    void handsTheActivationTokenOnlyToForegroundStarts()
    {
        Sandbox sandbox;
        const QString folder = sandbox.rootPath(QStringLiteral("Applications"));
        // Distinct values for this process let the checks tell an inherited token from the one
        // passed to the launch.
        qputenv("XDG_ACTIVATION_TOKEN", "own");
        qputenv("DESKTOP_STARTUP_ID", "startup");
        // Makes a bundle named after the case, starts it with the given options and token, and
        // returns the child's environment as "NAME=value" strings, or an empty list if the launch
        // or the wait fails.
        const auto environmentOf = [&](const QString& name, LaunchOptions options, const QString& token) {
            const QString bundle = FakeBundle::make(folder, name + QStringLiteral(".app"),
                                                    {QStringLiteral("test.workspace.") + name});
            const auto started = [&] {
                QList<RunningApplication> these;
                // Filtering by bundle path keeps a child from an earlier case, which all share
                // this folder, from being read instead of this one.
                for (const RunningApplication& each : FakeBundle::runningApplicationsUnder(folder)) {
                    if (each.bundlePath == bundle)
                        these.append(each);
                }
                return these;
            };
            QStringList variables;
            // qWaitFor polls with its default timeout; if it times out the environment stays
            // empty, and the checks below fail.
            if (Workspace::sharedWorkspace().launchApplicationAtPath(bundle, {}, options, token) &&
                QTest::qWaitFor([&] { return !started().isEmpty(); })) {
                // /proc/<pid>/environ holds the environment the process got at exec, as
                // NUL-separated entries.
                QFile file(QStringLiteral("/proc/%1/environ").arg(started().first().processIdentifier));
                if (file.open(QIODevice::ReadOnly))
                    variables = QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\0'));
            }
            // Each case kills its own child before returning, so later cases and tests see no
            // leftover process.
            endAll(started());
            return variables;
        };
        const QStringList given =
            environmentOf(QStringLiteral("Given"), LaunchOptions::Default, QStringLiteral("given"));
        const QStringList own = environmentOf(QStringLiteral("Own"), LaunchOptions::Default, {});
        const QStringList background = environmentOf(
            QStringLiteral("Background"), LaunchOptions::WithoutActivation, QStringLiteral("given"));
        // Unset before any check, so a failure cannot leave these variables set for later slots.
        qunsetenv("XDG_ACTIVATION_TOKEN");
        qunsetenv("DESKTOP_STARTUP_ID");

        QVERIFY(given.contains(QStringLiteral("HOME=") + qEnvironmentVariable("HOME")));
        // filter() returns every entry containing the text; exactly one entry shows the given
        // token replaced this process's own instead of being added next to it.
        QCOMPARE(given.filter(QStringLiteral("XDG_ACTIVATION_TOKEN=")),
                 QStringList{QStringLiteral("XDG_ACTIVATION_TOKEN=given")});
        QVERIFY(given.contains(QStringLiteral("DESKTOP_STARTUP_ID=startup")));
        QCOMPARE(own.filter(QStringLiteral("XDG_ACTIVATION_TOKEN=")),
                 QStringList{QStringLiteral("XDG_ACTIVATION_TOKEN=own")});
        QVERIFY(background.contains(QStringLiteral("HOME=") + qEnvironmentVariable("HOME")));
        // Filtering without "=" catches any entry that mentions either name.
        QVERIFY(background.filter(QStringLiteral("XDG_ACTIVATION_TOKEN")).isEmpty());
        QVERIFY(background.filter(QStringLiteral("DESKTOP_STARTUP_ID")).isEmpty());
    }

    void listsMainProcessesOnly()
    {
        Sandbox sandbox;
        const QString reports = sandbox.rootPath(QStringLiteral("reports"));
        QVERIFY(QDir().mkpath(reports));
        // No CFBundleName: the name is the bundle folder's.
        const QString bundle =
            FakeBundle::make(sandbox.rootPath(QStringLiteral("Applications")),
                             QStringLiteral("Has Helpers.app"), {QStringLiteral("test.workspace.Helpers")});
        // Asks the fake program for two children and a report from each process into the reports
        // folder.
        QVERIFY(FakeBundle::launchWithEnvironment(
            bundle, {{"FAKE_APP_REPORT_DIR", reports.toLocal8Bit()}, {"FAKE_APP_CHILDREN", "2"}}));
        // Three reports means the main process and both children are up before the listing is
        // taken.
        QTRY_COMPARE(FakeBundle::reports(reports).size(), 3);

        const auto applications = FakeBundle::runningApplicationsUnder(sandbox.root());
        QCOMPARE(applications.size(), 1);
        QCOMPARE(applications.first().localizedName, QStringLiteral("Has Helpers"));
        QCOMPARE(applications.first().bundleIdentifier, QStringLiteral("test.workspace.Helpers"));
        const QByteArray main = QByteArray::number(applications.first().processIdentifier);
        // Counts the reported pids whose parent is the listed process; two means both helpers were
        // running yet were left out of the list.
        int helpers = 0;
        for (const qint64 processIdentifier : FakeBundle::reports(reports).keys())
            helpers += statusField(processIdentifier, "PPid") == main ? 1 : 0;
        QCOMPARE(helpers, 2);
        // Kills every reported pid, helpers included, which endAll on the one-entry list would
        // miss.
        for (const qint64 processIdentifier : FakeBundle::reports(reports).keys())
            kill(static_cast<pid_t>(processIdentifier), SIGKILL);
    }

    void keepsRecognisingAReplacedProgram()
    {
        Sandbox sandbox;
        const FakeBundle::Description description{QStringLiteral("test.workspace.Updated"),
                                                  QStringLiteral("Updated")};
        const QString bundle = FakeBundle::make(sandbox.rootPath(QStringLiteral("Applications")),
                                                QStringLiteral("Updated.app"), description);
        QVERIFY(Workspace::sharedWorkspace().launchApplicationAtPath(bundle, {}));
        QTRY_COMPARE(FakeBundle::runningApplicationsUnder(sandbox.root()).size(), 1);
        // An update replaces the program while it runs: /proc shows it as "(deleted)".
        QVERIFY(QFile::remove(FakeBundle::executable(bundle, description)));
        // A new file now sits at the old path while the running process still maps the removed
        // one.
        QVERIFY(FakeBundle::installProgram(FakeBundle::executable(bundle, description)));
        // The listing must still tie the process to the bundle and its name despite the
        // "(deleted)" marker.
        const auto applications = FakeBundle::runningApplicationsUnder(sandbox.root());
        QCOMPARE(applications.size(), 1);
        QCOMPARE(applications.first().localizedName, QStringLiteral("Updated"));
        QCOMPARE(applications.first().bundlePath, bundle);
        endAll(applications);
    }

    // Each row gives a program path relative to the sandbox root and the name and identifier it
    // must be listed with; the beta and unstable rows show channel folders mapping to the plain
    // product.
    void knowsInstalledBrowsersByTheirProgram_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("identifier");
        QTest::newRow("Chromium") << QStringLiteral("usr/lib/chromium/chromium") << QStringLiteral("Chromium")
                                  << QStringLiteral("org.chromium.Chromium");
        QTest::newRow("Vivaldi") << QStringLiteral("opt/vivaldi/vivaldi-bin") << QStringLiteral("Vivaldi")
                                 << QStringLiteral("com.vivaldi.Vivaldi");
        QTest::newRow("Microsoft Edge beta")
            << QStringLiteral("opt/microsoft/msedge-beta/msedge") << QStringLiteral("Microsoft Edge")
            << QStringLiteral("com.microsoft.Edge");
        QTest::newRow("Google Chrome unstable")
            << QStringLiteral("opt/google/chrome-unstable/chrome") << QStringLiteral("Google Chrome")
            << QStringLiteral("com.google.Chrome");
        QTest::newRow("Waterfox") << QStringLiteral("opt/waterfox/waterfox") << QStringLiteral("Waterfox")
                                  << QStringLiteral("net.waterfox.waterfox");
    }

    void knowsInstalledBrowsersByTheirProgram()
    {
        QFETCH(QString, program);
        QFETCH(QString, name);
        QFETCH(QString, identifier);
        Sandbox sandbox;
        const QString path = sandbox.rootPath(program);
        QVERIFY(FakeBundle::installProgram(path));
        // The program is started directly, not through the workspace, so recognition must rest on
        // the program path alone.
        QProcess browser;
        browser.start(path, {});
        QVERIFY(browser.waitForStarted());
        QTRY_COMPARE(FakeBundle::runningApplicationsUnder(sandbox.root()).size(), 1);
        const RunningApplication application = FakeBundle::runningApplicationsUnder(sandbox.root()).first();
        QCOMPARE(application.localizedName, name);
        QCOMPARE(application.bundleIdentifier, identifier);
        // With no bundle, the bundle path reported is the program's own path.
        QCOMPARE(application.bundlePath, path);
        QCOMPARE(application.processIdentifier, browser.processId());

        browser.kill();
        QVERIFY(browser.waitForFinished());
    }

    void knowsGnomeWebByItsProgram()
    {
        Sandbox sandbox;
        const QString epiphany = sandbox.rootPath(QStringLiteral("usr/bin/epiphany"));
        QVERIFY(FakeBundle::installProgram(epiphany));
        QProcess browser;
        browser.start(epiphany, {});
        QVERIFY(browser.waitForStarted());
        QTRY_COMPARE(FakeBundle::runningApplicationsUnder(sandbox.root()).size(), 1);
        const RunningApplication application = FakeBundle::runningApplicationsUnder(sandbox.root()).first();
        QCOMPARE(application.localizedName, QStringLiteral("GNOME Web"));
        QCOMPARE(application.bundleIdentifier, QStringLiteral("org.gnome.Epiphany"));
        // Looking up the identifier must find the program installed in the sandbox.
        QCOMPARE(Workspace::sharedWorkspace().absolutePathForAppBundleWithIdentifier(
                     QStringLiteral("org.gnome.Epiphany")),
                 epiphany);
        browser.kill();
        QVERIFY(browser.waitForFinished());
    }

    void knowsSnapBrowsersOfAnyRevision()
    {
        Sandbox sandbox;
        const QString firefox = sandbox.rootPath(QStringLiteral("snap/firefox/6103/usr/lib/firefox/firefox"));
        QVERIFY(FakeBundle::installProgram(firefox));
        // The same program outside a revision folder is no browser.
        const QString stray = sandbox.rootPath(QStringLiteral("snap/firefox/usr/lib/firefox/firefox"));
        QVERIFY(FakeBundle::installProgram(stray));
        QProcess browser;
        browser.start(firefox, {});
        QProcess other;
        other.start(stray, {});
        QVERIFY(browser.waitForStarted() && other.waitForStarted());
        // Two programs run, but only the one inside a revision folder may be listed.
        QTRY_COMPARE(FakeBundle::runningApplicationsUnder(sandbox.root()).size(), 1);
        const RunningApplication application = FakeBundle::runningApplicationsUnder(sandbox.root()).first();
        QCOMPARE(application.localizedName, QStringLiteral("Firefox"));
        QCOMPARE(application.bundleIdentifier, QStringLiteral("org.mozilla.firefox"));
        QCOMPARE(application.bundlePath, firefox);
        browser.kill();
        other.kill();
        QVERIFY(browser.waitForFinished() && other.waitForFinished());
    }

    void knowsVivaldisSnapByTheCommandSnapGivesIt()
    {
        Sandbox sandbox;
        const QString launcher = sandbox.rootPath(QStringLiteral("snap/bin/vivaldi.vivaldi-stable"));
        QVERIFY(FakeBundle::installProgram(launcher));
        // The lookup resolves to the snap command even though no Vivaldi process is running.
        QCOMPARE(Workspace::sharedWorkspace().absolutePathForAppBundleWithIdentifier(
                     QStringLiteral("com.vivaldi.Vivaldi")),
                 launcher);
    }

    void terminatesOnlyTheApplicationItWasGiven()
    {
        Sandbox sandbox;
        const QString bundle =
            FakeBundle::make(sandbox.rootPath(QStringLiteral("Applications")), QStringLiteral("Target.app"),
                             {QStringLiteral("test.workspace.Target")});
        auto& workspace = Workspace::sharedWorkspace();
        QVERIFY(workspace.launchApplicationAtPath(bundle, {}));
        QTRY_COMPARE(FakeBundle::runningApplicationsUnder(sandbox.root()).size(), 1);
        RunningApplication application = FakeBundle::runningApplicationsUnder(sandbox.root()).first();

        // A pid that now runs some other program is left alone.
        RunningApplication stale = application;
        // Same pid with a different bundle path; terminate must refuse because the pid's program
        // does not match the record.
        stale.bundlePath = sandbox.rootPath(QStringLiteral("Applications/Other.app"));
        QVERIFY(!workspace.terminate(stale));
        RunningApplication none;
        // A default-constructed record is refused as well.
        QVERIFY(!workspace.terminate(none));
        // Gives a wrongful kill time to take effect before the count is checked.
        QTest::qWait(100);
        QCOMPARE(FakeBundle::runningApplicationsUnder(sandbox.root()).size(), 1);

        QVERIFY(workspace.terminate(application));
        // Waits until the pid's /proc entry is gone, showing the process really ended.
        QTRY_VERIFY(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(application.processIdentifier)));
        // The process has ended, so a second terminate on the same record is refused.
        QVERIFY(!workspace.terminate(application));
    }
};

// Builds main() around a QCoreApplication, since these tests need an event loop but no GUI.
QTEST_GUILESS_MAIN(WorkspaceTest)
#include "WorkspaceTest.moc"
