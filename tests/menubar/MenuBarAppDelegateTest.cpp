/*
 * Drives the menu-bar agent end to end. Each test builds a Sandbox, usually starts a watcher
 * process from FakeStatusNotifierWatcherProcess, launches the agent and sometimes the daemon, the
 * login helper or a fake main application as child processes, then reads and clicks the agent's
 * status item over the session bus through FakeStatusNotifierHost. Programs are found in
 * Workspace's running-application list, filtered by bundle path and identifier, and /proc is read
 * for the arguments and environment of programs the agent launched. Broadcasts records distributed
 * notifications so that each click can be checked by what it posts. init skips a test while a
 * foreign copy of the suite runs, and cleanup ends every program under the built bundle so that no
 * test sees another's processes.
 */
#include "menubar/MenuBarAppDelegate.h"
#include "FakeBundle.h"
#include "FakeStatusNotifierHost.h"
#include "Sandbox.h"
#include "common/Names.h"
#include "menubar/MenuBarImages.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTest>

#include <csignal>
#include <memory>

// The agent is driven as a desktop panel drives it: it runs from the built bundle under a real X
// server, registers its status item with the tests' own watcher, and its menu is read and clicked
// over the bus.
namespace {

// Taken from Names so that comparisons with RunningApplication::bundleIdentifier use the same
// strings as the suite's programs.
const QString daemonId = Names::BundleIdentifiers::daemon;
const QString applicationId = Names::BundleIdentifiers::application;
const QString menuBarId = Names::BundleIdentifiers::menuBar;
// Compared exactly with menu labels; the first top-level entry carries the run state and
// alternates between the start and pause titles.
const QString startTitle = QStringLiteral("Start Veltrane");
const QString pauseTitle = QStringLiteral("Pause Veltrane");
const QString prefs = QStringLiteral("Preferences…");
const QString about = QStringLiteral("About Veltrane");
// The tooltip expected for the given state; callers pass the state the agent should currently
// show, so before a click that turns cleaning on they pass false.
QString toolTip(bool running)
{
    return running ? QStringLiteral("Veltrane: cleaning is on")
                   : QStringLiteral("Veltrane: cleaning is paused");
}
// Long enough for a wrong second start, or a late stop, to have shown.
constexpr int settleMs = 1500;

// The login helper inside the built suite; only the login-time test runs it.
QString helperBundle()
{
    return BuiltSuite::bundle() + QStringLiteral("/Contents/Library/LoginItems/VeltraneHelper.app");
}

// The agent's bundle nested in the suite's Resources, and the default bundle an Agent starts.
QString menuBarBundle()
{
    return BuiltSuite::bundle() + QStringLiteral("/Contents/Resources/VeltraneMenuBar.app");
}

// The running applications whose bundle is `folder` or lies inside it (the main application's bundle
// holds the others).
QList<RunningApplication> applicationsIn(const QString& folder)
{
    QList<RunningApplication> found;
    for (const RunningApplication& application : Workspace::sharedWorkspace().runningApplications()) {
        // The prefix carries a trailing slash, so for a folder "/x/S.app" a program in
        // "/x/S.app/Contents/…" is counted but one in "/x/S.app2" is not.
        if (application.bundlePath == folder || application.bundlePath.startsWith(folder + QLatin1Char('/')))
            found.append(application);
    }
    return found;
}

// Narrows applicationsIn to one bundle identifier; empty when none runs.
QList<RunningApplication> running(const QString& folder, const QString& identifier)
{
    QList<RunningApplication> found;
    for (const RunningApplication& application : applicationsIn(folder)) {
        if (application.bundleIdentifier == identifier)
            found.append(application);
    }
    return found;
}

// Reads a NUL-separated /proc file such as cmdline or environ. Returns an empty list when the
// process is gone or the file cannot be opened.
QStringList procList(qint64 pid, const char* file)
{
    QFile proc(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file)));
    if (!proc.open(QIODevice::ReadOnly))
        return {};
    QStringList items = QString::fromLocal8Bit(proc.readAll()).split(QChar(0));
    // The file ends with a NUL, so splitting leaves an empty last part: "prog\0openedFromMenu\0"
    // gives ["prog", "openedFromMenu", ""] and becomes ["prog", "openedFromMenu"], which is why
    // callers take mid(1) for the arguments.
    if (!items.isEmpty() && items.last().isEmpty())
        items.removeLast();
    return items;
}

// Ends every program of the suite still running from `folder` (the daemon and the main application
// the agent started, the agent itself), so that no test sees another's.
void stopAll(const QString& folder)
{
    // A polite SIGTERM first, so that programs can end as they would at logout.
    for (const RunningApplication& application : applicationsIn(folder))
        ::kill(static_cast<pid_t>(application.processIdentifier), SIGTERM);
    // After five seconds, anything still listed under the folder is killed with SIGKILL; the
    // function does not wait for those to disappear.
    if (!QTest::qWaitFor([&] { return applicationsIn(folder).isEmpty(); }, 5000)) {
        for (const RunningApplication& application : applicationsIn(folder))
            ::kill(static_cast<pid_t>(application.processIdentifier), SIGKILL);
    }
}

