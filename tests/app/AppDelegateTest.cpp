/*
 * Drives the preferences application as a user and the desktop would, and checks what it stores,
 * starts and shows. Some tests build an AppDelegate inside this process, click its widgets and
 * read the stored defaults back through the Sandbox. Others start the built executable as a child
 * with an environment from Session, and look at its windows through an X server of their own.
 * Every test makes a fresh Sandbox and Session first, because the XDG variables and the defaults
 * file both point into it. main also doubles as the child program of quitRightAfterAChangeKeepsIt
 * when called with changeThenQuit.
 */
#include "app/AppDelegate.h"
#include "DesktopEntry.h"
#include "FakeBundle.h"
#include "Sandbox.h"
#include "SuiteBundle.h"
#include "XDisplay.h"
#include "app/AboutPanel.h"
#include "app/Popover.h"
#include "app/PrefsController.h"
#include "app/StartAtLoginController.h"
#include "common/Names.h"
#include "common/ProcessControl.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/UserDefaults.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <unistd.h>

namespace {

// The daemon's identifier, which daemonRuns and stopDaemon poll and stop through ProcessControl.
const QString daemonId = QString(Names::BundleIdentifiers::daemon);
// Exact window titles: they are compared with the titles the test's X server reports, so a changed
// string fails the X11 tests.
const QString prefsTitle = QStringLiteral("Veltrane Preferences");
const QString aboutTitle = QStringLiteral("About Veltrane");
const QString historyTitle = QStringLiteral("Recent clean-ups");
// Flag that main checks in argv[1] to run changeSettingThenQuit instead of the test suite; argv[2]
// then carries the suite path.
const QString changeThenQuit = QStringLiteral("--change-then-quit");

// Autostart folders inside the sandbox, for this process and the programs it starts.
class Session
{
public:
    // The variables are set for this process so that in-process AppDelegates write their autostart
    // entries under the sandbox home, and system autostart folders are looked up under the sandbox
    // root.
    explicit Session(const Sandbox& sandbox) : m_sandbox(sandbox)
    {
        qputenv("XDG_CONFIG_HOME", sandbox.homePath(QStringLiteral(".config")).toLocal8Bit());
        qputenv("XDG_CONFIG_DIRS", sandbox.rootPath(QStringLiteral("etc/xdg")).toLocal8Bit());
    }
    // The variables are removed, not restored to earlier values, so a Session must not overlap
    // another one.
    ~Session()
    {
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_CONFIG_DIRS");
    }
    // Child processes get the same two variables on top of the sandbox's own environment, so a
    // started application and this process agree on where autostart entries live.
    [[nodiscard]] QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = m_sandbox.environment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_sandbox.homePath(QStringLiteral(".config")));
        environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), m_sandbox.rootPath(QStringLiteral("etc/xdg")));
        return environment;
    }
    // The per-user autostart entry that the open-at-login option writes and removes; tests read
    // its Exec line or check that it is gone.
    [[nodiscard]] QString autostartEntry() const
    {
        return m_sandbox.homePath(QStringLiteral(".config/autostart/com.orvando.VeltraneHelper.desktop"));
    }

private:
    // Held by reference: the Session must not outlive the Sandbox it was built from.
    const Sandbox& m_sandbox;
};

// The built main application, started as the desktop or the menu-bar agent would start it.
class Application
{
public:
    // Starts at once without waiting for the start; the child's output is forwarded to this test's
    // output, so its messages show in the test log.
    Application(const QProcessEnvironment& environment, const QStringList& arguments)
    {
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(BuiltSuite::executable(BuiltSuite::bundle()), arguments);
    }
    // Kills the child even after a successful quit() (a no-op then) and waits up to 5 s, so no
    // application from one test stays on the display or the bus into the next.
    ~Application()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    QProcess& process() { return m_process; }
    // Sends a terminate request and succeeds only if the child ends within 10 s by itself with
    // exit code 0; a crash or a nonzero code counts as failure.
    bool quit()
    {
        m_process.terminate();
        return m_process.waitForFinished(10000) && m_process.exitStatus() == QProcess::NormalExit &&
               m_process.exitCode() == 0;
    }

private:
    QProcess m_process;
};

// Takes the environment by value and returns the changed copy: forcing the xcb platform and the
// test's DISPLAY puts the child's windows on that X server even when this test itself runs on
// Wayland.
QProcessEnvironment onDisplay(QProcessEnvironment environment, const XDisplay& display)
{
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), display.name());
    return environment;
}

// The Wayland run of this test (see tests/CMakeLists.txt): its own windows are Wayland surfaces.
bool onWayland()
{
    return QGuiApplication::platformName() == QLatin1String("wayland");
}

