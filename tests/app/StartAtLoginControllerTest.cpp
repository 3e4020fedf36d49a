/*
 * Checks how the start-at-login controller registers a helper bundle through freedesktop autostart
 * entries in a sandbox. AutostartFolders points the XDG variables at one user folder and two
 * system folders for its lifetime, and helperBundle makes a fake bundle. Each slot sets the bundle
 * before calling setStartAtLogin and reading enabled() or startAtLogin(). The slots cover the
 * written entry and its Exec quoting, a moved bundle, refusals at folders, links and unwritable
 * places, how system and user entries combine when read back, the Hidden=true override, and the
 * constructor's log lines, captured from standard error by standardErrorOf.
 */
#include "app/StartAtLoginController.h"
#include "DesktopEntry.h"
#include "FakeBundle.h"
#include "Sandbox.h"
#include "platform/LoginItems.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Identifier of the fake helper; the user's entry file is named after it, with ".desktop"
// appended.
const QString helperId = QStringLiteral("com.orvando.VeltraneHelper");

// The autostart folders of one sandbox: the user's and two system folders.
class AutostartFolders
{
public:
    // Declared before any controller in the same scope, so the XDG variables are set before the
    // controller looks at the folders, and unset only after it is destroyed.
    explicit AutostartFolders(const Sandbox& sandbox)
        : user(sandbox.homePath(QStringLiteral("config/autostart"))),
          system({sandbox.rootPath(QStringLiteral("etc/xdg/autostart")),
                  sandbox.rootPath(QStringLiteral("usr/share/xdg/autostart"))})
    {
        qputenv("XDG_CONFIG_HOME", sandbox.homePath(QStringLiteral("config")).toLocal8Bit());
        // etc/xdg is listed before usr/share/xdg, and theStateIsReadBackAsTheDesktopSeesIt relies
        // on this order when the first folder hides the second.
        qputenv("XDG_CONFIG_DIRS", (sandbox.rootPath(QStringLiteral("etc/xdg")) + QLatin1Char(':') +
                                    sandbox.rootPath(QStringLiteral("usr/share/xdg")))
                                       .toLocal8Bit());
    }
    // Unsets rather than restores, so any values the process started with are gone after the first
    // slot.
    ~AutostartFolders()
    {
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_CONFIG_DIRS");
    }
    // The user's entry, for example <home>/config/autostart/<helperId>.desktop.
    [[nodiscard]] QString entry() const
    {
        return user + QLatin1Char('/') + helperId + QStringLiteral(".desktop");
    }

    // Makes the folder first, and overwrites an existing file, which the read-back slot uses to
    // change an entry in place. It is true only if the file opened and every byte was written.
    static bool write(const QString& folder, const QString& name, const QByteArray& text)
    {
        QDir().mkpath(folder);
        QFile file(folder + QLatin1Char('/') + name);
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    }

    const QString user;
    const QStringList system;
};

// The first slot treats an empty result as a bundle that could not be made.
QString helperBundle(const QString& folder)
{
    return FakeBundle::make(folder, QStringLiteral("VeltraneHelper.app"),
                            {helperId, QStringLiteral("VeltraneHelper")});
}

// What the process wrote to standard error while `action` ran.
template <typename Action> QByteArray standardErrorOf(Action action)
{
    // If the temporary file cannot be opened, the action is not run and nothing is returned.
    QTemporaryFile capture;
    if (!capture.open())
        return {};
    // Keeps a duplicate of the real stderr so it can be put back, then puts the capture file's
    // descriptor in its place, so writes made during the action land in the file.
    const int saved = dup(STDERR_FILENO);
    dup2(capture.handle(), STDERR_FILENO);
    action();
    // Restores stderr before reading; the saved duplicate is then closed so no descriptor leaks.
    dup2(saved, STDERR_FILENO);
    close(saved);
    // The redirected writes shared the file's offset and left it at the end, so it is rewound
    // before reading.
    capture.seek(0);
    return capture.readAll();
}

} // namespace

class StartAtLoginControllerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void registersAnEntryWhoseExecStartsTheHelper()
    {
        Sandbox sandbox;
        AutostartFolders folders(sandbox);
        // Every character the Exec quoting rules treat specially, in the bundle's path.
        const QString awkward = sandbox.rootPath(QStringLiteral("My \"Apps\" $HOME `x` 100% back\\slash"));
        const QString bundle = helperBundle(awkward);
        QVERIFY(!bundle.isEmpty());

        StartAtLoginController controller;
        controller.setBundle(bundle);
        QCOMPARE(controller.identifier(), helperId);
        QSignalSpy enabledSpy(&controller, &StartAtLoginController::enabledChanged);
        QSignalSpy startSpy(&controller, &StartAtLoginController::startAtLoginChanged);
        QList<QString> order;
        connect(&controller, &StartAtLoginController::enabledChanged, this,
                [&] { order.append(QStringLiteral("enabled")); });
        connect(&controller, &StartAtLoginController::startAtLoginChanged, this,
                [&] { order.append(QStringLiteral("start")); });

        // Turning on emits enabledChanged before startAtLoginChanged, as `order` records.
        controller.setStartAtLogin(true);
        QVERIFY(controller.enabled());
        QCOMPARE(order, (QList<QString>{QStringLiteral("enabled"), QStringLiteral("start")}));
        const auto keys = DesktopEntry::read(folders.entry());
        QCOMPARE(keys.value(QStringLiteral("Type")), QStringLiteral("Application"));
        QCOMPARE(keys.value(QStringLiteral("X-GNOME-Autostart-enabled")), QStringLiteral("true"));
        QCOMPARE(keys.value(QStringLiteral("NoDisplay")), QStringLiteral("true"));
        QVERIFY(!keys.value(QStringLiteral("Name")).isEmpty());
        // execArguments splits Exec by the desktop-entry quoting. Getting one argument equal to
        // the program path shows that the awkward characters survived.
        const QStringList exec = DesktopEntry::execArguments(keys.value(QStringLiteral("Exec")));
        QCOMPARE(exec, QStringList{bundle + QStringLiteral("/Contents/MacOS/FakeApp")});
        // The validator runs only where it is installed; exit code 0 means it accepted the entry.
        if (const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
            !validator.isEmpty())
            QCOMPARE(QProcess::execute(validator, {folders.entry()}), 0);

        // The entry starts the helper, with no arguments.
        const QString reports = sandbox.rootPath(QStringLiteral("reports"));
        QDir().mkpath(reports);
        QProcess started;
        // The fake program is pointed at a report folder. The slot waits up to 5 seconds for
        // exactly one report and expects it to hold no arguments.
        QProcessEnvironment environment = sandbox.environment();
        environment.insert(QStringLiteral("FAKE_APP_REPORT_DIR"), reports);
        started.setProcessEnvironment(environment);
        started.start(exec.first(), exec.mid(1));
        QVERIFY(QTest::qWaitFor([&] { return FakeBundle::reports(reports).size() == 1; }, 5000));
        QCOMPARE(FakeBundle::reports(reports).first(), QStringList());
        started.kill();
        started.waitForFinished();

        // The state is read back from the folders; unchanged, nothing more is announced.
        const auto announced = enabledSpy.count();
        QVERIFY(controller.startAtLogin());
        QCOMPARE(enabledSpy.count(), announced);

        // Announced on every call, changed or not; unregistering removes the file only.
        controller.setEnabled(false);
        QVERIFY(!controller.enabled());
        QVERIFY(!QFileInfo::exists(folders.entry()));
        controller.setEnabled(false);
        // Worked count: 3 on each spy, because setStartAtLogin(true) emitted once and each of the
        // two setEnabled(false) calls emitted again, even the second, which changed nothing.
        QCOMPARE(startSpy.count(), 3);
        QCOMPARE(enabledSpy.count(), 3);
        // Unregistering leaves the bundle itself in place.
        QVERIFY(QFileInfo::exists(bundle));
    }

    // After the bundle folder is renamed, registering again must rewrite Exec to the new path
    // rather than keep the old one.
    void aMovedBundleIsRegisteredAtItsNewPlace()
    {
        Sandbox sandbox;
        AutostartFolders folders(sandbox);
        StartAtLoginController controller;
        controller.setBundle(helperBundle(sandbox.rootPath(QStringLiteral("old"))));
        controller.setStartAtLogin(true);
        QVERIFY(
            QDir().rename(sandbox.rootPath(QStringLiteral("old")), sandbox.rootPath(QStringLiteral("new"))));
        controller.setBundle(sandbox.rootPath(QStringLiteral("new/VeltraneHelper.app")));
        controller.setStartAtLogin(true);
        QCOMPARE(
            DesktopEntry::execArguments(DesktopEntry::read(folders.entry()).value(QStringLiteral("Exec"))),
            QStringList{sandbox.rootPath(QStringLiteral("new/VeltraneHelper.app/Contents/MacOS/FakeApp"))});
    }

    void failuresAreReportedAndTouchNothingElse()
    {
        Sandbox sandbox;
        AutostartFolders folders(sandbox);
        const QString bundle = helperBundle(sandbox.rootPath(QStringLiteral("apps")));
        StartAtLoginController controller;
        controller.setBundle(bundle);

        // A folder in the entry's place stays, with what it holds.
        QVERIFY(QDir().mkpath(folders.entry()));
        QVERIFY(AutostartFolders::write(folders.entry(), QStringLiteral("keep"), "mine"));
        controller.setStartAtLogin(true);
        QVERIFY(!controller.enabled());
        controller.setStartAtLogin(false);
        QVERIFY(QFileInfo::exists(folders.entry() + QStringLiteral("/keep")));
        QVERIFY(QDir(folders.entry()).removeRecursively());

        // A link in its place is neither followed nor removed.
        const QString target = sandbox.rootPath(QStringLiteral("target.desktop"));
        QVERIFY(AutostartFolders::write(sandbox.root(), QStringLiteral("target.desktop"),
                                        "[Desktop Entry]\nName=x\n"));
        // The entry path is a link to a file outside. The target keeps its 23 bytes ("[Desktop
        // Entry]" is 15, a newline, "Name=x" is 6, a newline), which shows nothing was written
        // through the link.
        QVERIFY(QFile::link(target, folders.entry()));
        controller.setStartAtLogin(true);
        QVERIFY(!controller.enabled());
        controller.setStartAtLogin(false);
        QVERIFY(QFileInfo(folders.entry()).isSymLink());
        QCOMPARE(QFile(target).size(), qint64(23));
        QVERIFY(QFile::remove(folders.entry()));

        // The autostart folder itself a link elsewhere: nothing is written through it.
        QVERIFY(QDir(folders.user).removeRecursively());
        const QString elsewhere = sandbox.rootPath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(elsewhere));
        // The user's autostart folder is replaced by a link to another directory, which must stay
        // empty.
        QVERIFY(QFile::link(elsewhere, folders.user));
        controller.setStartAtLogin(true);
        QVERIFY(!controller.enabled());
        QVERIFY(QDir(elsewhere).isEmpty());
        QVERIFY(QFile::remove(folders.user));

        // A bundle without a program, or an unbound controller: nothing is written, nothing announced.
        StartAtLoginController unbound;
        QSignalSpy unboundSpy(&unbound, &StartAtLoginController::enabledChanged);
        unbound.setStartAtLogin(true);
        QCOMPARE(unboundSpy.count(), 0);
        QVERIFY(!unbound.startAtLogin());
        StartAtLoginController noProgram;
        // A bundle whose Info.plist gives identifier x.y but has no program, so no x.y.desktop may
        // appear.
        QVERIFY(QDir().mkpath(sandbox.rootPath(QStringLiteral("empty.app/Contents"))));
        QVERIFY(AutostartFolders::write(
            sandbox.rootPath(QStringLiteral("empty.app/Contents")), QStringLiteral("Info.plist"),
            "<plist><dict><key>CFBundleIdentifier</key><string>x.y</string></dict></plist>"));
        noProgram.setBundle(sandbox.rootPath(QStringLiteral("empty.app")));
        noProgram.setStartAtLogin(true);
        QVERIFY(!noProgram.enabled());
        QVERIFY(!QFileInfo::exists(folders.user + QStringLiteral("/x.y.desktop")));

        // A folder that cannot be written to (root writes anyway, so only checked for other users).
        if (geteuid() != 0) {
            QVERIFY(QDir().mkpath(folders.user));
            QVERIFY(QFile::setPermissions(folders.user, QFile::ReadOwner | QFile::ExeOwner));
            controller.setStartAtLogin(true);
            QVERIFY(!controller.enabled());
            QVERIFY(QDir(folders.user).isEmpty());
            QVERIFY(
                QFile::setPermissions(folders.user, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            QVERIFY(QDir(folders.user).removeRecursively());
        }

        // A missing folder is made.
        controller.setStartAtLogin(true);
        QVERIFY(controller.enabled());
        QVERIFY(QFileInfo(folders.entry()).isFile());
    }

    void theStateIsReadBackAsTheDesktopSeesIt()
    {
        Sandbox sandbox;
        AutostartFolders folders(sandbox);
        StartAtLoginController controller;
        controller.setBundle(helperBundle(sandbox.rootPath(QStringLiteral("apps"))));
        const QString name = helperId + QStringLiteral(".desktop");
        const QByteArray enabledEntry = "[Desktop Entry]\nType=Application\nExec=true\n";

        // A system entry counts; the first system folder hides the second.
        QVERIFY(AutostartFolders::write(folders.system[1], name, enabledEntry));
        QVERIFY(controller.startAtLogin());
        // Hidden=true in the first folder, which comes earlier in XDG_CONFIG_DIRS, masks the
        // second folder's entry.
        QVERIFY(AutostartFolders::write(folders.system[0], name, enabledEntry + "Hidden=true\n"));
        QVERIFY(!controller.startAtLogin());
        // The user's entry overrides both, and can be switched off the GNOME way.
        QVERIFY(AutostartFolders::write(folders.user, name, enabledEntry));
        QVERIFY(controller.startAtLogin());
        QVERIFY(
            AutostartFolders::write(folders.user, name, enabledEntry + "X-GNOME-Autostart-enabled=false\n"));
        QVERIFY(!controller.startAtLogin());
        // Keys of another group do not count; a file that is not an entry is not enabled.
        QVERIFY(
            AutostartFolders::write(folders.user, name, enabledEntry + "[Desktop Action x]\nHidden=true\n"));
        QVERIFY(controller.startAtLogin());
        // No [Desktop Entry] group at all, so the state is off even with Hidden=false.
        QVERIFY(AutostartFolders::write(folders.user, name, "Hidden=false\n"));
        QVERIFY(!controller.startAtLogin());

        // A FIFO among the entries is never waited on.
        QCOMPARE(
            mkfifo(QFile::encodeName(folders.user + QStringLiteral("/a.fifo.desktop")).constData(), 0644), 0);
        const QList<LoginItems::Job> jobs = LoginItems::jobs();
        QCOMPARE(jobs.first().label, QStringLiteral("a.fifo"));
        QVERIFY(!jobs.first().onDemand);
    }

    // An entry of the same name in a system folder is switched off for this user with "Hidden=true", as
    // the freedesktop autostart rules have it, and switched on again by the user's own entry.
    void aSystemEntryIsHiddenForTheUser()
    {
        Sandbox sandbox;
        AutostartFolders folders(sandbox);
        StartAtLoginController controller;
        controller.setBundle(helperBundle(sandbox.rootPath(QStringLiteral("apps"))));
        const QString name = helperId + QStringLiteral(".desktop");
        // The entry exists only in the second system folder.
        QVERIFY(AutostartFolders::write(folders.system[1], name,
                                        "[Desktop Entry]\nType=Application\nExec=true\n"));
        QVERIFY(controller.startAtLogin());

        // With a system entry present, switching off writes a user entry with Hidden=true and
        // leaves the system file alone.
        controller.setStartAtLogin(false);
        QVERIFY(!controller.enabled());
        QVERIFY(!controller.startAtLogin());
        QCOMPARE(DesktopEntry::read(folders.entry()).value(QStringLiteral("Hidden")), QStringLiteral("true"));
        QVERIFY(QFile::exists(folders.system[1] + QLatin1Char('/') + name));

        // Switching on again rewrites the user's entry without Hidden.
        controller.setStartAtLogin(true);
        QVERIFY(controller.startAtLogin());
        QVERIFY(!DesktopEntry::read(folders.entry()).contains(QStringLiteral("Hidden")));
        // Without a system entry, switching off removes the user's entry as before.
        QVERIFY(QFile::remove(folders.system[1] + QLatin1Char('/') + name));
        // With no system entry left, switching off deletes the user's file instead of hiding it.
        controller.setStartAtLogin(false);
        QVERIFY(!QFile::exists(folders.entry()));
    }

    void theBundleInitialiserLogsTheState()
    {
        Sandbox sandbox;
        AutostartFolders folders(sandbox);
        const QString bundle = helperBundle(sandbox.rootPath(QStringLiteral("apps")));
        // The controller is built and destroyed inside the capture, so its constructor's log line
        // is caught.
        const QByteArray notRegistered = standardErrorOf([&] { StartAtLoginController controller(bundle); });
        QVERIFY2(notRegistered.contains(
                     "Launcher 'com.orvando.VeltraneHelper' is not configured to start at login"),
                 notRegistered.constData());
        // Registers directly through LoginItems, not through a controller, so the second
        // controller only reads the state back.
        QVERIFY(LoginItems::setEnabled(helperId, bundle, true));
        bool enabled = false;
        const QByteArray registered =
            standardErrorOf([&] { enabled = StartAtLoginController(bundle).enabled(); });
        QVERIFY(enabled);
        QVERIFY2(registered.contains("Launcher 'com.orvando.VeltraneHelper' is configured to start at login"),
                 registered.constData());
    }
};

// No windows are used, so the slots run under a core application without a GUI.
QTEST_GUILESS_MAIN(StartAtLoginControllerTest)
#include "StartAtLoginControllerTest.moc"