// A main application or a daemon of this user that is not of the built suite: the agent would take it for
// its own.
QList<RunningApplication> foreignSuitePrograms()
{
    // Matches on identifier but excludes everything at or inside the built bundle, using the same
    // slash-terminated prefix rule as applicationsIn.
    QList<RunningApplication> foreign;
    for (const RunningApplication& application : Workspace::sharedWorkspace().runningApplications()) {
        if ((application.bundleIdentifier == applicationId || application.bundleIdentifier == daemonId) &&
            application.bundlePath != BuiltSuite::bundle() &&
            !application.bundlePath.startsWith(BuiltSuite::bundle() + QLatin1Char('/')))
            foreign.append(application);
    }
    return foreign;
}

// The broadcasts this process hears.
class Broadcasts
{
public:
    // One observer per name, owned by m_context. Each notification is appended with its name and
    // user info in arrival order, and the lambda keeps a pointer to this object.
    Broadcasts()
    {
        for (const QString& name :
             {QStringLiteral("toggleVeltraneRunStatus"), QStringLiteral("veltraneOpenedFromMenu"),
              QStringLiteral("veltraneOpenedAboutFromMenu")}) {
            DistributedNotificationCenter::defaultCenter().addObserver(name, &m_context,
                                                                       [this, name](const QVariantMap& info) {
                                                                           m_heard.append({name, info});
                                                                       });
        }
    }
    // How many notifications of this name have arrived so far, duplicates included.
    [[nodiscard]] int count(const QString& name) const
    {
        return static_cast<int>(std::count_if(m_heard.cbegin(), m_heard.cend(),
                                              [&](const auto& heard) { return heard.first == name; }));
    }
    // True once at least `count` have arrived within five seconds, so extra arrivals still pass;
    // waitForToggle adds the exact check.
    bool waitFor(const QString& name, int count)
    {
        return QTest::qWaitFor([&] { return this->count(name) >= count; }, 5000);
    }
    // The `count`th toggle has arrived and asked for `enabled`, its only user info.
    bool waitForToggle(int count, bool enabled)
    {
        // Fails on a duplicate toggle, because the total must equal `count`, and on any extra key
        // in the user info, because the whole map is compared.
        const QString toggle = QStringLiteral("toggleVeltraneRunStatus");
        return waitFor(toggle, count) && this->count(toggle) == count &&
               last(toggle) == QVariantMap{{QStringLiteral("enabled"), enabled}};
    }
    // Searches from the newest entry. An empty map also means nothing of that name was heard, so
    // callers wait for the name before reading this.
    [[nodiscard]] QVariantMap last(const QString& name) const
    {
        for (auto it = m_heard.crbegin(); it != m_heard.crend(); ++it) {
            if (it->first == name)
                return it->second;
        }
        return {};
    }

private:
    QObject m_context;
    QList<std::pair<QString, QVariantMap>> m_heard;
};