// Polls with event processing for up to 10 s until the daemon's running state equals wanted; false
// means it never got there.
bool daemonRuns(bool wanted)
{
    return QTest::qWaitFor([&] { return ProcessControl::isRunning(daemonId) == wanted; }, 10000);
}

// Cleanup after tests that leave the daemon running; the result of the wait is discarded, as there
// is nothing left to check.
void stopDaemon()
{
    ProcessControl::stop(daemonId);
    (void)daemonRuns(false);
}

// Counts running applications whose bundle path is the built bundle, so two processes of the same
// application count twice.
int runningInstances()
{
    int count = 0;
    for (const RunningApplication& application : Workspace::sharedWorkspace().runningApplications())
        count += application.bundlePath == BuiltSuite::bundle() ? 1 : 0;
    return count;
}

// FAKE at the desktop boundary: no mail program runs here; the desktop's handler of mailto links
// records what it is asked to open.
class MailHandler : public QObject
{
    Q_OBJECT

public:
    // Each URL handed to open, in order; the feedback test expects exactly one.
    QList<QUrl> opened;

public Q_SLOTS:
    // Registered by name with QDesktopServices::setUrlHandler, which invokes it by the slot name
    // "open", so it must stay a slot with this signature.
    void open(const QUrl& url) { opened.append(url); }
};

// The child side of quitRightAfterAChangeKeepsIt: ticks "remove everything", quits at once.
int changeSettingThenQuit(int argc, char* argv[])
{
    // Runs in a separate process started by quitRightAfterAChangeKeepsIt, so the quit path ends
    // the process as the real application would, and the parent then reads what was stored.
    QApplication application(argc, argv);
    AppDelegate::initialize(QString::fromLocal8Bit(argv[2]));
    AppDelegate delegate;
    delegate.awakeFromNib();
    // Runs once the event loop is up. If no quitAction with Ctrl+Q exists, nothing quits, exec
    // never returns and the parent's 20 s wait fails.
    QTimer::singleShot(0, &delegate, [&delegate] {
        QTest::mouseClick(delegate.prefsController()->removeAllButton(), Qt::LeftButton);
        QAction* quit = delegate.applicationMenu()->findChild<QAction*>(QStringLiteral("quitAction"));
        if (quit && quit->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_Q))
            quit->trigger();
    });
    return QApplication::exec();
}

} // namespace

class AppDelegateTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function and skips by name the ones that cannot work on the Wayland
    // run.
    void init()
    {
        // These look at the windows of the programs they start through an X server of their own.
        static const QList<QByteArray> lookingAtWindows{"launchArgumentsChooseTheWindow",
                                                        "theWindowSpeaksTheUsersLanguage",
                                                        "aSecondStartLeavesOneInstanceWithItsWindow"};
        if (onWayland() && lookingAtWindows.contains(QTest::currentTestFunction()))
            QSKIP("Another program's windows are looked at on X11: the X11 run of this test does");
        // A Wayland client neither places its windows nor raises one without an activation token.
        if (onWayland() &&
            QTest::currentTestFunction() == QByteArray("preferencesComeToTheFrontWhereTheyWereLeft"))
            QSKIP("Window positions and raising are the compositor's on Wayland: the X11 run of this test "
                  "checks them");
    }

    void theWindowDrivesTheSuite()
    {
        // Order matters: the Sandbox must exist before the Session that points the XDG variables
        // into it, and the Session is destroyed first.
        Sandbox sandbox;
        Session session(sandbox);
        const QString suite =
            SuiteBundle::make(sandbox.rootPath(QStringLiteral("Suite")), SuiteBundle::Daemon::Built);
        QVERIFY(!suite.isEmpty());
        // True when any application running from under the suite has the menu-bar agent's bundle
        // path.
        const auto agentRuns = [&] {
            const auto running = FakeBundle::runningApplicationsUnder(suite);
            return std::any_of(running.cbegin(), running.cend(), [&](const RunningApplication& application) {
                return application.bundlePath == SuiteBundle::menuBar(suite);
            });
        };
        AppDelegate::initialize(suite);
        AppDelegate delegate;
        delegate.awakeFromNib();
        delegate.applicationDidFinishLaunching();
        // A QPointer, so the deletion of the controller after the window closes can be observed as
        // prefs becoming null.
        QPointer<PrefsController> prefs = delegate.prefsController();
        QVERIFY(prefs && prefs->prefsView()->isVisible());
        // The window takes the keyboard (on Wayland the compositor hands it over).
        QVERIFY(QTest::qWaitFor([&] { return prefs->prefsView()->isActiveWindow(); }));
        QVERIFY(!prefs->prefsEnabledButton()->isChecked());

        // The switch stores isRunning at once; the daemon of the bundle follows it.
        QTest::mouseClick(prefs->prefsEnabledButton(), Qt::LeftButton);
        // Read from the sandbox's defaults file straight after the click, so the value must be
        // written synchronously and not merely kept in memory.
        QCOMPARE(sandbox.readDefaults().value(QStringLiteral("isRunning")), QVariant(true));
        QVERIFY(daemonRuns(true));
        QTest::mouseClick(prefs->prefsEnabledButton(), Qt::LeftButton);
        QCOMPARE(sandbox.readDefaults().value(QStringLiteral("isRunning")), QVariant(false));
        QVERIFY(daemonRuns(false));

        // The startup popover opens below its button; a click on the button closes it.
        QAbstractButton* startupButton = prefs->prefsPopoverButton();
        QTest::mouseClick(startupButton, Qt::LeftButton);
        Popover* popover = prefs->prefsPopover();
        QVERIFY(QTest::qWaitForWindowExposed(popover));
        // The popover's top edge lies at or below the button's bottom edge in global coordinates;
        // for example a button 24 px high at global y 100 needs a popover top of at least 124.
        QVERIFY(popover->geometry().top() >=
                startupButton->mapToGlobal(QPoint(0, startupButton->height())).y());
        QTest::mouseClick(startupButton, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !popover->isVisible(); }));
        // A second look after 100 ms checks that the closing click was not also taken as a new
        // opening click, which would reopen the popover.
        QTest::qWait(100);
        QVERIFY(!popover->isVisible());
        QTest::mouseClick(startupButton, Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowExposed(popover));

        // showInMenuBar starts and stops the agent.
        auto* showInMenuBar = popover->findChild<QAbstractButton*>(QStringLiteral("showInMenuBarButton"));
        QTest::mouseClick(showInMenuBar, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor(agentRuns, 5000));
        QTest::mouseClick(showInMenuBar, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !agentRuns(); }, 5000));

        // openAtLogin writes the autostart entry; its Exec starts the helper, which opens the application.
        auto* openAtLogin = popover->findChild<QAbstractButton*>(QStringLiteral("openAtLoginButton"));
        QTest::mouseClick(openAtLogin, Qt::LeftButton);
        QVERIFY(delegate.loginController()->enabled());
        const QStringList exec = DesktopEntry::execArguments(
            DesktopEntry::read(session.autostartEntry()).value(QStringLiteral("Exec")));
        QCOMPARE(exec,
                 QStringList{SuiteBundle::helper(suite) + QStringLiteral("/Contents/MacOS/VeltraneHelper")});
        const QString reports = sandbox.rootPath(QStringLiteral("reports"));
        QVERIFY(QDir().mkpath(reports));
        QProcessEnvironment environment = session.environment();
        // The applications the helper opens write their reports into this folder; exactly one
        // report means the helper opened the application once.
        environment.insert(QStringLiteral("FAKE_APP_REPORT_DIR"), reports);
        QProcess helper;
        helper.setProcessEnvironment(environment);
        helper.start(exec.first(), exec.mid(1));
        QVERIFY(helper.waitForFinished(20000));
        QCOMPARE(helper.exitCode(), 0);
        QVERIFY(QTest::qWaitFor([&] { return FakeBundle::reports(reports).size() == 1; }, 5000));
        // Everything the helper started from the sandbox is killed outright, so no stray process
        // outlives the sandbox folder.
        for (const RunningApplication& application : FakeBundle::runningApplicationsUnder(sandbox.root()))
            ::kill(static_cast<pid_t>(application.processIdentifier), SIGKILL);
        QTest::mouseClick(openAtLogin, Qt::LeftButton);
        // A second click turns the option off, and the entry file must be deleted, not just
        // changed.
        QVERIFY(!QFileInfo::exists(session.autostartEntry()));
        QTest::keyClick(popover, Qt::Key_Escape);
        QVERIFY(!popover->isVisible());

        // Closing the window disposes of its controller after the event; the next one starts afresh
        // from the stored values.
        QVERIFY(prefs->prefsView()->close());
        QVERIFY(QTest::qWaitFor([&] { return prefs.isNull(); }));
        QVERIFY(!delegate.prefsController());
        // Written while no controller exists: the next window must show this stored value, proving
        // it reads the defaults afresh instead of keeping old widget state.
        UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("removeAll"));
        delegate.showPrefs();
        QVERIFY(delegate.prefsController() && delegate.prefsController()->removeAllButton()->isChecked());
        // Still unticked, because the enabled switch was last turned off above.
        QVERIFY(!delegate.prefsController()->prefsEnabledButton()->isChecked());

        // Send Feedback opens a new message through the desktop.
        MailHandler mail;
        // The handler is unset straight after the trigger, so the local MailHandler is never
        // called after it is destroyed; the count is checked right away, so the URL must be handed
        // over during trigger().
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &mail, "open");
        delegate.applicationMenu()->findChild<QAction*>(QStringLiteral("sendFeedbackAction"))->trigger();
        QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
        QCOMPARE(mail.opened.size(), 1);
        QCOMPARE(mail.opened.first().toString(QUrl::FullyEncoded),
                 QStringLiteral("mailto:feedback@orvando.com?&subject=Veltrane%20feedback"));
    }

    // The startup options show what really happened: an autostart entry that cannot be written leaves
    // the box unticked with the reason, a status icon without a panel tray says so.
    void startupOptionsSayWhatFailed_data()
    {
        // True for a read-only autostart folder, false for a plain file standing where that folder
        // should be.
        QTest::addColumn<bool>("readOnly");
        // A file where the folder belongs stops root too, who may write into a read-only folder.
        QTest::newRow("a file in the folder's place") << false;
        QTest::newRow("a read-only folder") << true;
    }

    void startupOptionsSayWhatFailed()
    {
        QFETCH(bool, readOnly);
        // The read-only row can only fail for a user whom folder permissions bind, so it is
        // skipped for root.
        if (readOnly && geteuid() == 0)
            QSKIP("permissions do not stop root");
        Sandbox sandbox;
        Session session(sandbox);
        const QString suite =
            SuiteBundle::make(sandbox.rootPath(QStringLiteral("Suite")), SuiteBundle::Daemon::Fake);
        const QString autostart = sandbox.homePath(QStringLiteral(".config/autostart"));
        if (readOnly) {
            QVERIFY(QDir().mkpath(autostart));
            // Owner may read and list but not write, so creating the entry inside fails.
            QVERIFY(QFile::setPermissions(autostart, QFile::ReadOwner | QFile::ExeOwner));
        } else {
            // Writes a file at the folder's path, so the folder cannot be created.
            QVERIFY(sandbox.writeFile(QStringLiteral(".config/autostart"), "not a folder"));
        }
        AppDelegate::initialize(suite);
        AppDelegate delegate;
        delegate.awakeFromNib();
        delegate.applicationDidFinishLaunching();
        PrefsController* prefs = delegate.prefsController();
        QVERIFY(prefs);
        Popover* popover = prefs->prefsPopover();
        auto* openAtLogin = popover->findChild<QAbstractButton*>(QStringLiteral("openAtLoginButton"));
        QTest::mouseClick(prefs->prefsPopoverButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowExposed(popover));
        // The message label stays hidden until something has failed.
        QVERIFY(prefs->startupMessage()->isHidden());

        QTest::mouseClick(openAtLogin, Qt::LeftButton);
        // The box is allowed up to 2 s to untick itself after the failed write.
        QVERIFY(QTest::qWaitFor([&] { return !openAtLogin->isChecked(); }, 2000));
        QVERIFY(prefs->startupMessage()->isVisible());
        // The message must name the autostart folder: section with 0 and -2 drops the last path
        // part, turning ".../.config/autostart/entry.desktop" into ".../.config/autostart".
        QVERIFY2(prefs->startupMessage()->text().contains(
                     session.autostartEntry().section(QLatin1Char('/'), 0, -2)),
                 qPrintable(prefs->startupMessage()->text()));
        // Flushed first so that the file read from the sandbox holds the stored false and not an
        // older value.
        QVERIFY(UserDefaults::standardUserDefaults().synchronize());
        QCOMPARE(sandbox.readDefaults().value(QStringLiteral("openAtLogin")), QVariant(false));
        // The login controller agrees with the box: nothing counts as set to start at login.
        QVERIFY(!delegate.loginController()->startAtLogin());

        // No StatusNotifierWatcher on this bus and no X server: no tray.
        auto* showInMenuBar = popover->findChild<QAbstractButton*>(QStringLiteral("showInMenuBarButton"));
        QTest::mouseClick(showInMenuBar, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor(
            [&] { return prefs->startupMessage()->text().contains(QStringLiteral("No panel tray")); },
            10000));
        // On its box: the popover has grown with the message.
        QTest::mouseClick(showInMenuBar, Qt::LeftButton, {}, QPoint(8, showInMenuBar->height() / 2));
        QVERIFY(QTest::qWaitFor(
            [&] { return !prefs->startupMessage()->text().contains(QStringLiteral("No panel tray")); },
            2000));
        // A window opened later shows what is still true.
        QVERIFY(prefs->startupMessage()->text().contains(QStringLiteral("could not be written")));
    }

    // "Preferences…" from the tray brings the window above the About panel; it opens where it was closed.
    void preferencesComeToTheFrontWhereTheyWereLeft()
    {
        // On the X11 run only; init skips this test on Wayland.
        Sandbox sandbox;
        Session session(sandbox);
        const QString suite =
            SuiteBundle::make(sandbox.rootPath(QStringLiteral("Suite")), SuiteBundle::Daemon::Fake);
        AppDelegate::initialize(suite);
        AppDelegate delegate;
        // Without applicationDidFinishLaunching, awakeFromNib alone already brings up a
        // preferences window that becomes active.
        delegate.awakeFromNib();
        QPointer<PrefsController> prefs = delegate.prefsController();
        QVERIFY(prefs);
        QVERIFY(QTest::qWaitForWindowActive(prefs->prefsView()));
        delegate.about();
        QVERIFY(QTest::qWaitFor([&] { return QApplication::activeWindow() == delegate.aboutPanel(); }, 5000));
        // The same broadcast the tray's menu item sends; it must raise the already open
        // preferences over the active About panel.
        DistributedNotificationCenter::defaultCenter().postNotificationName(
            QStringLiteral("veltraneOpenedFromMenu"));
        QVERIFY(QTest::qWaitFor([&] { return QApplication::activeWindow() == prefs->prefsView(); }, 5000));

        prefs->prefsView()->move(123, 77);
        // Read back after the move, as the window system may adjust the requested place; it is
        // this actual position that must be stored and restored.
        const QPoint position = prefs->prefsView()->pos();
        QVERIFY(prefs->prefsView()->close());
        QVERIFY(QTest::qWaitFor([&] { return prefs.isNull(); }));
        QVERIFY(UserDefaults::standardUserDefaults().synchronize());
        // Stored on close as a two-element list of x and y, for example [123, 77].
        QCOMPARE(sandbox.readDefaults().value(QStringLiteral("prefsWindowPosition")).toList(),
                 (QVariantList{position.x(), position.y()}));
        delegate.showPrefs();
        QCOMPARE(delegate.prefsController()->prefsView()->pos(), position);

        // A place on no screen any more is not used.
        QVERIFY(delegate.prefsController()->prefsView()->close());
        QVERIFY(QTest::qWaitFor([&] { return !delegate.prefsController(); }));
        // A place far off every screen; the next window must ignore it and open at a visible
        // position.
        UserDefaults::standardUserDefaults().setObject(QVariantList{-40000, -40000},
                                                       QStringLiteral("prefsWindowPosition"));
        delegate.showPrefs();
        QVERIFY(delegate.prefsController()->prefsView()->pos().x() > -40000);
    }

    void aSettingsFileThatCannotBeReadIsNeverOverwritten()
    {
        Sandbox sandbox;
        Session session(sandbox);
        const QString suite =
            SuiteBundle::make(sandbox.rootPath(QStringLiteral("Suite")), SuiteBundle::Daemon::Fake);
        const QString file = QStringLiteral(".config/veltrane/com.orvando.Veltrane.plist");
        // An XML property list cut off before its dict and plist are closed, so it cannot be
        // parsed although it says isRunning is true.
        const QByteArray corrupt =
            "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>isRunning</key><true/>";
        QVERIFY(sandbox.writeFile(file, corrupt));
        // Initialized once; both delegates below run against the same suite and settings file.
        AppDelegate::initialize(suite);
        {
            AppDelegate delegate;
            delegate.awakeFromNib();
            delegate.applicationDidFinishLaunching();
            // Unticked although the file says true: an unreadable file yields default values.
            QVERIFY(!delegate.prefsController()->prefsEnabledButton()->isChecked());
            // Gives deferred saves time to run before the delegate goes away.
            QTest::qWait(200);
        }
        QFile stored(sandbox.homePath(file));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        // Byte-for-byte the same: neither startup nor shutdown replaced the unreadable file.
        QCOMPARE(stored.readAll(), corrupt);
        stored.close();

        // A folder in the file's place: the window opens all the same and the folder stays.
        QVERIFY(stored.remove());
        // A folder at the settings file's own path, so neither reading nor writing can succeed.
        QVERIFY(QDir().mkpath(sandbox.homePath(file)));
        {
            AppDelegate delegate;
            delegate.awakeFromNib();
            delegate.applicationDidFinishLaunching();
            QVERIFY(delegate.prefsController()->prefsView()->isVisible());
            QTest::qWait(200);
        }
        // Still a folder: the application did not remove it to write its settings.
        QVERIFY(QFileInfo(sandbox.homePath(file)).isDir());
    }

    void quitRightAfterAChangeKeepsIt()
    {
        Sandbox sandbox;
        Session session(sandbox);
        const QString suite =
            SuiteBundle::make(sandbox.rootPath(QStringLiteral("Suite")), SuiteBundle::Daemon::Fake);
        QProcess child;
        // The child must see the sandbox's XDG variables and defaults, as this process does.
        child.setProcessEnvironment(session.environment());
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        // Starts this same test binary with exactly two arguments, so main sees argc 3 and runs
        // changeSettingThenQuit with the suite path as argv[2].
        child.start(QCoreApplication::applicationFilePath(), {changeThenQuit, suite});
        QVERIFY(child.waitForFinished(20000));
        QCOMPARE(child.exitCode(), 0);
        // The setting changed just before the quit must have reached the file before the child
        // exited.
        QCOMPARE(sandbox.readDefaults().value(QStringLiteral("removeAll")), QVariant(true));
    }

    void broadcastsSetTheRunStateAndQuittingStopsNothing()
    {
        Sandbox sandbox;
        Session session(sandbox);
        // Context object for the observer, so the callback is tied to a QObject that lives for the
        // whole test.
        QObject observer;
        int updates = 0;
        auto& center = DistributedNotificationCenter::defaultCenter();
        // Counts every run-status update the application broadcasts after it has acted on a
        // toggle.
        center.addObserver(QStringLiteral("updateVeltraneRunStatus"), &observer,
                           [&](const QVariantMap&) { ++updates; });
        const auto toggle = [&](const QVariantMap& userInfo) {
            center.postNotificationName(QStringLiteral("toggleVeltraneRunStatus"), userInfo);
        };
        // Reads the defaults file anew on each call, so each check sees what is currently stored
        // on disk.
        const auto stored = [&] { return sandbox.readDefaults().value(QStringLiteral("isRunning")); };

        // The built application, started with no arguments and no display of this test's own.
        Application application(session.environment(), {});
        // The application listens once it has started; until then a broadcast is lost.
        QVERIFY(QTest::qWaitFor(
            [&] {
                toggle({{QStringLiteral("enabled"), true}});
                return QTest::qWaitFor([&] { return stored() == QVariant(true); }, 300);
            },
            20000));
        QVERIFY(daemonRuns(true));
        QVERIFY(QTest::qWaitFor([&] { return updates > 0; }, 5000));

        // Updates counted so far; only a later update proves this toggle was answered.
        int before = updates;
        toggle({{QStringLiteral("enabled"), false}});
        QVERIFY(QTest::qWaitFor([&] { return stored() == QVariant(false); }, 5000));
        QVERIFY(daemonRuns(false));
        QVERIFY(QTest::qWaitFor([&] { return updates > before; }, 5000));

        toggle({{QStringLiteral("enabled"), true}});
        QVERIFY(daemonRuns(true));
        before = updates;
        // No user info, or an "enabled" that is no boolean, switches cleaning off.
        toggle({});
        QVERIFY(QTest::qWaitFor([&] { return stored() == QVariant(false); }, 5000));
        QVERIFY(daemonRuns(false));
        QVERIFY(QTest::qWaitFor([&] { return updates > before; }, 5000));
        toggle({{QStringLiteral("enabled"), true}});
        QVERIFY(daemonRuns(true));
        // A string "yes" is not a boolean, so it switches cleaning off as an empty user info does.
        toggle({{QStringLiteral("enabled"), QStringLiteral("yes")}});
        QVERIFY(daemonRuns(false));
        QCOMPARE(stored(), QVariant(false));

        // Quitting the application leaves the daemon running.
        toggle({{QStringLiteral("enabled"), true}});
        QVERIFY(daemonRuns(true));
        QVERIFY(application.quit());
        // Half a second for any stop that quitting might trigger, before checking the daemon is
        // still up.
        QTest::qWait(500);
        QVERIFY(ProcessControl::isRunning(daemonId));
        // The daemon outlives the application, so this test stops it itself.
        stopDaemon();
    }

    void launchArgumentsChooseTheWindow_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("notShown");
        // With no argument the preferences window opens; when both arguments are given, the first
        // one decides.
        QTest::newRow("none") << QStringList() << prefsTitle << aboutTitle;
        QTest::newRow("openedFromMenu")
            << QStringList{QStringLiteral("openedFromMenu")} << prefsTitle << aboutTitle;
        QTest::newRow("openedAboutFromMenu")
            << QStringList{QStringLiteral("openedAboutFromMenu")} << aboutTitle << prefsTitle;
        QTest::newRow("both, preferences first")
            << QStringList{QStringLiteral("openedFromMenu"), QStringLiteral("openedAboutFromMenu")}
            << prefsTitle << aboutTitle;
        QTest::newRow("both, About first")
            << QStringList{QStringLiteral("openedAboutFromMenu"), QStringLiteral("openedFromMenu")}
            << aboutTitle << prefsTitle;
    }

    void launchArgumentsChooseTheWindow()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, shown);
        QFETCH(QString, notShown);
        XDisplay display;
        // XDisplay starts an X server of its own; with none available the test cannot look at
        // windows.
        if (!display.isValid())
            QSKIP("No X server (Xvfb) can be started here");
        Sandbox sandbox;
        Session session(sandbox);
        Application application(onDisplay(session.environment(), display), arguments);
        QVERIFY(QTest::qWaitFor([&] { return display.shownWindows().contains(shown); }, 20000));
        // After the wanted window appears, a short wait lets a wrongly opened second window show
        // up before the exact comparison.
        QTest::qWait(500);
        QCOMPARE(display.shownWindows(), QStringList{shown});
        QVERIFY(!display.shownWindows().contains(notShown));
        QVERIFY(application.quit());
    }

    // "Recent clean-ups" opens with the preferences, at start ("openedHistory", as the daemon starts
    // it for a click on a clean-up's notification) or asked by broadcast once running.
    void theHistoryOpensWhenAsked()
    {
        XDisplay display;
        if (!display.isValid())
            QSKIP("No X server (Xvfb) can be started here");
        Sandbox sandbox;
        Session session(sandbox);
        {
            Application application(onDisplay(session.environment(), display),
                                    {QStringLiteral("openedHistory")});
            QVERIFY(QTest::qWaitFor([&] { return display.shownWindows().contains(historyTitle); }, 20000));
            // The history window comes with the preferences window, not in its place.
            QVERIFY(display.shownWindows().contains(prefsTitle));
            QVERIFY(application.quit());
        }
        Application application(onDisplay(session.environment(), display),
                                {QStringLiteral("openedFromMenu")});
        QVERIFY(QTest::qWaitFor([&] { return display.shownWindows().contains(prefsTitle); }, 20000));
        QVERIFY(!display.shownWindows().contains(historyTitle));
        // The application listens once it has started; until then a broadcast is lost.
        QVERIFY(QTest::qWaitFor(
            [&] {
                DistributedNotificationCenter::defaultCenter().postNotificationName(
                    QStringLiteral("veltraneOpenedHistory"));
                return QTest::qWaitFor([&] { return display.shownWindows().contains(historyTitle); }, 500);
            },
            10000));
        QVERIFY(application.quit());
    }

    void theWindowSpeaksTheUsersLanguage_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("title");
        // C and English locales both give the English title.
        QTest::newRow("C") << QStringLiteral("C") << prefsTitle;
        QTest::newRow("en_US") << QStringLiteral("en_US.UTF-8") << prefsTitle;
        QTest::newRow("de_DE") << QStringLiteral("de_DE.UTF-8") << QStringLiteral("Veltrane-Einstellungen");
        QTest::newRow("fr_FR") << QStringLiteral("fr_FR.UTF-8") << QStringLiteral("Préférences de Veltrane");
        QTest::newRow("es_ES") << QStringLiteral("es_ES.UTF-8") << QStringLiteral("Preferencias de Veltrane");
    }

    void theWindowSpeaksTheUsersLanguage()
    {
        QFETCH(QString, lang);
        QFETCH(QString, title);
        XDisplay display;
        if (!display.isValid())
            QSKIP("No X server (Xvfb) can be started here");
        Sandbox sandbox;
        Session session(sandbox);
        QProcessEnvironment environment = onDisplay(session.environment(), display);
        // LC_ALL, LC_MESSAGES and LANGUAGE take precedence over LANG when the message language is
        // chosen, so they are removed to let LANG decide.
        for (const QString& overriding :
             {QStringLiteral("LC_ALL"), QStringLiteral("LC_MESSAGES"), QStringLiteral("LANGUAGE")})
            environment.remove(overriding);
        environment.insert(QStringLiteral("LANG"), lang);
        Application application(environment, {});
        // The translated title must be the only window shown, so an untranslated title shown next
        // to it fails.
        QVERIFY(QTest::qWaitFor([&] { return display.shownWindows() == QStringList{title}; }, 20000));
        QVERIFY(application.quit());
    }

    void aSecondStartLeavesOneInstanceWithItsWindow()
    {
        XDisplay display;
        if (!display.isValid())
            QSKIP("No X server (Xvfb) can be started here");
        Sandbox sandbox;
        Session session(sandbox);
        const QProcessEnvironment environment = onDisplay(session.environment(), display);
        // Two starts at once: one of them ends, the other shows one window.
        Application first(environment, {});
        Application racing(environment, {});
        // Both start at once; the test waits until one of them has ended.
        QVERIFY(QTest::qWaitFor(
            [&] {
                return first.process().state() == QProcess::NotRunning ||
                       racing.process().state() == QProcess::NotRunning;
            },
            20000));
        // The one still running; if neither is, racing is taken.
        Application& survivor = first.process().state() == QProcess::Running ? first : racing;
        QVERIFY(QTest::qWaitFor([&] { return display.shownWindows() == QStringList{prefsTitle}; }, 20000));
        // Only the survivor may remain, besides its single preferences window.
        QCOMPARE(runningInstances(), 1);

        // Closing the window leaves the application running; the next start brings a window back.
        QVERIFY(display.close(prefsTitle));
        QVERIFY(QTest::qWaitFor([&] { return display.shownWindows().isEmpty(); }, 10000));
        QVERIFY(survivor.process().state() == QProcess::Running);
        Application second(environment, {});
        // The later start ends by itself with code 0 and leaves its work to the running instance.
        QVERIFY(second.process().waitForFinished(20000));
        QCOMPARE(second.process().exitCode(), 0);
        // The survivor brings its window back, and still only one instance runs.
        QVERIFY(QTest::qWaitFor([&] { return display.shownWindows() == QStringList{prefsTitle}; }, 10000));
        QCOMPARE(runningInstances(), 1);
        QVERIFY(survivor.quit());
    }

    void runsWithoutABusAndRefusesWithoutADisplay()
    {
        Sandbox sandbox;
        Session session(sandbox);
        QProcessEnvironment noDisplay = session.environment();
        // With the platform and Wayland overrides removed, Qt has only the X display :9999 to try,
        // and the application must refuse to run there.
        noDisplay.remove(QStringLiteral("QT_QPA_PLATFORM"));
        noDisplay.remove(QStringLiteral("WAYLAND_DISPLAY"));
        noDisplay.insert(QStringLiteral("DISPLAY"), QStringLiteral(":9999"));
        // Starts the built application without forwarded channels, so its error output can be
        // read; returns whether it ended normally within 10 s, its exit code and its error output.
        const auto run = [&](const QProcessEnvironment& environment) {
            QProcess process;
            process.setProcessEnvironment(environment);
            process.start(BuiltSuite::executable(BuiltSuite::bundle()), {});
            const bool finished = process.waitForFinished(10000);
            return std::tuple(finished && process.exitStatus() == QProcess::NormalExit, process.exitCode(),
                              process.readAllStandardError());
        };
        const auto [ended, code, message] = run(noDisplay);
        QVERIFY(ended);
        // Exit code 1 marks the refusal to run without a display.
        QCOMPARE(code, 1);
        QVERIFY2(message.contains("Veltrane cannot open its window") && message.contains("desktop session"),
                 message.constData());
        // Said in the user's language, although no application object exists yet.
        QProcessEnvironment german = noDisplay;
        // The same overriding variables as in the language test are removed, so LANG alone chooses
        // German.
        for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
            german.remove(QString::fromLatin1(variable));
        german.insert(QStringLiteral("LANG"), QStringLiteral("de_DE.UTF-8"));
        const auto [germanEnded, germanCode, germanMessage] = run(german);
        QVERIFY(germanEnded);
        QCOMPARE(germanCode, 1);
        QVERIFY2(QString::fromUtf8(germanMessage)
                     .contains(QStringLiteral("Veltrane kann sein Fenster nicht öffnen: ")),
                 germanMessage.constData());

        // Without a session bus it runs on its own, and quits on request.
        QProcessEnvironment noBus = session.environment();
        // A session bus address that cannot be reached, so every bus call fails.
        noBus.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                     QStringLiteral("unix:path=/nonexistent/bus"));
        Application alone(noBus, {});
        QVERIFY(alone.process().waitForStarted());
        // Still running after 1.5 s means the missing bus did not make it quit; quit() then checks
        // it ends cleanly on request.
        QTest::qWait(1500);
        QCOMPARE(alone.process().state(), QProcess::Running);
        QVERIFY(alone.quit());
    }
};

int main(int argc, char* argv[])
{
    // Child mode for quitRightAfterAChangeKeepsIt: it runs before any test and without QTest, and
    // it builds its own QApplication.
    if (argc == 3 && argv[1] == changeThenQuit)
        return changeSettingThenQuit(argc, argv);
    // A QApplication, not a core one, because the tests create and click widgets in this process.
    QApplication application(argc, argv);
    AppDelegateTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "AppDelegateTest.moc"
