/*
 * Tests how the counts of a pass's steps add up into a PassReport, and how that report is shown as
 * a notification, a log line and a JSON record. The tests also cover how SecureRemoval tallies
 * what it refused to remove. Each step entry is a count map plus a refused number and a failed
 * number, and each total is a plain sum over the steps. The removal tests use a Sandbox home with
 * a symbolic link into a real folder: a path reached through the link is refused and its target is
 * left alone. A preview answers as a real removal would without deleting anything. The last test
 * runs the real Safari steps through WorkerAppDelegate::runSteps and checks what the cache step
 * left.
 */
#include "worker/PassReport.h"
#include "Sandbox.h"
#include "worker/PassContext.h"
#include "worker/SecureRemoval.h"
#include "worker/WorkerAppDelegate.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <QTimeZone>

class PassReportTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void countsAddUpOverTheSteps()
    {
        // Each step is {counts, refused, failed}. Cookies add up as 4 + 3 = 7, refused as 0 + 1 +
        // 2 = 3, and failed comes only from the last step's 5.
        PassReport report{Browser::Chromium,
                          {{{{PassCounts::cookies, 4}, {PassCounts::trackingCookies, 1}}, 0, 0},
                           {{{PassCounts::databases, 2}}, 1, 0},
                           {{{PassCounts::cookies, 3}}, 2, 5}},
                          QDateTime(QDate(2026, 12, 13), QTime(8, 40), Qt::UTC),
                          123};
        QCOMPARE(report.count(PassCounts::cookies), 7);
        // No step names flash, so its count reads as zero rather than as missing.
        QCOMPARE(report.count(PassCounts::flash), 0);
        QCOMPARE(report.refused(), 3);
        QCOMPARE(report.failed(), 5);
        // The notification is built from the same totals as the log line, plus the browser's
        // display name.
        QCOMPARE(report.notificationText(),
                 WorkerAppDelegate::resultMessage(7, 1, 2, 0, 0, QStringLiteral("Chromium")));
        // The "not removed" figure is refused plus failed: 3 + 5 = 8.
        QCOMPARE(
            report.logLine(),
            QStringLiteral("Veltrane pass for Chromium: 7 cookies, 1 tracking cookies, 2 databases, 0 flash, "
                           "0 silverlight removed; 8 items not removed (3 refused, 5 failed)"));
    }

    void theRecordHoldsTheCountsTimeAndProblems()
    {
        // The start time is given at an offset of 3600 seconds (UTC+1), so the record's conversion
        // to UTC can be checked.
        const PassReport report{Browser::Firefox,
                                {{{{PassCounts::cookies, 4}, {PassCounts::trackingCookies, 1}}, 0, 0},
                                 {{{PassCounts::databases, 2}}, 3, 0}},
                                QDateTime(QDate(2026, 12, 13), QTime(8, 40, 5), QTimeZone(3600)),
                                250};
        const QJsonObject record = report.toJson();
        QCOMPARE(record.value(QStringLiteral("version")).toInt(), 1);
        // 08:40:05 at +01:00 is written as 07:40:05Z.
        QCOMPARE(record.value(QStringLiteral("time")).toString(), QStringLiteral("2026-12-13T07:40:05Z"));
        QCOMPARE(record.value(QStringLiteral("browser")).toString(), QStringLiteral("Firefox"));
        QCOMPARE(record.value(QStringLiteral("durationMs")).toInteger(), 250);
        // Passing true as the default makes a missing key fail the check, so dryRun must be
        // present and false.
        QCOMPARE(record.value(QStringLiteral("dryRun")).toBool(true), false);
        const QJsonObject counts = record.value(QStringLiteral("counts")).toObject();
        QCOMPARE(counts.value(QStringLiteral("cookies")).toInteger(), 4);
        QCOMPARE(counts.value(QStringLiteral("tracking cookies")).toInteger(), 1);
        QCOMPARE(counts.value(QStringLiteral("databases")).toInteger(), 2);
        // A kind that no step counted is still written, as 0. The default of -1 would expose a key
        // that is absent.
        QCOMPARE(counts.value(QStringLiteral("silverlight")).toInteger(-1), 0);
        QCOMPARE(record.value(QStringLiteral("refused")).toInteger(), 3);
        QCOMPARE(record.value(QStringLiteral("failed")).toInteger(-1), 0);
        // Only what stayed is a problem: nothing failed, so only the refused items are listed.
        const QJsonArray problems = record.value(QStringLiteral("problems")).toArray();
        // The refused count of 3 becomes a single problem entry, with "why" and "count" fields.
        QCOMPARE(problems.size(), 1);
        QCOMPARE(problems.at(0).toObject().value(QStringLiteral("why")).toString(),
                 QStringLiteral("refused"));
        QCOMPARE(problems.at(0).toObject().value(QStringLiteral("count")).toInteger(), 3);
        // Both arrays are present even when nothing was recorded in them.
        QVERIFY(record.value(QStringLiteral("sites")).isArray());
        QVERIFY(record.value(QStringLiteral("kept")).isArray());
    }

    void everyCopyOfARuleTalliesWhatStayed()
    {
        Sandbox sandbox;
        QVERIFY(sandbox.writeFile(QStringLiteral("real/item"), "x"));
        // "link" points at "real", so "link/item" reaches "real/item" only through a symbolic
        // link.
        QVERIFY(
            QFile::link(sandbox.homePath(QStringLiteral("real")), sandbox.homePath(QStringLiteral("link"))));
        const SecureRemoval removal(false);
        const SecureRemoval copy = removal;
        // The refusal made through the copy shows up in the original's tally, because copies of
        // one removal share a single tally.
        QCOMPARE(copy.remove(sandbox.homePath(QStringLiteral("link/item"))), FileResult::Refused);
        // A path that does not exist answers NothingThere and counts as neither refused nor
        // failed.
        QCOMPARE(removal.remove(sandbox.homePath(QStringLiteral("missing"))), FileResult::NothingThere);
        QCOMPARE(removal.tally().refused, 1);
        QCOMPARE(removal.tally().failed, 0);
        QVERIFY(QFile::exists(sandbox.homePath(QStringLiteral("real/item"))));
        // A rule of its own starts from nothing.
        QCOMPARE(SecureRemoval(false).tally().refused, 0);
    }

    // A preview's rule removes nothing and answers as the removal would; a rule counting bytes
    // counts what it removed, a preview's what it would.
    void aPreviewRemovesNothingAndAnswersAsARemoval()
    {
        Sandbox sandbox;
        QVERIFY(sandbox.writeFile(QStringLiteral("cache/a/one"), QByteArray(100, 'x')));
        QVERIFY(sandbox.writeFile(QStringLiteral("cache/b/two"), QByteArray(50, 'x')));
        QVERIFY(
            QFile::link(sandbox.homePath(QStringLiteral("cache")), sandbox.homePath(QStringLiteral("link"))));
        // A preview rule that also counts bytes. Its database deletion works on a private copy.
        const SecureRemoval preview = SecureRemoval::preview().countingBytes();
        QVERIFY(preview.isPreview());
        QCOMPARE(preview.databaseDeletion(), Sqlite::Deletion::PrivateCopy);
        // The preview answers Done for the whole cache folder, yet deletes nothing.
        QCOMPARE(preview.remove(sandbox.homePath(QStringLiteral("cache"))), FileResult::Done);
        QCOMPARE(preview.remove(sandbox.homePath(QStringLiteral("missing"))), FileResult::NothingThere);
        QCOMPARE(preview.remove(sandbox.homePath(QStringLiteral("link/a"))), FileResult::Refused);
        // 150 is 100 bytes from "one" plus 50 from "two". The refused path through the link adds
        // nothing.
        QCOMPARE(preview.cacheBytes(), 150);
        QCOMPARE(preview.tally().refused, 1);
        QVERIFY(QFile::exists(sandbox.homePath(QStringLiteral("cache/a/one"))));

        // A real removal counts only what it actually deleted: the 100 bytes under cache/a.
        const SecureRemoval pass = SecureRemoval(false).countingBytes();
        QCOMPARE(pass.remove(sandbox.homePath(QStringLiteral("cache/a"))), FileResult::Done);
        QCOMPARE(pass.cacheBytes(), 100);
        QVERIFY(!QFile::exists(sandbox.homePath(QStringLiteral("cache/a"))));
        // Without counting, nothing is measured.
        const SecureRemoval plain(false);
        QCOMPARE(plain.remove(sandbox.homePath(QStringLiteral("cache/b"))), FileResult::Done);
        QCOMPARE(plain.cacheBytes(), 0);
    }

    // The bytes of a cache entry go to its page's site only when the entry was (or would be) removed.
    void cacheEntriesCountForTheirSiteOnceRemoved()
    {
        Sandbox sandbox;
        // An entry Chromium wrote here for a frame of localhost on a page of 127.0.0.1.
        QFile entry(BuiltSuite::sourceDir() +
                    QStringLiteral("/fuzz/corpus/CacheEntryFuzzer/fc560af96ee5fd5bf5e213b7286111da61e6042f"));
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QByteArray bytes = entry.readAll();
        QVERIFY(sandbox.writeFile(QStringLiteral("cache/Cache_Data/1c08cac9b34d844e_0"), bytes));
        // An index file of 24 bytes. It counts toward the cache bytes but is not an entry, so no
        // site is credited with it.
        QVERIFY(sandbox.writeFile(QStringLiteral("cache/Cache_Data/index"), QByteArray(24, 'i')));
        QVERIFY(
            QFile::link(sandbox.homePath(QStringLiteral("cache")), sandbox.homePath(QStringLiteral("link"))));

        const SecureRemoval pass = SecureRemoval(false).countingBytes();
        // A refusal through the link records no site at all.
        QCOMPARE(pass.remove(sandbox.homePath(QStringLiteral("link/Cache_Data"))), FileResult::Refused);
        QVERIFY(pass.sites().sites().isEmpty());
        QCOMPARE(pass.remove(sandbox.homePath(QStringLiteral("cache"))), FileResult::Done);
        // The total is the entry's own bytes plus the 24 index bytes.
        QCOMPARE(pass.cacheBytes(), bytes.size() + 24);
        const QList<SiteCounts> sites = pass.sites().sites();
        QCOMPARE(sites.size(), 1);
        // The site is the page's host, not the frame's host localhost, and it gets only the
        // entry's bytes.
        QCOMPARE(sites.first().site, QStringLiteral("127.0.0.1"));
        QCOMPARE(sites.first().cacheBytes, bytes.size());
        QCOMPARE(sites.first().cookies, 0);
    }

    void theRecordHoldsSitesAndKeptSites()
    {
        SiteTally tally;
        tally.addHost(QStringLiteral(".www.example.com"), SiteTally::Kind::Cookie);
        tally.addOrigin(u"https://example.com:443/^0https://other.org", SiteTally::Kind::Database);
        // The third argument is a count. "no site" still gets its own entry, the second one, with
        // storage 2.
        tally.addHost(QStringLiteral("no site"), SiteTally::Kind::Storage, 2);
        PassReport report{Browser::Firefox, {{{{PassCounts::cookies, 1}}, 0, 0}}};
        report.dryRun = true;
        report.sites = tally.sites();
        // A kept site carries its list of reasons. Both the JSON record and the text join them
        // with "; ".
        report.kept = {{QStringLiteral("bank.example"),
                        {QStringLiteral("saved password (Firefox)"), QStringLiteral("always keep list")}}};
        const QJsonObject json = report.toJson();
        QCOMPARE(json.value(QStringLiteral("browser")).toString(), QStringLiteral("Firefox"));
        QCOMPARE(json.value(QStringLiteral("dryRun")).toBool(), true);
        QCOMPARE(json.value(QStringLiteral("counts")).toObject().value(QStringLiteral("cookies")).toInt(), 1);
        const QJsonArray sites = json.value(QStringLiteral("sites")).toArray();
        QCOMPARE(sites.size(), 2);
        QCOMPARE(sites.at(0).toObject().value(QStringLiteral("site")).toString(),
                 QStringLiteral("example.com"));
        QCOMPARE(sites.at(0).toObject().value(QStringLiteral("cookies")).toInt(), 1);
        QCOMPARE(sites.at(0).toObject().value(QStringLiteral("databases")).toInt(), 1);
        QCOMPARE(sites.at(1).toObject().value(QStringLiteral("storage")).toInt(), 2);
        QCOMPARE(json.value(QStringLiteral("kept"))
                     .toArray()
                     .first()
                     .toObject()
                     .value(QStringLiteral("why"))
                     .toString(),
                 QStringLiteral("saved password (Firefox); always keep list"));
        // Setting dryRun switches the text to "would be removed".
        QVERIFY(report.text().contains(QLatin1String("would be removed")));
        QVERIFY(report.text().contains(
            QLatin1String("kept: bank.example (saved password (Firefox); always keep list)")));
    }

    void aPassReportsWhatEachStepLeft()
    {
        Sandbox sandbox;
        // Safari's cache folder is a link: its cache database is left, and the cache step says so.
        QVERIFY(sandbox.writeFile(QStringLiteral("elsewhere/Cache.db"), "x"));
        QVERIFY(QDir().mkpath(sandbox.homePath(QStringLiteral("Library/Caches"))));
        QVERIFY(QFile::link(sandbox.homePath(QStringLiteral("elsewhere")),
                            sandbox.homePath(QStringLiteral("Library/Caches/com.apple.Safari"))));
        // The real removal (not a preview) runs all of Safari's steps against the sandbox home.
        const PassReport report =
            WorkerAppDelegate::runSteps(PassContext::forBrowser(Browser::Safari, SecureRemoval(false)));
        // A Safari pass has five steps, and the cache step is the last of them.
        QCOMPARE(report.steps.size(), 5);
        QVERIFY(report.started.isValid());
        QVERIFY(report.started <= QDateTime::currentDateTimeUtc());
        QVERIFY(report.durationMs >= 0);
        QCOMPARE(report.steps.last().refused, 2); // Cache.db and fsCachedData behind the link
        QCOMPARE(report.refused(), 2);
        QCOMPARE(report.failed(), 0);
        // The refused file is still there after the pass.
        QVERIFY(QFile::exists(sandbox.homePath(QStringLiteral("elsewhere/Cache.db"))));
    }
};

QTEST_GUILESS_MAIN(PassReportTest)
#include "PassReportTest.moc"