// Stands in for the main application, as far as the agent can tell: a running program with the main
// application's identifier, and an observer that stores the toggled state and announces it.
class ApplicationStandIn
{
public:
    // The fake bundle lies under the sandbox's "Elsewhere" folder, outside the built suite, so
    // stopAll on the built bundle leaves it alone and only the destructor ends it.
    explicit ApplicationStandIn(const Sandbox& sandbox) : m_sandbox(sandbox)
    {
        const QString bundle =
            FakeBundle::make(sandbox.rootPath(QStringLiteral("Elsewhere")), QStringLiteral("Veltrane.app"),
                             {applicationId, QStringLiteral("Veltrane"), QStringLiteral("Veltrane")});
        m_process.start(FakeBundle::executable(
                            bundle, {applicationId, QStringLiteral("Veltrane"), QStringLiteral("Veltrane")}),
                        {});
        // The agent changes its title only after "updateVeltraneRunStatus" arrives, so the click
        // tests that use this object depend on this reply; without it the agent's menu would stay
        // as it was.
        DistributedNotificationCenter::defaultCenter().addObserver(
            QStringLiteral("toggleVeltraneRunStatus"), &m_context, [](const QVariantMap& info) {
                // Stored as the main application stores it: merged under the file's lock, then flushed,
                // so that a daemon publishing its key meanwhile loses nothing.
                auto& defaults = UserDefaults::standardUserDefaults();
                defaults.addSuiteNamed(Names::suiteName);
                defaults.setBool(info.value(QStringLiteral("enabled")).toBool(), QStringLiteral("isRunning"));
                (void)defaults.synchronize();
                DistributedNotificationCenter::defaultCenter().postNotificationName(
                    QStringLiteral("updateVeltraneRunStatus"));
            });
    }
    // Killed outright and given up to two seconds to be reaped.
    ~ApplicationStandIn()
    {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
    // Two stages: the QProcess has started, and Workspace lists the application identifier under
    // the sandbox root, which is where the agent would look for it.
    bool waitUntilSeen()
    {
        return m_process.waitForStarted() &&
               QTest::qWaitFor([&] { return !running(m_sandbox.root(), applicationId).isEmpty(); }, 5000);
    }

private:
    // Held by reference, so the Sandbox must outlive this object; every test declares the Sandbox
    // first.
    const Sandbox& m_sandbox;
    QObject m_context;
    QProcess m_process;
};

class Agent
{
public:
    // `variables` are applied over the sandbox environment: a null value removes the variable, any
    // other value sets it, so {"DISPLAY", QString()} unsets DISPLAY. Output is forwarded to the
    // test's own channels and cannot be read back here.
    explicit Agent(const Sandbox& sandbox, const QString& bundle = menuBarBundle(),
                   const QMap<QString, QString>& variables = {})
    {
        QProcessEnvironment environment = sandbox.environment();
        for (auto it = variables.cbegin(); it != variables.cend(); ++it) {
            if (it.value().isNull())
                environment.remove(it.key());
            else
                environment.insert(it.key(), it.value());
        }
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(BuiltSuite::executable(bundle), {});
        // Recorded so that isRunning stays false for an agent whose executable never started.
        m_started = m_process.waitForStarted();
    }
    ~Agent()
    {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
    [[nodiscard]] qint64 pid() const { return m_process.processId(); }
    // Requires both a successful start and a process that is still running.
    [[nodiscard]] bool isRunning() const { return m_started && m_process.state() == QProcess::Running; }
    // terminate() sends SIGTERM. This passes only when the agent exits normally with code 0 within
    // five seconds, so it checks that the agent handles SIGTERM as a quit.
    bool quit()
    {
        m_process.terminate();
        return m_process.waitForFinished(5000) && m_process.exitStatus() == QProcess::NormalExit &&
               m_process.exitCode() == 0;
    }
    // The agent's item as the watcher has it; empty until it has registered.
    [[nodiscard]] QString registeredItem() const
    {
        // Only the first registration is used; value(0) returns an empty string while none exists.
        return FakeStatusNotifierHost::registeredItemsOf(pid()).value(0);
    }
    bool waitForItem(int timeoutMs = 10000)
    {
        // Polls the watcher until the agent has registered, ten seconds by default.
        return QTest::qWaitFor([&] { return !registeredItem().isEmpty(); }, timeoutMs);
    }
    [[nodiscard]] FakeStatusNotifierHost::Item item() const
    {
        return FakeStatusNotifierHost::item(registeredItem());
    }
    // The first top-level label; empty when the item or its menu cannot be read.
    [[nodiscard]] QString runStateTitle() const
    {
        const QStringList labels = FakeStatusNotifierHost::labels(item());
        return labels.value(0);
    }
    bool waitForTitle(const QString& title)
    {
        return QTest::qWaitFor([&] { return runStateTitle() == title; }, 5000);
    }
    // Reads the item again on every click, so an item registered anew after a watcher restart is
    // the one clicked.
    bool click(const QString& label) { return FakeStatusNotifierHost::click(item(), label); }

private:
    QProcess m_process;
    bool m_started = false;
};

class Daemon
{
public:
    // Does not wait for the start; waitUntilSeen and waitUntilReady do.
    explicit Daemon(const Sandbox& sandbox)
    {
        m_process.setProcessEnvironment(sandbox.environment());
        m_process.start(BuiltSuite::executable(BuiltSuite::daemonBundle()), {});
    }
    ~Daemon()
    {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
    bool waitUntilSeen()
    {
        // Looked for under the built suite, where the daemon bundle lives, not under the sandbox
        // root.
        return m_process.waitForStarted() &&
               QTest::qWaitFor([&] { return !running(BuiltSuite::bundle(), daemonId).isEmpty(); }, 5000);
    }
    // Once it has published the installed browsers, it takes quit requests in order.
    bool waitUntilReady(const Sandbox& sandbox)
    {
        // The enabledBrowsersArray key appearing in the sandbox defaults is the readiness mark;
        // tests that need the daemon to take a quit request wait for it.
        return waitUntilSeen() &&
               QTest::qWaitFor(
                   [&] { return sandbox.readDefaults().contains(QStringLiteral("enabledBrowsersArray")); },
                   10000);
    }
    [[nodiscard]] qint64 pid() const { return m_process.processId(); }
    // Ended by the polite quit request, in order.
    bool waitForQuit()
    {
        // It may have ended already, while the test waited for something else.
        (void)m_process.waitForFinished(5000);
        // False when the daemon is still running after five seconds, was killed, or exited with a
        // non-zero code.
        return m_process.state() == QProcess::NotRunning && m_process.exitStatus() == QProcess::NormalExit &&
               m_process.exitCode() == 0;
    }

private:
    QProcess m_process;
};

// The Wayland run of this test (see tests/CMakeLists.txt): the agents it starts are Wayland clients.
bool onWayland()
{
    // The platform of this test process; it decides one skip and the order of the fallback
    // platforms given to the agent.
    return QGuiApplication::platformName() == QLatin1String("wayland");
}

} // namespace

class MenuBarAppDelegateTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Neither of these tests starts the agent against the suite's other programs, so the check
        // for a foreign copy is not needed.
        const QByteArray test = QTest::currentTestFunction();
        if (test == "endsWithAMessageWithoutADisplay" || test == "imagesAreMasksAtEveryPanelSize")
            return;
        QList<RunningApplication> foreign;
        // Waits up to ten seconds for foreign programs to end, then skips the test, naming the
        // first one's bundle path.
        if (!QTest::qWaitFor([&] { return (foreign = foreignSuitePrograms()).isEmpty(); }, 10000))
            QSKIP(qPrintable(QStringLiteral("another copy of the suite runs for this user (%1): the agent "
                                            "would take it for its own")
                                 .arg(foreign.first().bundlePath)));
    }
    // Runs after every test, whether or not it passed, so that leftover daemons, applications and
    // agents do not leak into the next one.
    void cleanup() { stopAll(BuiltSuite::bundle()); }

