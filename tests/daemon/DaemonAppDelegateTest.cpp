/*
 * Tests the daemon as a separate process and, in the last case, as an in-process
 * DaemonAppDelegate, inside a sandbox whose applications folder holds fake bundles. FakeApp runs
 * one fake application process and reads the per-process reports it and its helpers leave; Daemon
 * runs the built daemon with the sandbox environment; NotificationRecorder captures the
 * notifications that follow a pass. The cases check the browser list the daemon publishes under
 * enabledBrowsers in the sandbox defaults, that a browser's real quit and nothing else leads to a
 * notification, and how the daemon treats running workers, clicks on notifications and floods of
 * file events. Timing rests on discoveryMs and quietMs: a process must be seen before its quit
 * counts, and silence is judged only after quietMs.
 */
#include "daemon/DaemonAppDelegate.h"
#include "FakeBundle.h"
#include "NotificationRecorder.h"
#include "ProcessTimes.h"
#include "Sandbox.h"
#include "common/Names.h"
#include "common/ProcessControl.h"
#include "platform/DistributedNotificationCenter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <memory>

namespace {

// The defaults key under which the daemon publishes the identifiers of installed browsers.
const QString enabledBrowsers = QStringLiteral("enabledBrowsersArray");
const QString safariId = QStringLiteral("com.apple.Safari");
const QString chromeId = QStringLiteral("com.google.Chrome");
const QString firefoxId = QStringLiteral("org.mozilla.firefox");
const QString operaId = QStringLiteral("com.operasoftware.Opera");

// The running daemon scans for new processes at least once a second; an application must have been
// seen before its quit can be noticed.
constexpr int discoveryMs = 2000;
// Long enough for a worker that was wrongly started to have shown its notification.
constexpr int quietMs = 2500;

// A bundle "<folder>/<file name>" named `name`, run by a copy of the fake application.
bool makeBundle(const QString& folder, const QString& fileName, const QString& name,
                const QString& identifier)
{
    // The name is passed twice to FakeBundle::make; an empty returned path means failure.
    return !FakeBundle::make(folder, fileName, {identifier, name, name}).isEmpty();
}

// One run of a fake application; it reports its start and its helpers' in a folder of its own.
class FakeApp
{
public:
    // `settings`: more of the fake application's environment (see FakeApp.cpp).
    FakeApp(const Sandbox& sandbox, const QString& executable, int helpers = 0,
            const QMap<QString, QString>& settings = {})
        : m_reports(sandbox.rootPath(QStringLiteral("reports-%1").arg(++s_runs))), m_executable(executable)
    {
        // Each run has its own report folder, numbered by s_runs, so reports of different runs
        // never mix.
        QDir().mkpath(m_reports);
        QProcessEnvironment environment = sandbox.environment();
        environment.insert(QStringLiteral("FAKE_APP_REPORT_DIR"), m_reports);
        if (helpers > 0)
            environment.insert(QStringLiteral("FAKE_APP_CHILDREN"), QString::number(helpers));
        // Extra settings are inserted last and may override anything above, the report folder
        // included.
        for (auto setting = settings.cbegin(); setting != settings.cend(); ++setting)
            environment.insert(setting.key(), setting.value());
        m_process.setProcessEnvironment(environment);
        // Started with no arguments, which runningMainPids later uses to tell main processes from
        // helpers.
        m_process.start(executable, {});
    }
    ~FakeApp()
    {
        // Its helpers, and the process a restart started, are no children of this test.
        for (const qint64 process : FakeBundle::reports(m_reports).keys()) {
            // A reported pid may by now belong to another program; only processes still running
            // this executable are killed.
            if (runsProgram(process))
                ::kill(static_cast<pid_t>(process), SIGKILL);
        }
        // The directly started process is killed and waited for up to 2 s.
        m_process.kill();
        m_process.waitForFinished(2000);
    }

