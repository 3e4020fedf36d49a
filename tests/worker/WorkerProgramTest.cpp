/*
 * Tests the worker program in two ways: in process, through WorkerAppDelegate's message and
 * startup check and through WorkerCommandLine::parse, and as the built executable run by
 * BuiltSuite inside a Sandbox. Each process test writes displayNotifications into the sandbox's
 * defaults before the run. Where notifications are checked, a NotificationRecorder is registered
 * before the run so nothing the worker shows is missed. The checks cover the exit status, how many
 * notifications were shown and their text and actions, the distributed notice that names the shown
 * notification, the log line on standard error, and the translated text under a German locale.
 */
#include "NotificationRecorder.h"
#include "Sandbox.h"
#include "platform/DistributedNotificationCenter.h"
#include "worker/WorkerAppDelegate.h"

#include <QElapsedTimer>
#include <QTest>

namespace {
// Path of the built worker executable, taken from the built worker bundle; every test that starts
// a process runs this program.
QString worker()
{
    return BuiltSuite::executable(BuiltSuite::workerBundle());
}

// Expected body when every count is zero; the browser name is appended unchanged, so it equals
// resultMessage(0, 0, 0, 0, 0, browser).
QString emptyPassText(const QString& browser)
{
    return QStringLiteral("0 Cookies (0 Tracking Cookies), 0 Databases, 0 Flash, 0 Silverlight, and Cache "
                          "removed from ") +
           browser;
}
} // namespace

class WorkerProgramTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The five counts fill the message in argument order: 12, 3, 2, 0, 0 gives "12 Cookies (3
    // Tracking Cookies), 2 Databases, 0 Flash, 0 Silverlight".
    void messageTakesTheCountsInOrder()
    {
        QCOMPARE(
            WorkerAppDelegate::resultMessage(12, 3, 2, 0, 0, QStringLiteral("Safari")),
            QStringLiteral("12 Cookies (3 Tracking Cookies), 2 Databases, 0 Flash, 0 Silverlight, and Cache "
                           "removed from Safari"));
        // A browser name is put in as it is, never read as a format.
        QCOMPARE(WorkerAppDelegate::resultMessage(0, 0, 0, 0, 0, QStringLiteral("%@")),
                 emptyPassText(QStringLiteral("%@")));
    }

    // The program path and the -psn_0_1 argument are passed over and Firefox, the first browser
    // name, wins over Safari; "safari" in lower case matches no name, so the answer is "Quit"; a
    // list holding only "Google Chrome" shows that the first element is checked too.
    void picksTheFirstBrowserNameAmongTheArguments()
    {
        QCOMPARE(WorkerAppDelegate({QStringLiteral("/x/VeltraneWorker"), QStringLiteral("-psn_0_1"),
                                    QStringLiteral("Firefox"), QStringLiteral("Safari")})
                     .startupCheck(),
                 QStringLiteral("Firefox"));
        QCOMPARE(
            WorkerAppDelegate({QStringLiteral("/x/VeltraneWorker"), QStringLiteral("safari")}).startupCheck(),
            QStringLiteral("Quit"));
        QCOMPARE(WorkerAppDelegate({QStringLiteral("Google Chrome")}).startupCheck(),
                 QStringLiteral("Google Chrome"));
    }

    void theCommandLineIsReadOnce()
    {
        // Prepends a program path, so each case lists only the arguments that follow it.
        const auto parse = [](const QStringList& arguments) {
            return WorkerCommandLine::parse(QStringList{QStringLiteral("/x/VeltraneWorker")} + arguments);
        };
        // Flags may come before, between or after browser names; with two names the first one is
        // kept.
        const WorkerCommandLine preview = parse({QStringLiteral("--json"), QStringLiteral("Google Chrome"),
                                                 QStringLiteral("--dry-run"), QStringLiteral("Firefox")});
        QCOMPARE(preview.action, WorkerCommandLine::Action::Pass);
        QCOMPARE(preview.browser, Browser::GoogleChrome); // the first name, as always
        QVERIFY(preview.dryRun && preview.json);
        // No arguments means Nothing, --help wins over a browser name, and a misspelt flag or an
        // empty argument refuses the whole line.
        QCOMPARE(parse({}).action, WorkerCommandLine::Action::Nothing);
        QCOMPARE(parse({QStringLiteral("--kept-sites")}).action, WorkerCommandLine::Action::KeptSites);
        QCOMPARE(parse({QStringLiteral("Opera"), QStringLiteral("--help")}).action,
                 WorkerCommandLine::Action::Help);
        QCOMPARE(parse({QStringLiteral("Opera"), QStringLiteral("--hepl")}).action,
                 WorkerCommandLine::Action::Refused);
        QCOMPARE(parse({QStringLiteral("")}).action, WorkerCommandLine::Action::Refused);
    }

    void passEndsWithOneNotification_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("browser");
        QTest::newRow("Safari") << QStringList{QStringLiteral("Safari")} << QStringLiteral("Safari");
        QTest::newRow("first name wins")
            << QStringList{QStringLiteral("Firefox"), QStringLiteral("Safari")} << QStringLiteral("Firefox");
        QTest::newRow("Google Chrome")
            << QStringList{QStringLiteral("Google Chrome")} << QStringLiteral("Google Chrome");
    }

    void passEndsWithOneNotification()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, browser);
        // The defaults are written and the recorder is registered before the worker starts; a
        // notification shown before registration would not be recorded.
        Sandbox sandbox;
        QVERIFY(sandbox.writeDefaults({{QStringLiteral("displayNotifications"), true}}));
        NotificationRecorder recorder;
        QVERIFY(recorder.isRegistered());

        // The worker tells the daemon which notification is its own, so that a click on it opens
        // the history once the worker has ended.
        QList<QVariantMap> told;
        // `told` gathers the userInfo of each veltraneNotificationShown notice; exactly one is
        // expected, and its notificationId must equal the id of the notification the recorder saw.
        QObject observer;
        DistributedNotificationCenter::defaultCenter().addObserver(
            QStringLiteral("veltraneNotificationShown"), &observer,
            [&told](const QVariantMap& userInfo) { told.append(userInfo); });

        // The worker's output is used as the failure message when it does not finish.
        const auto run = BuiltSuite::runProgram(worker(), arguments, sandbox);
        QVERIFY2(run.finished, run.output.constData());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(recorder.received().size(), 1);
        const auto& shown = recorder.received().first();
        QCOMPARE(shown.applicationName, QStringLiteral("Veltrane"));
        QCOMPARE(shown.summary, QStringLiteral("Veltrane"));
        QCOMPARE(shown.body, emptyPassText(browser));
        // Besides the default action, the notification offers "Recent clean-ups".
        QCOMPARE(shown.actions, (QStringList{QStringLiteral("default"), QStringLiteral("Recent clean-ups")}));
        // The notice can arrive after the worker has exited, so this waits up to 5 seconds before
        // counting.
        QVERIFY(QTest::qWaitFor([&told] { return !told.isEmpty(); }, 5000));
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.first().value(QStringLiteral("notificationId")).toUInt(), shown.id);
    }

    void noBrowserNameOrNotificationsOffShowsNothing_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("notificationsOn");
        // An unknown name is refused with status 2; no name at all is no pass, as always.
        QTest::addColumn<int>("exitCode");
        // "safari" is an unknown name and is refused with status 2; an empty list is no pass and
        // ends with 0; notifications off still runs the pass and ends with 0.
        QTest::newRow("wrong case") << QStringList{QStringLiteral("safari")} << true << 2;
        QTest::newRow("no argument") << QStringList{} << true << 0;
        QTest::newRow("notifications off") << QStringList{QStringLiteral("Safari")} << false << 0;
    }

    void noBrowserNameOrNotificationsOffShowsNothing()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, notificationsOn);
        QFETCH(int, exitCode);
        Sandbox sandbox;
        QVERIFY(sandbox.writeDefaults({{QStringLiteral("displayNotifications"), notificationsOn}}));
        NotificationRecorder recorder;
        QVERIFY(recorder.isRegistered());
        // The worker must end within 10 seconds even when it shows nothing; the 100 ms wait that
        // follows gives a late notification time to arrive before asserting that none came.
        QElapsedTimer clock;
        clock.start();
        const auto run = BuiltSuite::runProgram(worker(), arguments, sandbox);
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(clock.elapsed() < 10000, "the worker should end promptly");
        QTest::qWait(100);
        QVERIFY(recorder.received().isEmpty());
    }

    void theNotificationSpeaksTheUsersLanguage()
    {
        Sandbox sandbox;
        QVERIFY(sandbox.writeDefaults({{QStringLiteral("displayNotifications"), true}}));
        NotificationRecorder recorder;
        QVERIFY(recorder.isRegistered());
        // LC_ALL is set only around the run, and the child inherits it; a null value means it was
        // unset, so it is unset again rather than left empty, keeping the environment the same for
        // later tests.
        const QByteArray allCategories = qgetenv("LC_ALL");
        qputenv("LC_ALL", "de_DE.UTF-8");
        const auto run = BuiltSuite::runProgram(worker(), {QStringLiteral("Firefox")}, sandbox);
        if (allCategories.isNull())
            qunsetenv("LC_ALL");
        else
            qputenv("LC_ALL", allCategories);
        QVERIFY2(run.finished, run.output.constData());
        QCOMPARE(recorder.received().size(), 1);
        QCOMPARE(recorder.received().first().body,
                 QStringLiteral("0 Cookies (0 Tracking-Cookies), 0 Datenbanken, 0 Flash, 0 Silverlight und "
                                "Cache aus Firefox entfernt"));
    }

    // Notifications are off, so only the log line is checked; counting the prefix shows that
    // exactly one line was written, and the lower-case "camino" run is refused and logs no pass.
    void passWritesOneLogLine()
    {
        Sandbox sandbox;
        QVERIFY(sandbox.writeDefaults({{QStringLiteral("displayNotifications"), false}}));
        const auto run = BuiltSuite::runProgram(worker(), {QStringLiteral("Camino")}, sandbox);
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 0);
        // The system log's copy on standard error.
        QCOMPARE(run.output.count("Veltrane pass for"), 1);
        QVERIFY2(
            run.output.contains("Veltrane pass for Camino: 0 cookies, 0 tracking cookies, 0 databases, "
                                "0 flash, 0 silverlight removed; 0 items not removed (0 refused, 0 failed)"),
            run.output.constData());
        const auto none = BuiltSuite::runProgram(worker(), {QStringLiteral("camino")}, sandbox);
        QVERIFY(!none.output.contains("Veltrane pass for"));
    }

    // No recorder is registered here; with notifications on, the worker must still finish and exit
    // with 0.
    void passWithoutNotificationServiceStillEnds()
    {
        Sandbox sandbox;
        QVERIFY(sandbox.writeDefaults({{QStringLiteral("displayNotifications"), true}}));
        const auto run = BuiltSuite::runProgram(worker(), {QStringLiteral("Opera")}, sandbox);
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 0);
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(WorkerProgramTest)
#include "WorkerProgramTest.moc"