    // The agent starts while a ready daemon runs and the state is paused; it must stop the daemon,
    // show the paused title, and serve exactly one item connection.
    void startsPausedAndStopsARunningDaemon()
    {
        Sandbox sandbox;
        FakeStatusNotifierWatcherProcess watcher(FakeStatusNotifierWatcherProcess::Host::Registered);
        QVERIFY(watcher.isReady());
        Daemon daemon(sandbox);
        QVERIFY(daemon.waitUntilReady(sandbox));

        Agent agent(sandbox);
        QVERIFY(agent.waitForItem());
        // The daemon must exit with code 0, which tells a quit request apart from a kill.
        QVERIFY(daemon.waitForQuit());
        const FakeStatusNotifierHost::Item item = agent.item();
        QCOMPARE(item.status, QStringLiteral("Active"));
        QCOMPARE(FakeStatusNotifierHost::labels(item),
                 (QStringList{startTitle, QStringLiteral("-"), prefs, about}));
        QVERIFY(!item.icon.isEmpty());
        QVERIFY(running(BuiltSuite::bundle(), daemonId).isEmpty());
        QCOMPARE(FakeStatusNotifierHost::itemConnectionsOf(agent.pid()).size(), 1);
        QVERIFY(agent.quit());
    }

    // Start and pause with a main application present: a click posts a toggle, the application
    // answers with an update, and the agent runs or stops the built daemon.
    void startAndPauseGoThroughTheApplication()
    {
        Sandbox sandbox;
        Broadcasts broadcasts;
        FakeStatusNotifierWatcherProcess watcher(FakeStatusNotifierWatcherProcess::Host::Registered);
        QVERIFY(watcher.isReady());
        ApplicationStandIn application(sandbox);
        QVERIFY(application.waitUntilSeen());
        // The activation token is given to the agent so that the test can check it is not passed
        // on to the daemon the agent starts.
        Agent agent(sandbox, menuBarBundle(),
                    {{QStringLiteral("XDG_ACTIVATION_TOKEN"), QStringLiteral("token")}});
        QVERIFY(agent.waitForItem());
        QCOMPARE(agent.runStateTitle(), startTitle);
        // Kept so that the icon can be compared after a full start and pause cycle.
        const auto pausedIcon = agent.item().icon;

        QVERIFY(agent.click(startTitle));
        // Exactly the first toggle, carrying enabled=true; the title changes only after the
        // application's update reply.
        QVERIFY(broadcasts.waitForToggle(1, true));
        QVERIFY(agent.waitForTitle(pauseTitle));
        QVERIFY(agent.item().icon != pausedIcon);
        // The daemon of the agent's own bundle, started in the background, and it stays.
        QTest::qWait(settleMs);
        const auto daemons = running(BuiltSuite::bundle(), daemonId);
        QCOMPARE(daemons.size(), 1);
        QCOMPARE(daemons.first().bundlePath, BuiltSuite::daemonBundle());
        // A daemon started in the background must not inherit the desktop's activation token.
        QVERIFY(!procList(daemons.first().processIdentifier, "environ")
                     .contains(QStringLiteral("XDG_ACTIVATION_TOKEN=token")));

        QVERIFY(agent.click(pauseTitle));
        QVERIFY(broadcasts.waitForToggle(2, false));
        QVERIFY(agent.waitForTitle(startTitle));
        QCOMPARE(agent.item().icon, pausedIcon);
        // After pausing, the daemon the agent started must go away within five seconds.
        QVERIFY(QTest::qWaitFor([] { return running(BuiltSuite::bundle(), daemonId).isEmpty(); }, 5000));

        // A daemon that already runs is kept: no second one.
        Daemon daemon(sandbox);
        // This daemon is started by the test before the click, so the agent finds it already
        // running.
        QVERIFY(daemon.waitUntilSeen());
        QVERIFY(agent.click(startTitle));
        QVERIFY(agent.waitForTitle(pauseTitle));
        QTest::qWait(settleMs);
        const auto afterwards = running(BuiltSuite::bundle(), daemonId);
        QCOMPARE(afterwards.size(), 1);
        // The same pid proves the agent kept the running daemon and neither replaced it nor
        // started another.
        QCOMPARE(afterwards.first().processIdentifier, daemon.pid());
        QVERIFY(agent.isRunning());
    }