    bool waitForStart(int helpers = 0)
    {
        // One report per process, the main one plus each helper, within 5 s.
        return QTest::qWaitFor([&] { return FakeBundle::reports(m_reports).size() == helpers + 1; }, 5000);
    }
    // The polite quit request; the fake application ends on it.
    bool quit()
    {
        // terminate sends SIGTERM; true only if the process ends within 5 s.
        m_process.terminate();
        return m_process.waitForFinished(5000);
    }
    [[nodiscard]] bool hasFinished() const { return m_process.state() == QProcess::NotRunning; }

    [[nodiscard]] QList<qint64> helperPids() const
    {
        QList<qint64> helpers;
        const auto reports = FakeBundle::reports(m_reports);
        for (auto it = reports.cbegin(); it != reports.cend(); ++it) {
            // Only reports whose arguments are exactly --helper count, so a helper started with
            // another argument is not listed.
            if (it.value() == QStringList{QStringLiteral("--helper")})
                helpers.append(it.key());
        }
        return helpers;
    }

    // Its main processes (started without arguments) that still run, such as the one its restart started.
    [[nodiscard]] QList<qint64> runningMainPids() const
    {
        QList<qint64> processes;
        const auto reports = FakeBundle::reports(m_reports);
        for (auto it = reports.cbegin(); it != reports.cend(); ++it) {
            // Reports with no arguments are main processes; the liveness check drops those that
            // have ended.
            if (it.value().isEmpty() && runsProgram(it.key()))
                processes.append(it.key());
        }
        return processes;
    }

private:
    [[nodiscard]] bool runsProgram(qint64 process) const
    {
        // Compares the /proc/<pid>/exe link with the canonical executable path; an ended process
        // has no such link and fails the comparison.
        return QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(process)) ==
               QFileInfo(m_executable).canonicalFilePath();
    }

    // Shared by every FakeApp of the test run; inline so the class needs no separate definition.
    static inline int s_runs = 0;
    QString m_reports;
    QString m_executable;
    QProcess m_process;
};

class Daemon
{
public:
    // By default the built daemon bundle; a case may pass a copy placed elsewhere.
    explicit Daemon(const Sandbox& sandbox, const QString& bundle = BuiltSuite::daemonBundle(),
                    const QString& reports = {})
    {
        QProcessEnvironment environment = sandbox.environment();
        // What the daemon starts inherits it: fake applications report there.
        if (!reports.isEmpty())
            environment.insert(QStringLiteral("FAKE_APP_REPORT_DIR"), reports);
        m_process.setProcessEnvironment(environment);
        // The daemon's output goes straight to the test's own output.
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(BuiltSuite::executable(bundle), {});
    }
    ~Daemon()
    {
        // Kills it whatever its state; a daemon that already quit is unaffected.
        m_process.kill();
        m_process.waitForFinished(2000);
    }
    [[nodiscard]] bool isRunning() const { return m_process.state() == QProcess::Running; }
    [[nodiscard]] qint64 pid() const { return m_process.processId(); }
    bool quit()
    {
        m_process.terminate();
        // A clean quit: SIGTERM, an end within 2 s, a normal exit and exit code 0.
        return m_process.waitForFinished(2000) && m_process.exitStatus() == QProcess::NormalExit &&
               m_process.exitCode() == 0;
    }

private:
    QProcess m_process;
};

QStringList publishedBrowsers(const Sandbox& sandbox)
{
    // A missing key reads as an empty list.
    return sandbox.readDefaults().value(enabledBrowsers).toStringList();
}

bool waitForPublished(const Sandbox& sandbox, const QStringList& expected, int timeoutMs = 1000)
{
    const bool published = QTest::qWaitFor(
        [&] {
            // The key must also be present, because an empty list and a missing key both read as
            // empty; without that, waiting for {} would pass before the daemon had published
            // anything.
            return sandbox.readDefaults().contains(enabledBrowsers) && publishedBrowsers(sandbox) == expected;
        },
        timeoutMs);
    if (!published)
        qWarning() << "published" << publishedBrowsers(sandbox) << "expected" << expected;
    return published;
}

