#include "worker/PassReport.h"
#include "Sandbox.h"
#include "worker/PassContext.h"
#include "worker/SecureRemoval.h"
#include "worker/WorkerAppDelegate.h"

#include <QDir>
#include <QFile>
#include <QTest>

class PassReportTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void countsAddUpOverTheSteps()
    {
        PassReport report{Browser::Chromium,
                          {{{{PassCounts::cookies, 4}, {PassCounts::trackingCookies, 1}}, 0, 0},
                           {{{PassCounts::databases, 2}}, 1, 0},
                           {{{PassCounts::cookies, 3}}, 2, 5}}};
        QCOMPARE(report.count(PassCounts::cookies), 7);
        QCOMPARE(report.count(PassCounts::flash), 0);
        QCOMPARE(report.refused(), 3);
        QCOMPARE(report.failed(), 5);
        QCOMPARE(report.notificationText(),
                 WorkerAppDelegate::resultMessage(7, 1, 2, 0, 0, QStringLiteral("Chromium")));
        QCOMPARE(
            report.logLine(),
            QStringLiteral("Veltrane pass for Chromium: 7 cookies, 1 tracking cookies, 2 databases, 0 flash, "
                           "0 silverlight removed; 8 items not removed (3 refused, 5 failed)"));
    }

    void everyCopyOfARuleTalliesWhatStayed()
    {
        Sandbox sandbox;
        QVERIFY(sandbox.writeFile(QStringLiteral("real/item"), "x"));
        QVERIFY(
            QFile::link(sandbox.homePath(QStringLiteral("real")), sandbox.homePath(QStringLiteral("link"))));
        const SecureRemoval removal(false);
        const SecureRemoval copy = removal;
        QCOMPARE(copy.remove(sandbox.homePath(QStringLiteral("link/item"))), FileResult::Refused);
        QCOMPARE(removal.remove(sandbox.homePath(QStringLiteral("missing"))), FileResult::NothingThere);
        QCOMPARE(removal.tally().refused, 1);
        QCOMPARE(removal.tally().failed, 0);
        QVERIFY(QFile::exists(sandbox.homePath(QStringLiteral("real/item"))));
        // A rule of its own starts from nothing.
        QCOMPARE(SecureRemoval(false).tally().refused, 0);
    }

    void aPassReportsWhatEachStepLeft()
    {
        Sandbox sandbox;
        // Safari's cache folder is a link: its cache database is left, and the cache step says so.
        QVERIFY(sandbox.writeFile(QStringLiteral("elsewhere/Cache.db"), "x"));
        QVERIFY(QDir().mkpath(sandbox.homePath(QStringLiteral("Library/Caches"))));
        QVERIFY(QFile::link(sandbox.homePath(QStringLiteral("elsewhere")),
                            sandbox.homePath(QStringLiteral("Library/Caches/com.apple.Safari"))));
        const PassReport report =
            WorkerAppDelegate::runSteps(PassContext::forBrowser(Browser::Safari, SecureRemoval(false)));
        QCOMPARE(report.steps.size(), 5);
        QCOMPARE(report.steps.last().refused, 2); // Cache.db and fsCachedData behind the link
        QCOMPARE(report.refused(), 2);
        QCOMPARE(report.failed(), 0);
        QVERIFY(QFile::exists(sandbox.homePath(QStringLiteral("elsewhere/Cache.db"))));
    }
};

QTEST_GUILESS_MAIN(PassReportTest)
#include "PassReportTest.moc"