    // Without a main application the agent stores the state itself: the setting, the daemon, the image
    // and the tooltip agree at once, and again when the login helper starts the suite at the next login.
    void startAndPauseWithoutTheApplication()
    {
        Sandbox sandbox;
        // Written before the helper runs, as a user who chose the menu-bar item would have it.
        QVERIFY(sandbox.writeDefaults({{QStringLiteral("showInMenuBar"), true}}));
        FakeStatusNotifierWatcherProcess watcher(FakeStatusNotifierWatcherProcess::Host::Registered);
        QVERIFY(watcher.isReady());
        // The first pass starts paused and turns cleaning on. stopAll then ends the session, and
        // the second pass starts with isRunning still true from the first, so it begins on the
        // pause title and turns cleaning off.
        for (const bool enabled : {true, false}) {
            // The helper at login: it starts the agent (and the daemon while cleaning is on).
            // Its output goes where the test's goes: the programs it starts keep writing there after it ends.
            QProcess helper;
            helper.setProcessEnvironment(sandbox.environment());
            helper.setProcessChannelMode(QProcess::ForwardedChannels);
            helper.start(BuiltSuite::executable(helperBundle()), {});
            // The helper must finish within twenty seconds with code 0; the programs it started
            // keep running after it ends.
            QVERIFY(helper.waitForFinished(20000));
            QCOMPARE(helper.exitCode(), 0);
            qint64 agentPid = 0;
            // The agent was started by the helper, so its pid is found by identifier under the
            // built suite rather than from an Agent object.
            QVERIFY(QTest::qWaitFor(
                [&] {
                    const auto agents = running(BuiltSuite::bundle(), menuBarId);
                    agentPid = agents.isEmpty() ? 0 : agents.first().processIdentifier;
                    return agentPid != 0;
                },
                5000));
            // Reads the watcher again on every call, so each check sees the item's current state.
            const auto item = [agentPid] {
                return FakeStatusNotifierHost::item(
                    FakeStatusNotifierHost::registeredItemsOf(agentPid).value(0));
            };
            // A non-empty status means the item has registered and can be read.
            QVERIFY(QTest::qWaitFor([&] { return !item().status.isEmpty(); }, 10000));
            const QString before = enabled ? startTitle : pauseTitle;
            const QString after = enabled ? pauseTitle : startTitle;
            QCOMPARE(FakeStatusNotifierHost::labels(item()).value(0), before);
            QCOMPARE(item().toolTip, toolTip(!enabled));
            const auto iconBefore = item().icon;

            QVERIFY(FakeStatusNotifierHost::click(item(), before));
            QVERIFY(QTest::qWaitFor([&] { return FakeStatusNotifierHost::labels(item()).value(0) == after; },
                                    5000));
            QVERIFY(item().icon != iconBefore);
            QCOMPARE(item().toolTip, toolTip(enabled));
            // No main application exists here, so the value in the defaults was written by the
            // agent itself.
            QCOMPARE(sandbox.readDefaults().value(QStringLiteral("isRunning")).toBool(), enabled);
            QTest::qWait(settleMs);
            // One daemon exactly when cleaning was turned on, none when it was paused.
            QCOMPARE(running(BuiltSuite::bundle(), daemonId).size(), enabled ? 1 : 0);
            QCOMPARE(FakeStatusNotifierHost::labels(item()).value(0), after);
            // The session ends.
            stopAll(BuiltSuite::bundle());
        }
    }

    // The desktop's colours change (a dark panel theme): the item's image is drawn again in the new
    // ones. The agent runs in this process, so its item is read from the icon it hands to Qt: a panel's
    // question over the bus would wait on this very thread.
    void imagesFollowTheDesktopColours()
    {
        // The agent runs inside this test process; its icon is read from Qt directly, because a
        // bus query would block the thread that has to answer it.
        Sandbox sandbox;
        FakeStatusNotifierWatcherProcess watcher(FakeStatusNotifierWatcherProcess::Host::Registered);
        QVERIFY(watcher.isReady());
        const QPalette original = QGuiApplication::palette();
        MenuBarAppDelegate agent(menuBarBundle());
        // Called by hand, since here the delegate is not started by an application of its own.
        agent.applicationDidFinishLaunching();
        QVERIFY(
            QTest::qWaitFor([&] { return agent.statusItem() && agent.statusItem()->isVisible(); }, 10000));
        QCOMPARE(agent.statusItem()->toolTip(), toolTip(false));
        // Renders the current icon at 22 pixels on each call, so the comparisons below see every
        // redraw.
        const auto image = [&agent] { return agent.statusItem()->icon().pixmap(22).toImage(); };
        const QImage light = image();
        QVERIFY(!light.isNull());

        // A dark window colour, 0x20 grey, with light text at 0xf0 grey, as a dark panel theme
        // would give.
        QPalette dark(QColor(0x20, 0x20, 0x20));
        dark.setColor(QPalette::WindowText, QColor(0xf0, 0xf0, 0xf0));
        QGuiApplication::setPalette(dark);
        QVERIFY(QTest::qWaitFor([&] { return image() != light; }, 5000));
        // The ink is the new text colour.
        const QImage drawn = image();
        // Looks for any fully opaque pixel with grey above 200 and stops at the first; in the
        // light palette's drawing no such pixel is expected.
        bool lightInk = false;
        for (int y = 0; y < drawn.height() && !lightInk; ++y) {
            for (int x = 0; x < drawn.width() && !lightInk; ++x)
                lightInk = qAlpha(drawn.pixel(x, y)) == 255 && qGray(drawn.pixel(x, y)) > 200;
        }
        QVERIFY(lightInk);
        // Restoring the palette must bring back the exact original image, so the redraw follows
        // the palette both ways.
        QGuiApplication::setPalette(original);
        QVERIFY(QTest::qWaitFor([&] { return image() == light; }, 5000));
    }