// A copy of the daemon's bundle inside `mainBundle`'s resources, as the suite is laid out.
QString copyDaemonInto(const QString& mainBundle)
{
    const QString bundle = mainBundle + QStringLiteral("/Contents/Resources/VeltraneDaemon.app");
    // Only Info.plist and the executable are copied; any failed step gives an empty path.
    if (!QDir().mkpath(bundle + QStringLiteral("/Contents/MacOS")) ||
        !QFile::copy(BuiltSuite::daemonBundle() + QStringLiteral("/Contents/Info.plist"),
                     bundle + QStringLiteral("/Contents/Info.plist")) ||
        !QFile::copy(BuiltSuite::executable(BuiltSuite::daemonBundle()), BuiltSuite::executable(bundle)))
        return {};
    return bundle;
}

bool waitForNotifications(const NotificationRecorder& recorder, int count)
{
    // Waits up to 10 s for at least count notifications; more do not fail here.
    return QTest::qWaitFor([&] { return recorder.received().size() >= count; }, 10000);
}

} // namespace

class DaemonAppDelegateTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsAWorkerForEachBrowserQuit()
    {
        Sandbox sandbox;
        NotificationRecorder recorder;
        QVERIFY(recorder.isRegistered());
        QVERIFY(sandbox.writeDefaults({{QStringLiteral("displayNotifications"), true}}));
        const QString applications = sandbox.rootPath(QStringLiteral("Applications"));
        // Four bundles: one named after its browser, one with another name but operaId, and one
        // named like that browser but with an identifier no browser has.
        QVERIFY(makeBundle(applications, QStringLiteral("Safari.app"), QStringLiteral("Safari"), safariId));
        QVERIFY(
            makeBundle(applications, QStringLiteral("Swift.app"), QStringLiteral("Swift Browser"), operaId));
        QVERIFY(
            makeBundle(applications, QStringLiteral("Firefox.app"), QStringLiteral("Firefox"), firefoxId));
        QVERIFY(makeBundle(applications, QStringLiteral("Opera.app"), QStringLiteral("Opera"),
                           QStringLiteral("com.example.opera")));
        Daemon daemon(sandbox);
        // The list follows identifiers, not names: operaId appears through the Swift bundle, and
        // the bundle named like it does not count.
        QVERIFY(waitForPublished(sandbox, {safariId, firefoxId, operaId}, 10000));

        FakeApp safari(sandbox, applications + QStringLiteral("/Safari.app/Contents/MacOS/Safari"));
        FakeApp swift(sandbox, applications + QStringLiteral("/Swift.app/Contents/MacOS/Swift Browser"));
        FakeApp firefox(sandbox, applications + QStringLiteral("/Firefox.app/Contents/MacOS/Firefox"), 2);
        FakeApp namedOpera(sandbox, applications + QStringLiteral("/Opera.app/Contents/MacOS/Opera"));
        // firefox was given two helpers, so three reports are awaited for it.
        QVERIFY(safari.waitForStart() && swift.waitForStart() && firefox.waitForStart(2) &&
                namedOpera.waitForStart());
        // Lets the daemon see all four processes before any of them ends.
        QTest::qWait(discoveryMs);

        // A browser's own child process ending is no quit; nor is an "Opera" that is not Opera.
        QCOMPARE(::kill(static_cast<pid_t>(firefox.helperPids().first()), SIGTERM), 0);
        QVERIFY(namedOpera.quit());
        QTest::qWait(quietMs);
        // Neither event may start a worker, so no notification arrives within quietMs.
        QVERIFY(recorder.received().isEmpty());

        const QList<std::pair<FakeApp*, QString>> quits{{&safari, QStringLiteral("Safari")},
                                                        {&swift, QStringLiteral("Opera")},
                                                        {&firefox, QStringLiteral("Firefox")}};
        // Each real quit in turn must bring exactly one more notification, whose body names the
        // browser by its identifier, so the Swift bundle is reported under operaId's name.
        for (const auto& [app, browser] : quits) {
            const auto before = recorder.received().size();
            QVERIFY(app->quit());
            QVERIFY2(waitForNotifications(recorder, before + 1), qPrintable(browser));
            const auto& notification = recorder.received().last();
            QCOMPARE(notification.summary, QStringLiteral("Veltrane"));
            QVERIFY2(notification.body.endsWith(QStringLiteral(" removed from ") + browser),
                     qPrintable(notification.body));
        }
        QTest::qWait(quietMs);
        // No further notification came after the last quit.
        QCOMPARE(recorder.received().size(), 3);
        QVERIFY(daemon.quit());
    }

    void anyQuitAsksTheRunningWorkerToQuit()
    {
        Sandbox sandbox;
        NotificationRecorder recorder;
        QVERIFY(recorder.isRegistered());
        QVERIFY(sandbox.writeDefaults({{QStringLiteral("displayNotifications"), true}}));
        // A worker that is still busy: a stand-in bundle with the worker's identifier.
        const QString elsewhere = sandbox.rootPath(QStringLiteral("Elsewhere"));
        // A bundle carrying the worker's identifier, placed outside the applications folder.
        QVERIFY(makeBundle(elsewhere, QStringLiteral("VeltraneWorker.app"), QStringLiteral("VeltraneWorker"),
                           QString(Names::BundleIdentifiers::worker)));
        const QString applications = sandbox.rootPath(QStringLiteral("Applications"));
        QVERIFY(makeBundle(applications, QStringLiteral("TextEdit.app"), QStringLiteral("TextEdit"),
                           QStringLiteral("com.apple.TextEdit")));
        Daemon daemon(sandbox);
        // The only installed application is no browser, so the published list is empty.
        QVERIFY(waitForPublished(sandbox, {}, 10000));

        const QString workerProgram =
            elsewhere + QStringLiteral("/VeltraneWorker.app/Contents/MacOS/VeltraneWorker");
        FakeApp worker(sandbox, workerProgram);
        // Two processes with the worker's identifier, one to end by itself and one to stay.
        FakeApp finishingWorker(sandbox, workerProgram);
        FakeApp textEdit(sandbox, applications + QStringLiteral("/TextEdit.app/Contents/MacOS/TextEdit"));
        QVERIFY(worker.waitForStart() && finishingWorker.waitForStart() && textEdit.waitForStart());
        QTest::qWait(discoveryMs);

        // A worker that ends leaves the one that still runs alone.
        QVERIFY(finishingWorker.quit());
        QTest::qWait(quietMs);
        QVERIFY(!worker.hasFinished());

        // Any application's quit makes the daemon ask the running worker to quit; the fake ends on
        // that request within 5 s.
        QVERIFY(textEdit.quit());
        QVERIFY(QTest::qWaitFor([&] { return worker.hasFinished(); }, 5000));
        QTest::qWait(quietMs);
        // No pass ran, so no notification was shown, and the daemon itself keeps running.
        QVERIFY(recorder.received().isEmpty());
        QVERIFY(daemon.isRunning());
    }

    // A browser's own restart whose old process lives on well after starting the new one (longer than
    // the 500 ms allowed a start the daemon is not told of): no pass while the browser runs again; the
    // restarted browser's own quit gets one.
    void aBrowserRestartingItselfIsCleanedAtItsNextQuit()
    {
        Sandbox sandbox;
        NotificationRecorder recorder;
        QVERIFY(recorder.isRegistered());
        QVERIFY(sandbox.writeDefaults({{QStringLiteral("displayNotifications"), true}}));
        const QString applications = sandbox.rootPath(QStringLiteral("Applications"));
        QVERIFY(
            makeBundle(applications, QStringLiteral("Firefox.app"), QStringLiteral("Firefox"), firefoxId));
        Daemon daemon(sandbox);
        QVERIFY(waitForPublished(sandbox, {firefoxId}, 10000));

        // Its helper carries a subprocess argument, as the browsers' do.
        FakeApp firefox(sandbox, applications + QStringLiteral("/Firefox.app/Contents/MacOS/Firefox"), 1,
                        {{QStringLiteral("FAKE_APP_HELPER_ARGUMENT"), QStringLiteral("--type=renderer")},
                         {QStringLiteral("FAKE_APP_RESTART_ON_TERM"), QStringLiteral("1")},
                         {QStringLiteral("FAKE_APP_RESTART_LINGER_MS"), QStringLiteral("1500")}});
        QVERIFY(firefox.waitForStart(1));
        QTest::qWait(discoveryMs);
        // This first quit is the restart; no pass may run while the browser runs again.
        QVERIFY(firefox.quit());
        QTest::qWait(quietMs);
        QVERIFY(recorder.received().isEmpty());

        // Exactly one main process still runs: the one the restart started.
        const QList<qint64> restarted = firefox.runningMainPids();
        QCOMPARE(restarted.size(), 1);
        // Ending that one is a real quit and must bring one notification.
        QCOMPARE(::kill(static_cast<pid_t>(restarted.first()), SIGTERM), 0);
        QVERIFY(waitForNotifications(recorder, 1));
        QVERIFY2(recorder.received().last().body.endsWith(QStringLiteral(" removed from Firefox")),
                 qPrintable(recorder.received().last().body));
        QTest::qWait(quietMs);
        // Only one; the earlier restart added no late notification.
        QCOMPARE(recorder.received().size(), 1);
        QVERIFY(daemon.quit());
    }

    void publishesTheInstalledBrowsersInProbeOrder()
    {
        Sandbox sandbox;
        const QString applications = sandbox.rootPath(QStringLiteral("Applications"));
        QVERIFY(
            makeBundle(applications, QStringLiteral("Firefox.app"), QStringLiteral("Firefox"), firefoxId));
        QVERIFY(makeBundle(applications, QStringLiteral("Swift.app"), QStringLiteral("Swift"), operaId));
        // Created in an order unlike the published one below, so the published order comes from
        // the daemon's own probing.
        QVERIFY(makeBundle(applications, QStringLiteral("Safari.app"), QStringLiteral("Safari"), safariId));
        // Bundles that cannot be read are simply not counted.
        QVERIFY(QDir().mkpath(applications + QStringLiteral("/Empty.app/Contents")));
        QVERIFY(QDir().mkpath(applications + QStringLiteral("/Broken.app/Contents")));
        QFile broken(applications + QStringLiteral("/Broken.app/Contents/Info.plist"));
        QVERIFY(broken.open(QIODevice::WriteOnly) && broken.write("<plist><dict><key>CFBundle") > 0);
        broken.close();

        Daemon daemon(sandbox);
        QVERIFY(waitForPublished(sandbox, {safariId, firefoxId, operaId}, 10000));

        QVERIFY(makeBundle(applications, QStringLiteral("Google Chrome.app"), QStringLiteral("Google Chrome"),
                           chromeId));
        // A new bundle updates the list and takes its place in probe order.
        QVERIFY(waitForPublished(sandbox, {safariId, chromeId, firefoxId, operaId}));
        QVERIFY(QDir(applications + QStringLiteral("/Safari.app")).removeRecursively());
        QVERIFY(waitForPublished(sandbox, {chromeId, firefoxId, operaId}));

        // The whole folder goes away and comes back.
        QVERIFY(QDir(applications).removeRecursively());
        QVERIFY(waitForPublished(sandbox, {}));
        const QString staging = sandbox.rootPath(QStringLiteral("staging"));
        QVERIFY(makeBundle(staging, QStringLiteral("Safari.app"), QStringLiteral("Safari"), safariId));
        // The folder comes back whole by a rename, after the daemon has seen it gone.
        QVERIFY(QDir().rename(staging, applications));
        QVERIFY(waitForPublished(sandbox, {safariId}));

        // A quit request ends the daemon in order.
        QVERIFY(daemon.quit());
    }

    void publishesBrowsersInstalledWithSnapOrFlatpak()
    {
        Sandbox sandbox;
        // Writes a minimal desktop entry, making its parent folders first.
        const auto writeEntry = [&](const QString& relative) {
            const QString path = sandbox.rootPath(relative);
            QFile entry(path);
            return QDir().mkpath(QFileInfo(path).absolutePath()) && entry.open(QIODevice::WriteOnly) &&
                   entry.write("[Desktop Entry]\n") > 0;
        };
        Daemon daemon(sandbox);
        QVERIFY(waitForPublished(sandbox, {}, 10000));
        // An install lays its launcher down, then its desktop entry, which the daemon notices.
        QVERIFY(FakeBundle::installProgram(
            sandbox.rootPath(QStringLiteral("var/lib/flatpak/exports/bin/org.chromium.Chromium"))));
        QVERIFY(writeEntry(
            QStringLiteral("var/lib/flatpak/exports/share/applications/org.chromium.Chromium.desktop")));
        // The flatpak application's identifier is published as it is.
        QVERIFY(waitForPublished(sandbox, {QStringLiteral("org.chromium.Chromium")}, 10000));
        QVERIFY(FakeBundle::installProgram(sandbox.rootPath(QStringLiteral("snap/bin/firefox"))));
        QVERIFY(writeEntry(QStringLiteral("var/lib/snapd/desktop/applications/firefox_firefox.desktop")));
        // The snap entry is published as firefoxId, after the flatpak one.
        QVERIFY(waitForPublished(sandbox, {QStringLiteral("org.chromium.Chromium"), firefoxId}, 10000));
        QVERIFY(daemon.quit());
    }

    void keepsWhatOtherProcessesWriteMeanwhile()
    {
        Sandbox sandbox;
        const QString applications = sandbox.rootPath(QStringLiteral("Applications"));
        QVERIFY(makeBundle(applications, QStringLiteral("Safari.app"), QStringLiteral("Safari"), safariId));
        Daemon daemon(sandbox);
        QVERIFY(waitForPublished(sandbox, {safariId}, 10000));

        // Another program stores its key over and over while every change here makes the daemon write.
        QProcess writer;
        writer.setProcessEnvironment(sandbox.environment());
        // The test tool named by VELTRANE_TESTTOOL stores writtenElsewhere over and over, with 300
        // as its argument.
        writer.start(qEnvironmentVariable("VELTRANE_TESTTOOL"),
                     {QStringLiteral("write"), QStringLiteral("writtenElsewhere"), QStringLiteral("300")});
        QVERIFY(writer.waitForStarted());
        int changes = 0;
        while (writer.state() != QProcess::NotRunning) {
            // Cycles through 20 file names, making one every 2 ms until the tool ends; each is a
            // change the daemon reacts to by writing.
            QFile file(applications + QStringLiteral("/change-%1").arg(changes++ % 20));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            QTest::qWait(2);
        }
        QCOMPARE(writer.exitCode(), 0);
        // More than ten changes mean the daemon wrote many times while the tool was running.
        QVERIFY(changes > 10);

        // One more change, so the daemon writes once more after the tool has finished.
        QVERIFY(QFile::remove(applications + QStringLiteral("/change-0")));
        QTest::qWait(300);
        const QVariantMap stored = sandbox.readDefaults();
        // The tool's last value survives the daemon's later writes, and the daemon's own key is
        // intact too.
        QCOMPARE(stored.value(QStringLiteral("writtenElsewhere")).toInt(), 299);
        QCOMPARE(stored.value(enabledBrowsers).toStringList(), QStringList{safariId});
    }

    // A click on a worker's notification (the worker has long ended) opens "Recent clean-ups": the
    // daemon starts the main application for it, or asks the running one; a click on any other
    // notification, or another action, does nothing.
    void aClickOnAWorkersNotificationOpensTheHistory()
    {
        Sandbox sandbox;
        NotificationRecorder recorder;
        QVERIFY(recorder.isRegistered());
        // A real main application of this user would take the click instead of the fake one.
        if (ProcessControl::isRunning(QString(Names::BundleIdentifiers::application)))
            QSKIP("another Veltrane application of this user is running");
        // The main application, played by the fake application, with the daemon in its resources.
        const QString mainBundle =
            FakeBundle::make(sandbox.rootPath(QStringLiteral("Suite")), QStringLiteral("Veltrane.app"),
                             {QString(Names::BundleIdentifiers::application), QStringLiteral("Veltrane"),
                              QStringLiteral("Veltrane")});
        QVERIFY(!mainBundle.isEmpty());
        // The daemon runs from inside the fake main bundle, as in the suite's layout, and that
        // bundle is what a click starts.
        const QString daemonBundle = copyDaemonInto(mainBundle);
        QVERIFY(!daemonBundle.isEmpty());
        const QString reports = sandbox.rootPath(QStringLiteral("reports-main"));
        QVERIFY(QDir().mkpath(reports));
        // The reports folder passes through the daemon's environment to the application it starts.
        Daemon daemon(sandbox, daemonBundle, reports);
        QVERIFY(waitForPublished(sandbox, {}, 10000));

        auto& center = DistributedNotificationCenter::defaultCenter();
        QObject observer;
        int historyAsked = 0;
        // Counts the requests the daemon sends to an application that is already running.
        center.addObserver(QStringLiteral("veltraneOpenedHistory"), &observer,
                           [&historyAsked](const QVariantMap&) { ++historyAsked; });
        // Marks notification 7 as one a worker showed; the half-second wait lets the daemon
        // receive it before the clicks.
        center.postNotificationName(QStringLiteral("veltraneNotificationShown"),
                                    {{QStringLiteral("notificationId"), 7u}});
        QTest::qWait(500);
        // Id 6 was never announced and "other" is not the default action, so neither may start
        // anything.
        recorder.invokeAction(6, QStringLiteral("default"));
        recorder.invokeAction(7, QStringLiteral("other"));
        QTest::qWait(quietMs);
        QVERIFY(FakeBundle::reports(reports).isEmpty());

        // The default action on 7 starts the main application with openedHistory as its only
        // argument.
        recorder.invokeAction(7, QStringLiteral("default"));
        QVERIFY(QTest::qWaitFor([&] { return !FakeBundle::reports(reports).isEmpty(); }, 10000));
        const auto started = FakeBundle::reports(reports);
        QCOMPARE(started.size(), 1);
        QCOMPARE(started.first(), QStringList{QStringLiteral("openedHistory")});
        QVERIFY(QTest::qWaitFor(
            [] { return ProcessControl::isRunning(QString(Names::BundleIdentifiers::application)); }, 5000));

        // Running, the application is asked; a notification is opened once.
        center.postNotificationName(QStringLiteral("veltraneNotificationShown"),
                                    {{QStringLiteral("notificationId"), 8u}});
        QTest::qWait(500);
        recorder.invokeAction(8, QStringLiteral("default"));
        QVERIFY(QTest::qWaitFor([&] { return historyAsked == 1; }, 5000));
        // Repeated clicks on 8 and 7 are ignored: each notification opens the history once.
        recorder.invokeAction(8, QStringLiteral("default"));
        recorder.invokeAction(7, QStringLiteral("default"));
        QTest::qWait(quietMs);
        QCOMPARE(historyAsked, 1);
        QCOMPARE(FakeBundle::reports(reports).size(), 1);
        ::kill(static_cast<pid_t>(started.firstKey()), SIGTERM);
        QVERIFY(daemon.quit());
    }

    void goesOnWithoutAWorkerAndRestsAfterAFlood()
    {
        Sandbox sandbox;
        NotificationRecorder recorder;
        QVERIFY(sandbox.writeDefaults({{QStringLiteral("displayNotifications"), true}}));
        // A copy of the daemon's bundle that has no worker beside it.
        const QString resources = sandbox.rootPath(QStringLiteral("Suite.app/Contents/Resources"));
        const QString bundle = resources + QStringLiteral("/VeltraneDaemon.app");
        QVERIFY(QDir().mkpath(bundle + QStringLiteral("/Contents/MacOS")));
        QVERIFY(QFile::copy(BuiltSuite::daemonBundle() + QStringLiteral("/Contents/Info.plist"),
                            bundle + QStringLiteral("/Contents/Info.plist")));
        QVERIFY(
            QFile::copy(BuiltSuite::executable(BuiltSuite::daemonBundle()), BuiltSuite::executable(bundle)));
        const QString applications = sandbox.rootPath(QStringLiteral("Applications"));
        QVERIFY(makeBundle(applications, QStringLiteral("Safari.app"), QStringLiteral("Safari"), safariId));
        Daemon daemon(sandbox, bundle);
        QVERIFY(waitForPublished(sandbox, {safariId}, 10000));

        FakeApp safari(sandbox, applications + QStringLiteral("/Safari.app/Contents/MacOS/Safari"));
        QVERIFY(safari.waitForStart());
        QTest::qWait(discoveryMs);
        // The daemon cannot start a pass, yet it must keep running and show nothing.
        QVERIFY(safari.quit());
        QTest::qWait(quietMs);
        QVERIFY(daemon.isRunning());
        QVERIFY(recorder.received().isEmpty());

        // Thousands of files at once, then nothing: the daemon must settle, not spin.
        QVERIFY(QDir().mkpath(applications + QStringLiteral("/Flood")));
        // 3000 files made and then removed with their folder give a burst of file events.
        for (int i = 0; i < 3000; ++i) {
            QFile file(applications + QStringLiteral("/Flood/file-%1").arg(i));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(QDir(applications + QStringLiteral("/Flood")).removeRecursively());
        // A second for the burst to be handled before measuring.
        QTest::qWait(1000);
        const qint64 before = ProcessTimes::cpuTicks(daemon.pid());
        QTest::qWait(2000);
        const qint64 spent = ProcessTimes::cpuTicks(daemon.pid()) - before;
        // Over 2 s the daemon may use less than half a second of CPU, counted in clock ticks from
        // sysconf; a negative before means the ticks could not be read.
        QVERIFY2(before >= 0 && spent < ::sysconf(_SC_CLK_TCK) / 2, qPrintable(QString::number(spent)));

        QVERIFY(makeBundle(applications, QStringLiteral("Google Chrome.app"), QStringLiteral("Google Chrome"),
                           chromeId));
        // After the flood it still notices a new bundle.
        QVERIFY(waitForPublished(sandbox, {safariId, chromeId}));
        QVERIFY(daemon.quit());
    }

    void createsOneStreamPerProcessAndRefreshesOnEachBatch()
    {
        Sandbox sandbox;
        const QString applications = sandbox.rootPath(QStringLiteral("Applications"));
        QVERIFY(QDir().mkpath(applications));
        const QString domainFile = Sandbox::defaultsFile();
        {
            // Run in this process so that its stream can be inspected.
            DaemonAppDelegate delegate;
            delegate.applicationDidFinishLaunching();
            FileEventStream* const stream = delegate._applicationstream();
            QVERIFY(stream);
            // Watching again must reuse the existing stream rather than make a second one.
            delegate.watchApplicationsFolder();
            QCOMPARE(delegate._applicationstream(), stream);
            // Launching already published the list.
            QVERIFY(sandbox.readDefaults().contains(enabledBrowsers));

            // The key is written again on every batch, changed or not.
            QVERIFY(QFile::remove(domainFile));
            QVERIFY(QDir().mkdir(applications + QStringLiteral("/Some.app")));
            QVERIFY(QTest::qWaitFor([&] { return sandbox.readDefaults().contains(enabledBrowsers); }, 1000));

            // Desktop entries count as installed applications too, in a folder that appears later.
            QVERIFY(QFile::remove(domainFile));
            // The .local/share/applications folder does not exist until this write.
            QVERIFY(sandbox.writeFile(QStringLiteral(".local/share/applications/firefox.desktop"),
                                      "[Desktop Entry]\n"));
            QVERIFY(QTest::qWaitFor([&] { return sandbox.readDefaults().contains(enabledBrowsers); }, 1000));
        }
        // Torn down: no stream is left to write.
        QVERIFY(QFile::remove(domainFile));
        QVERIFY(QDir().mkdir(applications + QStringLiteral("/Other.app")));
        QTest::qWait(300);
        QVERIFY(!QFile::exists(domainFile));
    }
};

QTEST_GUILESS_MAIN(DaemonAppDelegateTest)
#include "DaemonAppDelegateTest.moc"
