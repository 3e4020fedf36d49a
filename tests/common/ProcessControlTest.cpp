/*
 * Tests ProcessControl against real processes started from fake bundles in a sandbox. One case
 * starts a bundle with awkward arguments and checks that the workspace lists it under its exact
 * identifier, name and path, and that stop ends and reaps it. The other runs two bundles that
 * share an identifier, plus an unrelated one, and checks that stop ends only the earliest match.
 */
#include "common/ProcessControl.h"
#include "FakeBundle.h"
#include "Sandbox.h"
#include "platform/Workspace.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <csignal>

namespace {

std::optional<RunningApplication> runningWithIdentifier(const QString& bundleIdentifier)
{
    // Returns the first running application whose identifier matches exactly, case included.
    for (const RunningApplication& application : Workspace::sharedWorkspace().runningApplications()) {
        if (application.bundleIdentifier == bundleIdentifier)
            return application;
    }
    return std::nullopt;
}

} // namespace

class ProcessControlTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsWithArgumentsShowsAsRunningAndStopsPolitely()
    {
        Sandbox sandbox;
        const QString reports = sandbox.rootPath(QStringLiteral("reports"));
        QVERIFY(QDir().mkpath(reports));
        // Each fake application process writes a report, keyed by its process id and holding its
        // arguments, into this folder.
        qputenv("FAKE_APP_REPORT_DIR", reports.toLocal8Bit());
        const QString bundle =
            FakeBundle::make(sandbox.rootPath(QStringLiteral("Applications")), QStringLiteral("Tester.app"),
                             {QStringLiteral("test.workspace.Tester"), QStringLiteral("Tester")});
        QVERIFY(!bundle.isEmpty());
        QVERIFY(!ProcessControl::isRunning(QStringLiteral("test.workspace.Tester")));

        // Quotes, an empty string and a leading dash must all reach the process unchanged, none
        // lost to quoting or taken as an option.
        const QStringList arguments = {QStringLiteral("Google Chrome"), QStringLiteral("quote\"d 'name'"),
                                       QString(), QStringLiteral("-flag")};
        ProcessControl::start(bundle, arguments);
        QTRY_COMPARE(FakeBundle::reports(reports).size(), 1);
        const qint64 processIdentifier = FakeBundle::reports(reports).firstKey();
        // The single report holds exactly the arguments passed.
        QCOMPARE(FakeBundle::reports(reports).first(), arguments);

        QVERIFY(ProcessControl::isRunning(QStringLiteral("test.workspace.Tester")));
        // Identifiers are compared case-sensitively.
        QVERIFY(!ProcessControl::isRunning(QStringLiteral("test.workspace.tester")));
        const auto application = runningWithIdentifier(QStringLiteral("test.workspace.Tester"));
        QVERIFY(application);
        QCOMPARE(application->processIdentifier, processIdentifier);
        QCOMPARE(application->localizedName, QStringLiteral("Tester"));
        QCOMPARE(application->bundlePath, bundle);

        ProcessControl::stop(QStringLiteral("test.workspace.Tester"));
        // Gone from /proc altogether: ended and reaped, no zombie left.
        const QString procEntry = QStringLiteral("/proc/%1").arg(processIdentifier);
        // The /proc entry stays until the parent reaps the process, so its absence within 3 s
        // shows both that it ended and that it was reaped.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(procEntry), 3000);
        QVERIFY(!ProcessControl::isRunning(QStringLiteral("test.workspace.Tester")));
        qunsetenv("FAKE_APP_REPORT_DIR");
    }

    void stopsOnlyTheFirstMatchAndNothingElse()
    {
        Sandbox sandbox;
        const QString applications = sandbox.rootPath(QStringLiteral("Applications"));
        const QString first =
            FakeBundle::make(applications, QStringLiteral("One.app"),
                             {QStringLiteral("test.workspace.Same"), QStringLiteral("One")});
        const QString second =
            FakeBundle::make(applications, QStringLiteral("Two.app"),
                             {QStringLiteral("test.workspace.Same"), QStringLiteral("Two")});
        const QString other =
            FakeBundle::make(applications, QStringLiteral("Other.app"),
                             {QStringLiteral("test.workspace.Other"), QStringLiteral("Other")});
        auto& workspace = Workspace::sharedWorkspace();
        QVERIFY(workspace.launchApplicationAtPath(first, {}));
        // Gives One an earlier start than Two, so which one comes first is well defined.
        QTest::qWait(20); // keeps the start order apart
        QVERIFY(workspace.launchApplicationAtPath(second, {}));
        QVERIFY(workspace.launchApplicationAtPath(other, {}));
        QTRY_COMPARE(FakeBundle::runningApplicationsUnder(sandbox.root()).size(), 3);

        // An identifier with no running match is ignored.
        ProcessControl::stop(QStringLiteral("test.workspace.Nothing"));
        ProcessControl::stop(QStringLiteral("test.workspace.Same"));
        QTRY_COMPARE(FakeBundle::runningApplicationsUnder(sandbox.root()).size(), 2);
        // The extra wait shows that no second process is stopped later.
        QTest::qWait(300);
        const auto remaining = FakeBundle::runningApplicationsUnder(sandbox.root());
        QCOMPARE(remaining.size(), 2);
        // Two and Other remain: only One, the earlier start, was stopped.
        QCOMPARE(remaining.at(0).localizedName, QStringLiteral("Two"));
        QCOMPARE(remaining.at(1).localizedName, QStringLiteral("Other"));
        for (const RunningApplication& application : remaining)
            kill(static_cast<pid_t>(application.processIdentifier), SIGKILL);
        QTRY_VERIFY(FakeBundle::runningApplicationsUnder(sandbox.root()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(ProcessControlTest)
#include "ProcessControlTest.moc"