    // Preferences and About post their broadcasts; they also launch the main application from the
    // built suite, but only while it is not running.
    void preferencesAndAboutStartTheApplicationOnlyWhenItIsNotRunning()
    {
        Sandbox sandbox;
        // A main application that starts keeps the agent it finds running.
        QVERIFY(sandbox.writeDefaults({{QStringLiteral("showInMenuBar"), true}}));
        Broadcasts broadcasts;
        FakeStatusNotifierWatcherProcess watcher(FakeStatusNotifierWatcherProcess::Host::Registered);
        QVERIFY(watcher.isReady());
        // The token lets the test check that the first foreground launch passes it on and that a
        // later launch does not.
        Agent agent(sandbox, menuBarBundle(),
                    {{QStringLiteral("XDG_ACTIVATION_TOKEN"), QStringLiteral("token")}});
        QVERIFY(agent.waitForItem());

        QVERIFY(agent.click(prefs));
        // The broadcast is posted even though no application is running to hear it.
        QVERIFY(broadcasts.waitFor(QStringLiteral("veltraneOpenedFromMenu"), 1));
        QVERIFY(
            QTest::qWaitFor([] { return !running(BuiltSuite::bundle(), applicationId).isEmpty(); }, 5000));
        const RunningApplication application = running(BuiltSuite::bundle(), applicationId).first();
        QCOMPARE(application.bundlePath, BuiltSuite::bundle());
        // mid(1) drops the program path, leaving the single argument that tells the application
        // how it was opened.
        QCOMPARE(procList(application.processIdentifier, "cmdline").mid(1),
                 QStringList{QStringLiteral("openedFromMenu")});
        // Started in the foreground: the desktop's activation token is passed on.
        QVERIFY(procList(application.processIdentifier, "environ")
                    .contains(QStringLiteral("XDG_ACTIVATION_TOKEN=token")));

        // While it runs, only the broadcasts.
        QVERIFY(agent.click(prefs));
        // A second Preferences click while the application runs only broadcasts.
        QVERIFY(broadcasts.waitFor(QStringLiteral("veltraneOpenedFromMenu"), 2));
        QVERIFY(agent.click(about));
        QVERIFY(broadcasts.waitFor(QStringLiteral("veltraneOpenedAboutFromMenu"), 1));
        QTest::qWait(settleMs);
        // After the settle time there is still exactly one application, so the clicks did not
        // launch another.
        QCOMPARE(running(BuiltSuite::bundle(), applicationId).size(), 1);
        // The Preferences broadcast carries no user info.
        QVERIFY(broadcasts.last(QStringLiteral("veltraneOpenedFromMenu")).isEmpty());

        ::kill(static_cast<pid_t>(application.processIdentifier), SIGTERM);
        // Waits until the application is gone, so that the next About click has to launch it
        // again.
        QVERIFY(QTest::qWaitFor([] { return running(BuiltSuite::bundle(), applicationId).isEmpty(); }, 5000));
        QVERIFY(agent.click(about));
        QVERIFY(broadcasts.waitFor(QStringLiteral("veltraneOpenedAboutFromMenu"), 2));
        QVERIFY(
            QTest::qWaitFor([] { return !running(BuiltSuite::bundle(), applicationId).isEmpty(); }, 5000));
        // The relaunched application, now opened with the About argument.
        const RunningApplication second = running(BuiltSuite::bundle(), applicationId).first();
        QCOMPARE(procList(second.processIdentifier, "cmdline").mid(1),
                 QStringList{QStringLiteral("openedAboutFromMenu")});
        // The desktop's token was good for the first window only.
        QVERIFY(procList(second.processIdentifier, "environ")
                    .filter(QStringLiteral("XDG_ACTIVATION_TOKEN"))
                    .isEmpty());
        // Both Preferences clicks posted once each; the About clicks did not post a Preferences
        // broadcast.
        QCOMPARE(broadcasts.count(QStringLiteral("veltraneOpenedFromMenu")), 2);
        QVERIFY(agent.isRunning());
    }

    // Twelve refresh broadcasts, some with malformed user info, must leave one item and one
    // registration, with the title taken from the stored state.
    void manyRefreshesLeaveOneItem()
    {
        Sandbox sandbox;
        FakeStatusNotifierWatcherProcess watcher(FakeStatusNotifierWatcherProcess::Host::Registered);
        QVERIFY(watcher.isReady());
        Agent agent(sandbox);
        QVERIFY(agent.waitForItem());

        // Broadcasts that carry what the agent does not expect change nothing but the refresh.
        const QList<QVariantMap> userInfos{{},
                                           {{QStringLiteral("enabled"), QStringLiteral("yes")}},
                                           {{QStringLiteral("isRunning"), QVariantList{1, 2}}},
                                           {{QStringLiteral("enabled"), false}}};
        // Stored before the broadcasts; the title must end on pause even though the last map says
        // enabled=false, so the agent takes the state from the defaults, not from the user info.
        QVERIFY(sandbox.writeDefaults({{QStringLiteral("isRunning"), true}}));
        // Three rounds of four maps, twelve broadcasts in all.
        for (int round = 0; round < 3; ++round) {
            for (const QVariantMap& userInfo : userInfos)
                DistributedNotificationCenter::defaultCenter().postNotificationName(
                    QStringLiteral("updateVeltraneRunStatus"), userInfo);
        }
        QVERIFY(agent.waitForTitle(pauseTitle));
        QTest::qWait(settleMs);
        // Refreshing must neither open another item connection nor register a second item.
        QCOMPARE(FakeStatusNotifierHost::itemConnectionsOf(agent.pid()).size(), 1);
        QCOMPARE(FakeStatusNotifierHost::registeredItemsOf(agent.pid()).size(), 1);
        QVERIFY(agent.isRunning());
    }

