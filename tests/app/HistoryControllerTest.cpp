/*
 * Drives the history window of HistoryController using history files and workers set up by the
 * test: the built worker for a real clean, and small shell scripts whose output the test chooses.
 * Each test builds a controller from a worker path and a history file path, calls showWindow(),
 * and then reads the pass list, site list, details label and status label it exposes. Passes are
 * stored as one JSON object per line. A broken line, a missing file, a symbolic link and more
 * records than PassHistory::maxRecords each get their own test. Worker runs are awaited through
 * the workerFinished signal, and the running-browser check is followed with polling waits.
 */
#include "app/HistoryController.h"
#include "FakeBundle.h"
#include "Sandbox.h"
#include "common/PassHistory.h"
#include "platform/Workspace.h"

#include <QDialog>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>

namespace {

QString worker()
{
    // The built worker's executable, used where a real clean is wanted rather than chosen answers.
    return BuiltSuite::executable(BuiltSuite::workerBundle());
}

// One pass record with a fixed duration of 40, one refused item and no failures; only the browser,
// time, cookie count and sites vary between calls.
QJsonObject record(const QString& browser, const QString& time, qint64 cookies, const QJsonArray& sites = {})
{
    return QJsonObject{
        {QStringLiteral("version"), 1},
        {QStringLiteral("time"), time},
        {QStringLiteral("browser"), browser},
        {QStringLiteral("durationMs"), 40},
        {QStringLiteral("counts"), QJsonObject{{QStringLiteral("cookies"), cookies}}},
        {QStringLiteral("refused"), 1},
        {QStringLiteral("failed"), 0},
        {QStringLiteral("sites"), sites},
    };
}

QJsonObject site(const QString& name, qint64 cookies, qint64 cacheBytes)
{
    // Every site has one tracking cookie and two storage items; only its name, cookies and cache
    // bytes vary.
    return QJsonObject{{QStringLiteral("site"), name},
                       {QStringLiteral("cookies"), cookies},
                       {QStringLiteral("trackingCookies"), 1},
                       {QStringLiteral("storage"), 2},
                       {QStringLiteral("cacheBytes"), cacheBytes}};
}

QByteArray line(const QJsonObject& object)
{
    // Compact JSON has no trailing newline, so one is appended to make a single JSONL line.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

bool write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Fails both when the file cannot be opened and when fewer bytes are written than were given.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A stand-in for a worker (a shell script): the real one of this version answers a read-only pass
// by cleaning, so what the window makes of the answers of other workers is shown with this one.
QString standInWorker(const QTemporaryDir& dir, const QByteArray& body)
{
    const QString path = dir.filePath(QStringLiteral("worker.sh"));
    // The script gets a shebang line and owner-only read, write and execute; either failure
    // returns an empty path, which each caller checks with isEmpty before running it.
    if (!write(path, "#!/bin/sh\n" + body + '\n') ||
        !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return {};
    return path;
}

QStringList column(const QTreeWidget* tree, int index)
{
    QStringList texts;
    // Reads top-level rows in display order, so comparing the result checks the order as well as
    // the texts.
    for (int row = 0; row < tree->topLevelItemCount(); ++row)
        texts.append(tree->topLevelItem(row)->text(index));
    return texts;
}

} // namespace

class HistoryControllerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listsThePassesNewestFirstWithTheirSites()
    {
        const QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("history.jsonl"));
        QJsonObject chromium = record(
            QStringLiteral("Chromium"), QStringLiteral("2026-12-12T10:00:00Z"), 12,
            {site(QStringLiteral("tracker.example"), 9, 2048), site(QStringLiteral("news.example"), 3, 0)});
        // The caches of the pass: those of no site count in the total only.
        chromium.insert(QStringLiteral("cacheBytes"), 5000);
        QByteArray bytes = line(chromium);
        // An unterminated object on its own line: the listing still shows exactly three passes, so
        // this line is skipped and the lines after it are kept.
        bytes += "{\"torn\": \n";
        bytes += line(record(QStringLiteral("Firefox"), QStringLiteral("2026-12-13T09:30:00Z"), 4));
        bytes += line(record(QStringLiteral("Opera"), QStringLiteral("2026-12-11T08:00:00Z"), 1));
        QVERIFY(write(path, bytes));

        HistoryController controller(worker(), path);
        controller.showWindow();
        QVERIFY(QTest::qWaitForWindowExposed(controller.window()));
        QCOMPARE(controller.window()->windowTitle(), QStringLiteral("Recent clean-ups"));
        // In the order of the file, newest last: the listing turns it round.
        QCOMPARE(
            column(controller.passList(), 1),
            (QStringList{QStringLiteral("Opera"), QStringLiteral("Firefox"), QStringLiteral("Chromium")}));
        // The third row is the first record written; its counts text equals that of a bare record
        // with 12 cookies, so the extra cacheBytes and the sites do not enter that column.
        QCOMPARE(controller.passList()->topLevelItem(2)->text(2),
                 PassHistory::countsText(record(QString(), QString(), 12)));
        // The fourth column begins with the refused count, which record() always sets to 1.
        QVERIFY(controller.passList()->topLevelItem(0)->text(3).startsWith(QStringLiteral("1 not removed")));
        // The newest pass is selected; it recorded no site.
        QCOMPARE(controller.passList()->currentItem(), controller.passList()->topLevelItem(0));
        // The last record written carries no sites and no cacheBytes, so the site list is empty
        // and the details have no caches line.
        QCOMPARE(controller.siteList()->topLevelItemCount(), 0);
        QVERIFY(controller.detailsLabel()->text().contains(QStringLiteral("No site was recorded")));
        QVERIFY(!controller.detailsLabel()->text().contains(QStringLiteral("Caches")));

        // From the keyboard: the list takes the focus, and the arrow keys choose a pass.
        controller.passList()->setFocus();
        // End selects the bottom row, which is the first record written.
        QTest::keyClick(controller.passList(), Qt::Key_End);
        QCOMPARE(controller.passList()->currentItem()->text(1), QStringLiteral("Chromium"));
        // Sites appear in name order rather than record order, which puts news.example before
        // tracker.example.
        QCOMPARE(column(controller.siteList(), 0),
                 (QStringList{QStringLiteral("news.example"), QStringLiteral("tracker.example")}));
        QCOMPARE(controller.siteList()->topLevelItem(1)->text(1), QStringLiteral("9"));
        // Cache sizes go through the locale's data-size formatting, the same call the expected
        // text uses.
        QCOMPARE(controller.siteList()->topLevelItem(1)->text(5), QLocale().formattedDataSize(2048));
        // Sorted by cookies, the numbers sort as numbers.
        controller.siteList()->sortByColumn(1, Qt::DescendingOrder);
        QCOMPARE(controller.siteList()->topLevelItem(0)->text(0), QStringLiteral("tracker.example"));
        QVERIFY(controller.detailsLabel()->text().startsWith(QStringLiteral("Chromium")));
        // The total, 5000, comes from the pass's own cacheBytes field, while the by-site figure is
        // the sum over its sites, 2048 + 0 = 2048; the failure message prints the whole label.
        QVERIFY2(controller.detailsLabel()->text().endsWith(
                     QStringLiteral("\nCaches: %1 in all, %2 of them by site")
                         .arg(QLocale().formattedDataSize(5000), QLocale().formattedDataSize(2048))),
                 qPrintable(controller.detailsLabel()->text()));
    }