    // The agent starts with no watcher and must wait rather than exit, register only once a host
    // exists, and register again with a watcher that replaces the first.
    void waitsForATrayAndFollowsAPanelThatRestarts()
    {
        Sandbox sandbox;
        Agent agent(sandbox);
        QTest::qWait(settleMs);
        QVERIFY(agent.isRunning());
        // With no watcher there is no item connection yet.
        QVERIFY(FakeStatusNotifierHost::itemConnectionsOf(agent.pid()).isEmpty());

        // A watcher without a host is no tray yet.
        auto watcher =
            std::make_unique<FakeStatusNotifierWatcherProcess>(FakeStatusNotifierWatcherProcess::Host::None);
        // A watcher alone, with no host registered.
        QVERIFY(watcher->isReady());
        QTest::qWait(settleMs);
        QVERIFY(FakeStatusNotifierHost::itemConnectionsOf(agent.pid()).isEmpty());
        // This process registers as the host; only after that may the agent show its item.
        QVERIFY(FakeStatusNotifierHost::registerAsHost());
        QVERIFY(agent.waitForItem());
        QCOMPARE(agent.runStateTitle(), startTitle);

        // The panel goes away and a new one comes.
        QVERIFY(watcher->stop());
        // The new watcher is built before the old object is destroyed; the old one was already
        // stopped, so the bus name is free.
        watcher = std::make_unique<FakeStatusNotifierWatcherProcess>(
            FakeStatusNotifierWatcherProcess::Host::Registered);
        QVERIFY(watcher->isReady());
        QVERIFY(agent.waitForItem());
        QTest::qWait(settleMs);
        // Only the agent's item is registered with the new watcher, so it registered once and not
        // twice.
        QCOMPARE(FakeStatusNotifierHost::registeredItems().size(), 1);
        QCOMPARE(FakeStatusNotifierHost::itemConnectionsOf(agent.pid()).size(), 1);
        QCOMPARE(agent.runStateTitle(), startTitle);
        QVERIFY(agent.quit());
    }

    // Without any status-notifier watcher the agent must dock into an XEmbed tray, exactly once.
    void docksIntoAnX11TrayWithoutStatusNotifiers()
    {
        if (onWayland())
            QSKIP("An X11 tray needs an X server: the X11 run of this test docks");
        Sandbox sandbox;
        Agent agent(sandbox);
        QTest::qWait(settleMs);
        QVERIFY(agent.isRunning());

        QProcess tray;
        // A fake tray program whose output the test reads: "ready" first, then "docked" for each
        // icon that docks.
        tray.start(QStringLiteral(VELTRANE_FAKE_XEMBED_TRAY), {});
        QVERIFY(tray.waitForStarted());
        QByteArray said;
        QVERIFY(QTest::qWaitFor(
            [&] {
                said += tray.readAllStandardOutput();
                return said.contains("docked");
            },
            10000));
        // "ready" must come first, so the tray was up before anything docked.
        QVERIFY(said.startsWith("ready\n"));
        QTest::qWait(settleMs);
        said += tray.readAllStandardOutput();
        // Still exactly one "docked" after the settle time, so the agent did not dock again.
        QCOMPARE(said.count("docked"), 1);
        // While docked in the X11 tray, no status-item connection is opened.
        QVERIFY(FakeStatusNotifierHost::itemConnectionsOf(agent.pid()).isEmpty());
        QVERIFY(agent.isRunning());
        tray.terminate();
        QVERIFY(tray.waitForFinished(5000));
        QVERIFY(agent.quit());
    }