    void aMissingOrUnreadableHistoryIsSaid()
    {
        const QTemporaryDir dir;
        // A path inside a new empty directory that is never created.
        HistoryController missing(worker(), dir.filePath(QStringLiteral("none.jsonl")));
        missing.showWindow();
        QCOMPARE(missing.passList()->topLevelItemCount(), 0);
        QCOMPARE(missing.statusLabel()->text(), QStringLiteral("No clean-up has been recorded yet."));

        const QString link = dir.filePath(QStringLiteral("link.jsonl"));
        QVERIFY(write(dir.filePath(QStringLiteral("elsewhere")),
                      line(record(QStringLiteral("Opera"), QStringLiteral("2026-12-11T08:00:00Z"), 1))));
        // The record's file is valid, but the controller is pointed at a symbolic link to it and
        // lists nothing, reporting that the history could not be read.
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("elsewhere")), link));
        HistoryController linked(worker(), link);
        linked.showWindow();
        QCOMPARE(linked.passList()->topLevelItemCount(), 0);
        QVERIFY(linked.statusLabel()->text().contains(QStringLiteral("could not be read")));
    }

    void fiveHundredPassesAreListed()
    {
        const QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("history.jsonl"));
        QByteArray bytes;
        QJsonArray sites;
        for (int each = 0; each < 20; ++each)
            sites.append(site(QStringLiteral("site%1.example").arg(each), each, each * 100));
        // Writes maxRecords + 20 records, and each record's cookie count is its index in the file.
        for (int pass = 0; pass < PassHistory::maxRecords + 20; ++pass)
            bytes +=
                line(record(QStringLiteral("Chromium"), QStringLiteral("2026-12-13T09:30:00Z"), pass, sites));
        QVERIFY(write(path, bytes));
        HistoryController controller(worker(), path);
        controller.showWindow();
        QCOMPARE(controller.passList()->topLevelItemCount(), PassHistory::maxRecords);
        // The top row carries cookie count maxRecords + 19, the last line written, so the listing
        // keeps the newest maxRecords lines and drops the first 20.
        QCOMPARE(controller.passList()->topLevelItem(0)->text(2),
                 PassHistory::countsText(record(QString(), QString(), PassHistory::maxRecords + 19)));
        // The newest pass is selected on showing, and its 20 sites fill the site list.
        QCOMPARE(controller.siteList()->topLevelItemCount(), 20);
    }

    void cleanNowRunsAPassAndListsIt()
    {
        Sandbox sandbox;
        QVERIFY(sandbox.writeDefaults({{QStringLiteral("displayNotifications"), false}}));
        // The controller lists the file the worker records to, which starts empty here.
        HistoryController controller(worker(), PassHistory::filePath());
        controller.showWindow();
        QCOMPARE(controller.passList()->topLevelItemCount(), 0);
        QSignalSpy finished(&controller, &HistoryController::workerFinished);
        controller.cleanNow(Browser::Chromium);
        // The real worker gets up to a minute to finish its pass.
        QVERIFY(finished.wait(60000));
        QCOMPARE(controller.statusLabel()->text(), QStringLiteral("Chromium was cleaned."));
        // After the worker finishes, the list is read again and holds the one new pass.
        QCOMPARE(column(controller.passList(), 1), QStringList{QStringLiteral("Chromium")});
    }

    void onlyInstalledBrowsersAreOfferedAndARunningOneIsNotCleaned()
    {
        Sandbox sandbox;
        const QString chromium = sandbox.rootPath(QStringLiteral("usr/lib/chromium/chromium"));
        // Installs a program at the browser's usual path under the sandbox root, so only that
        // browser is found.
        QVERIFY(FakeBundle::installProgram(chromium));
        HistoryController controller(worker(), PassHistory::filePath());
        QCOMPARE(controller.browsers(), QList<Browser>{Browser::Chromium});
        // A browser that was not found has no clean button, so cleanButton returns null.
        QVERIFY(!controller.cleanButton(Browser::Firefox));
        QPushButton* clean = controller.cleanButton(Browser::Chromium);
        QCOMPARE(clean->accessibleName(), QStringLiteral("Clean Chromium now"));
        QCOMPARE(controller.previewButton(Browser::Chromium)->accessibleName(),
                 QStringLiteral("What would go now from Chromium"));

        QProcess browser;
        browser.start(chromium, {});
        QVERIFY(browser.waitForStarted());
        controller.showWindow();
        // Once the window is shown, it notices the running program within ten seconds: the clean
        // button is disabled and its text names the browser, while the preview button stays
        // enabled.
        QTRY_VERIFY_WITH_TIMEOUT(!clean->isEnabled(), 10000);
        QCOMPARE(clean->text(), QStringLiteral("Chromium is running"));
        QVERIFY(controller.previewButton(Browser::Chromium)->isEnabled());
        browser.kill();
        QVERIFY(browser.waitForFinished());
        // Another Chromium of this user (a real one) would keep it off, rightly.
        const auto chromiumRuns = [] {
            const QList<RunningApplication> running = Workspace::sharedWorkspace().runningApplications();
            return std::any_of(running.cbegin(), running.cend(), [](const RunningApplication& application) {
                return application.bundleIdentifier == QLatin1String("org.chromium.Chromium");
            });
        };
        if (!chromiumRuns()) {
            // After the program is killed, the button comes back with its usual text.
            QTRY_VERIFY_WITH_TIMEOUT(clean->isEnabled(), 10000);
            QCOMPARE(clean->text(), QStringLiteral("Clean now"));
        }
        // Closed, the window no longer asks.
        QVERIFY(controller.window()->close());
        browser.start(chromium, {});
        QVERIFY(browser.waitForStarted());
        // While the window is closed, a running browser leaves the button text unchanged for 2.5
        // seconds, so the running check stops along with the window.
        const QString shown = clean->text();
        QTest::qWait(2500);
        QCOMPARE(clean->text(), shown);
        browser.kill();
        QVERIFY(browser.waitForFinished());
    }

    void aPreviewShowsWhatWouldGo()
    {
        const QTemporaryDir dir;
        const QJsonObject answer = record(QStringLiteral("Chromium"), QStringLiteral("2026-12-13T09:30:00Z"),
                                          5, {site(QStringLiteral("ads.example"), 5, 0)});
        const QString program =
            standInWorker(dir, "[ \"$1 $2 $3\" = \"--dry-run --json Chromium\" ] || exit 9\necho '" +
                                   line(answer).trimmed() + "'");
        QVERIFY(!program.isEmpty());
        HistoryController controller(program, dir.filePath(QStringLiteral("none.jsonl")));
        controller.showWindow();
        QSignalSpy finished(&controller, &HistoryController::workerFinished);
        controller.preview(Browser::Chromium);
        QVERIFY(finished.wait(20000));
        // On failure the status label is printed, since that is where an error would be reported.
        QVERIFY2(
            controller.detailsLabel()->text().startsWith(QStringLiteral("What would go now from Chromium")),
            qPrintable(controller.statusLabel()->text()));
        QCOMPARE(column(controller.siteList(), 0), QStringList{QStringLiteral("ads.example")});
        // A preview is not recorded, so the pass list stays empty.
        QCOMPARE(controller.passList()->topLevelItemCount(), 0);
    }

    void aWorkerThatRefusesThePreviewIsSaid()
    {
        const QTemporaryDir dir;
        // The script writes a refusal to stderr and exits with status 2.
        const QString program = standInWorker(dir, "echo 'unknown option: --dry-run' >&2\nexit 2");
        QVERIFY(!program.isEmpty());
        HistoryController controller(program, dir.filePath(QStringLiteral("none.jsonl")));
        controller.showWindow();
        QSignalSpy finished(&controller, &HistoryController::workerFinished);
        controller.preview(Browser::Firefox);
        QVERIFY(finished.wait(20000));
        // The status joins the browser name with the worker's stderr text.
        QCOMPARE(controller.statusLabel()->text(),
                 QStringLiteral(
                     "The worker refused to look at Firefox without cleaning it: unknown option: --dry-run"));
        QCOMPARE(controller.siteList()->topLevelItemCount(), 0);

        // A worker that cannot be started at all.
        HistoryController absent(dir.filePath(QStringLiteral("no-such-worker")),
                                 dir.filePath(QStringLiteral("none.jsonl")));
        QSignalSpy ended(&absent, &HistoryController::workerFinished);
        absent.preview(Browser::Firefox);
        QVERIFY(ended.wait(20000));
        QCOMPARE(absent.statusLabel()->text(),
                 QStringLiteral("What would go from Firefox could not be found out."));
    }
};

QTEST_MAIN(HistoryControllerTest)
#include "HistoryControllerTest.moc"