    // A bundle with neither a daemon beside it nor a main application around it, then an agent
    // with no reachable session bus.
    void goesOnWithoutItsSiblingsOrABus()
    {
        Sandbox sandbox;
        Broadcasts broadcasts;
        // A copy of the agent's bundle with neither a daemon beside it nor a main application around it.
        const QString bundle =
            sandbox.rootPath(QStringLiteral("Suite.app/Contents/Resources/VeltraneMenuBar.app"));
        // Both folders the copied files need must exist before QFile::copy, which does not create
        // them.
        QVERIFY(QDir().mkpath(bundle + QStringLiteral("/Contents/MacOS")));
        QVERIFY(QDir().mkpath(bundle + QStringLiteral("/Contents/Resources")));
        // Only the bundle description and the two menu images are copied; nothing else from the
        // suite is placed here.
        for (const QString& file : {QStringLiteral("Info.plist"), QStringLiteral("Resources/menu.svg"),
                                    QStringLiteral("Resources/menu_running.svg")})
            QVERIFY(QFile::copy(menuBarBundle() + QStringLiteral("/Contents/") + file,
                                bundle + QStringLiteral("/Contents/") + file));
        // The copied agent is run from the sandbox, away from the built suite.
        QVERIFY(QFile::copy(BuiltSuite::executable(menuBarBundle()), BuiltSuite::executable(bundle)));
        FakeStatusNotifierWatcherProcess watcher(FakeStatusNotifierWatcherProcess::Host::Registered);
        QVERIFY(watcher.isReady());
        {
            // Scoped so that this agent has quit before the agent without a bus starts.
            Agent agent(sandbox, bundle);
            QVERIFY(agent.waitForItem());
            QVERIFY(agent.click(startTitle));
            QVERIFY(agent.click(prefs));
            QVERIFY(agent.click(about));
            // Each click still posts its broadcast even though there is no program to handle it.
            QVERIFY(broadcasts.waitFor(QStringLiteral("toggleVeltraneRunStatus"), 1));
            QVERIFY(broadcasts.waitFor(QStringLiteral("veltraneOpenedFromMenu"), 1));
            QVERIFY(broadcasts.waitFor(QStringLiteral("veltraneOpenedAboutFromMenu"), 1));
            QVERIFY(agent.isRunning());
            // Only the agent runs under the sandbox root, so the clicks launched no daemon and no
            // main application.
            QVERIFY(FakeBundle::runningApplicationsUnder(sandbox.root()).size() == 1);
            QVERIFY(agent.quit());
        }
        // No session bus: no tray and no broadcasts, but the agent runs until it is asked to quit.
        Agent withoutBus(
            sandbox, menuBarBundle(),
            {{QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus")}});
        // With the bus address pointing at a path that does not exist, the agent must keep running
        // rather than exit.
        QTest::qWait(settleMs);
        QVERIFY(withoutBus.isRunning());
        QVERIFY(withoutBus.quit());
    }

    // With no reachable display the agent must exit with code 1 and a message; with a fallback
    // platform listed it must run.
    void endsWithAMessageWithoutADisplay()
    {
        Sandbox sandbox;
        QProcess agent;
        QProcessEnvironment environment = sandbox.environment();
        // All three variables are removed so that Qt has no display to connect to and no platform
        // forced on it.
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        agent.setProcessEnvironment(environment);
        agent.start(BuiltSuite::executable(menuBarBundle()), {});
        // Must end on its own within ten seconds, through a normal exit with code 1 rather than a
        // crash.
        QVERIFY(agent.waitForFinished(10000));
        QCOMPARE(agent.exitStatus(), QProcess::NormalExit);
        QCOMPARE(agent.exitCode(), 1);
        QVERIFY2(agent.readAllStandardError().contains("no display server answers"), "message");

        // A display that cannot be reached.
        environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":4242"));
        // DISPLAY now names display :4242; when no X server answers there, the agent must end with
        // the same message and code.
        agent.setProcessEnvironment(environment);
        agent.start(BuiltSuite::executable(menuBarBundle()), {});
        QVERIFY(agent.waitForFinished(10000));
        QCOMPARE(agent.exitStatus(), QProcess::NormalExit);
        QCOMPARE(agent.exitCode(), 1);
        QVERIFY(agent.readAllStandardError().contains("no display server answers"));

        // Qt takes the next platform listed when the first has no display.
        Agent fallingBack(
            sandbox, menuBarBundle(),
            onWayland()
                ? QMap<QString, QString>{{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb;wayland")},
                                         {QStringLiteral("DISPLAY"), QString()}}
                : QMap<QString, QString>{{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland;xcb")},
                                         {QStringLiteral("WAYLAND_DISPLAY"), QString()}});
        // On Wayland the list puts xcb first and DISPLAY is removed, so xcb fails and Qt falls
        // back to wayland; on X11 it is the reverse.
        QTest::qWait(settleMs);
        QVERIFY(fallingBack.isRunning());
        QVERIFY(fallingBack.quit());
    }

    // Checks the shipped images without starting any program: both are masks, have the right size
    // at every panel size, are drawn but not filled, and differ from each other.
    void imagesAreMasksAtEveryPanelSize()
    {
        const QString resources = menuBarBundle() + QStringLiteral("/Contents/Resources");
        for (const QLatin1StringView name : {MenuBarImages::paused, MenuBarImages::running}) {
            const QIcon icon = MenuBarImages::image(resources, name);
            QVERIFY(!icon.isNull());
            // A mask icon is recoloured by Qt, which the palette test relies on.
            QVERIFY(icon.isMask());
            for (const int size : MenuBarImages::panelSizes()) {
                // A device pixel ratio of 1.0 makes the image exactly size by size pixels.
                const QImage image = icon.pixmap(QSize(size, size), 1.0).toImage();
                QCOMPARE(image.size(), QSize(size, size));
                // Drawn, not blank, and not filling the square either.
                int opaque = 0;
                for (int y = 0; y < size; ++y) {
                    for (int x = 0; x < size; ++x)
                        opaque += qAlpha(image.pixel(x, y)) > 200 ? 1 : 0;
                }
                // Counts strongly opaque pixels. At 22 pixels there are 484, so the count must lie
                // above 60 and below 363.
                QVERIFY2(opaque > size * size / 8 && opaque < size * size * 3 / 4,
                         qPrintable(QString::number(opaque)));
            }
        }
        const QIcon paused = MenuBarImages::image(resources, MenuBarImages::paused);
        const QIcon on = MenuBarImages::image(resources, MenuBarImages::running);
        // The paused and running images must look different at the common 22-pixel size.
        QVERIFY(paused.pixmap(22).toImage() != on.pixmap(22).toImage());
        // A missing or broken image is no image, not a crash.
        QVERIFY(MenuBarImages::image(resources, QLatin1StringView("missing")).isNull());
        // A folder containing only the broken file.
        QTemporaryDir folder;
        QFile broken(folder.filePath(QStringLiteral("menu.svg")));
        // A truncated SVG document is written as menu.svg, the file name the paused image is
        // looked up by in the broken-image check.
        QVERIFY(broken.open(QIODevice::WriteOnly) && broken.write("<svg><path d=") > 0);
        broken.close();
        // A file that cannot be parsed gives a null icon, not a crash.
        QVERIFY(MenuBarImages::image(folder.path(), MenuBarImages::paused).isNull());
    }
};

// Creates the application object that the palette, icon and platform calls in these tests need,
// then runs every test slot.
QTEST_MAIN(MenuBarAppDelegateTest)
#include "MenuBarAppDelegateTest.moc"
