/*
 * Tests PassHistory, which keeps one JSON object per line in a history file, appends to it from
 * several processes at once, trims the oldest records past maxRecords or maxBytes, and reads the
 * newest back as an optional list. That list is empty for a missing file and null for an item it
 * will not use. Helpers build records tagged with a browser and a serial, so a test can read the
 * serials back per browser and check which records survived and in what order. Several cases fork
 * children to get real separate writers, a killed writer, another user or a file-size limit, and
 * judge each child only by its exit status. An item at the history path that cannot be used is
 * renamed beside the new file under the set-aside pattern, which setAside lists.
 */
#include "common/PassHistory.h"
#include "Sandbox.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Builds a version-1 record; serial identifies it within its browser, and padding adds that many
// 'x' characters so a record can be made large, for example 10000 characters when testing the byte
// bound.
QJsonObject record(const QString& browser, int serial, qsizetype padding = 0)
{
    return QJsonObject{{QStringLiteral("version"), 1},
                       {QStringLiteral("time"), QStringLiteral("2026-12-13T08:40:00Z")},
                       {QStringLiteral("browser"), browser},
                       {QStringLiteral("serial"), serial},
                       {QStringLiteral("padding"), QString(padding, QLatin1Char('x'))}};
}

// Appends `count` records as one process of its own would: forked, ending with the count appended.
pid_t appender(const QString& path, const QString& browser, int count)
{
    // fork gives a separate process with its own file descriptors, so appending is tested across
    // processes rather than threads.
    const pid_t child = fork();
    if (child == 0) {
        int appended = 0;
        for (int serial = 0; serial < count; ++serial)
            appended += PassHistory::append(record(browser, serial), path) ? 1 : 0;
        // _exit skips atexit handlers and stdio flushing inherited from the test process; the
        // status is 0 only if every one of the count appends reported success.
        _exit(appended == count ? 0 : 1);
    }
    return child;
}

bool endedWell(pid_t child)
{
    int status = 0;
    // True only when this child was reaped, exited normally and returned 0; a child killed by a
    // signal, or one whose append failed, counts as a failure.
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file reads as empty bytes, so its line count is zero.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Truncates first and succeeds only if every byte went out in the one write.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QList<int> serials(const QList<QJsonObject>& records, const QString& browser)
{
    QList<int> found;
    for (const QJsonObject& each : records) {
        // The browser is read through PassHistory::browser; a record with no serial member yields
        // 0 from toInt.
        if (PassHistory::browser(each) == browser)
            found.append(each.value(QStringLiteral("serial")).toInt());
    }
    return found;
}

QStringList setAside(const QString& folder)
{
    // System is added so that special files such as fifos are listed among the set-aside items,
    // which AllEntries alone leaves out.
    return QDir(folder).entryList({QStringLiteral("history.jsonl.set-aside-*")},
                                  QDir::AllEntries | QDir::System);
}

} // namespace

class PassHistoryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theFileLiesInTheStateFolder()
    {
        Sandbox sandbox;
        // A relative XDG_STATE_HOME is ignored and the path falls back to .local/state under the
        // sandbox home; the absolute value set next is used as given, so the path is worked out
        // anew on each call.
        qputenv("XDG_STATE_HOME", "relative/state");
        QCOMPARE(PassHistory::filePath(),
                 sandbox.homePath(QStringLiteral(".local/state/veltrane/history.jsonl")));
        qputenv("XDG_STATE_HOME", "/somewhere/state");
        QCOMPARE(PassHistory::filePath(), QStringLiteral("/somewhere/state/veltrane/history.jsonl"));
    }

    void recordsReadBackInOrderAndTheFolderIsMade()
    {
        const QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("state/veltrane/history.jsonl"));
        // Before any append the folders do not even exist, yet read gives a present, empty list
        // rather than null.
        const auto none = PassHistory::read(path);
        QVERIFY(none && none->isEmpty());
        for (int serial = 0; serial < 3; ++serial)
            QVERIFY(PassHistory::append(record(QStringLiteral("Chromium"), serial), path));
        const auto records = PassHistory::read(path);
        QVERIFY(records);
        QCOMPARE(serials(*records, QStringLiteral("Chromium")), (QList<int>{0, 1, 2}));
        // Three appends give exactly three newline-ended lines, so nothing else is written between
        // records.
        QCOMPARE(contents(path).count('\n'), 3);
        // The folders made on the way must not be readable by other users.
        QVERIFY(
            !(QFileInfo(dir.filePath(QStringLiteral("state/veltrane"))).permissions() & QFile::ReadOther));
    }

    void twoProcessesAppendingAtOnceLoseAndTearNothing_data()
    {
        QTest::addColumn<int>("each");
        // Records per writer; the exact total at the end is checked only when 2 * each stays
        // within maxRecords, and the larger row makes trimming run while both children write.
        QTest::newRow("within the bound") << 200;
        QTest::newRow("trimming meanwhile") << 450;
    }

    void twoProcessesAppendingAtOnceLoseAndTearNothing()
    {
        QFETCH(int, each);
        const QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("history.jsonl"));
        const pid_t first = appender(path, QStringLiteral("Chromium"), each);
        const pid_t second = appender(path, QStringLiteral("Firefox"), each);
        QVERIFY(endedWell(first));
        QVERIFY(endedWell(second));
        const QByteArray bytes = contents(path);
        // Trimmed first so the final newline does not leave an empty last element that would fail
        // to parse.
        const QList<QByteArray> lines = bytes.trimmed().split('\n');
        for (const QByteArray& line : lines)
            QVERIFY2(QJsonDocument::fromJson(line).isObject(), line.constData());
        const auto records = PassHistory::read(path);
        QVERIFY(records);
        // read drops nothing that is on disk: one record per line.
        QCOMPARE(records->size(), lines.size());
        QVERIFY(records->size() <= PassHistory::maxRecords);
        // What stays of each writer is its newest records, every one of them, in order.
        for (const QString& browser : {QStringLiteral("Chromium"), QStringLiteral("Firefox")}) {
            const QList<int> found = serials(*records, browser);
            QVERIFY(!found.isEmpty());
            // Trimming removes only the oldest records, so each browser's kept serials end at each
            // - 1 and form a run without gaps, for example 300 to 449 when each is 450.
            QCOMPARE(found.last(), each - 1);
            for (qsizetype at = 1; at < found.size(); ++at)
                QCOMPARE(found.at(at), found.at(at - 1) + 1);
        }
        // Only when both writers' records fit under maxRecords together must every one of them be
        // present.
        if (2 * each <= PassHistory::maxRecords)
            QCOMPARE(records->size(), 2 * each);
    }

    void aWriterKilledMidWayLeavesTheOtherRecordsReadable()
    {
        const QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("history.jsonl"));
        // 100000 appends keep the child busy far longer than the test waits, so the kill lands in
        // the middle of the run.
        const pid_t writer = appender(path, QStringLiteral("Chromium"), 100000);
        // Waits until at least 21 whole lines exist, so records are left to check after the kill.
        QTRY_VERIFY(contents(path).count('\n') > 20);
        kill(writer, SIGKILL);
        int status = 0;
        // Reaping the killed child here keeps it from lingering as a zombie.
        QCOMPARE(waitpid(writer, &status, 0), writer);
        // What a writer killed inside its write leaves: a line without its end.
        QFile file(path);
        // Append mode adds a partial record, with no closing brace and no newline, at the end of
        // the file.
        QVERIFY(file.open(QIODevice::Append));
        QVERIFY(file.write("{\"version\":1,\"time\":\"2026-12-13T08:41:00Z\",\"brow") > 0);
        file.close();
        const auto before = PassHistory::read(path);
        QVERIFY(before && !before->isEmpty());
        const QList<int> found = serials(*before, QStringLiteral("Chromium"));
        // The killed writer's surviving records must be one consecutive run: with a first serial
        // of 40 and 60 records, the last must be 99.
        QCOMPARE(found.last(), found.first() + found.size() - 1);
        // The next record is not glued to the torn one.
        QVERIFY(PassHistory::append(record(QStringLiteral("Firefox"), 7), path));
        const auto after = PassHistory::read(path);
        QVERIFY(after);
        // A writer that got past the bound before the kill leaves the append to trim the oldest.
        if (before->size() < PassHistory::maxRecords)
            QCOMPARE(after->size(), before->size() + 1);
        else
            QVERIFY(after->size() <= PassHistory::maxRecords);
        // The killed writer's newest record stays; this append may trim only older ones.
        QCOMPARE(serials(*after, QStringLiteral("Chromium")).last(), found.last());
        // The new record reads back alone under its browser.
        QCOMPARE(serials(*after, QStringLiteral("Firefox")), QList<int>{7});
    }

    void theOldestRecordsGoOverTheBound()
    {
        const QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("history.jsonl"));
        // After 620 appends the count must lie between seven eighths of maxRecords (integer
        // division) and maxRecords, with the newest serial 619 among the kept records.
        for (int serial = 0; serial < 620; ++serial)
            QVERIFY(PassHistory::append(record(QStringLiteral("Chromium"), serial), path));
        auto records = PassHistory::read(path);
        QVERIFY(records);
        QVERIFY(records->size() <= PassHistory::maxRecords);
        QVERIFY(records->size() >= PassHistory::maxRecords * 7 / 8);
        QCOMPARE(serials(*records, QStringLiteral("Chromium")).last(), 619);
        // The file holds exactly as many lines as read returns, so trimmed records are gone from
        // disk, not just skipped when reading.
        QCOMPARE(contents(path).count('\n'), records->size());

        // Large records: the bytes bound holds as well.
        const QString large = dir.filePath(QStringLiteral("large.jsonl"));
        for (int serial = 0; serial < 300; ++serial)
            QVERIFY(PassHistory::append(record(QStringLiteral("Firefox"), serial, 10000), large));
        QVERIFY(QFileInfo(large).size() <= PassHistory::maxBytes);
        records = PassHistory::read(large);
        QVERIFY(records);
        QVERIFY(records->size() < 300);
        QCOMPARE(serials(*records, QStringLiteral("Firefox")).last(), 299);
        // Trimming must not leave its temporary file, named with the -new suffix, behind.
        QVERIFY(!QFile::exists(large + QStringLiteral(".veltrane-new")));
    }

    void corruptLinesAndOtherRecordsAreSkipped()
    {
        const QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("history.jsonl"));
        QByteArray bytes =
            QJsonDocument(record(QStringLiteral("Chromium"), 1)).toJson(QJsonDocument::Compact);
        bytes += "\n\x00\xff garbage\n[1,2]\n{\"time\":\"not a time\"}\n{\"time\":null}\n\n";
        bytes += QJsonDocument(record(QStringLiteral("Chromium"), 2)).toJson(QJsonDocument::Compact) + '\n';
        QVERIFY(write(path, bytes));
        const auto records = PassHistory::read(path);
        QVERIFY(records);
        // Only the two whole records come back; everything between them is skipped without failing
        // the read.
        QCOMPARE(serials(*records, QStringLiteral("Chromium")), (QList<int>{1, 2}));
        // A record with members missing reads as zeros.
        QCOMPARE(PassHistory::problemsText(records->first()), QStringLiteral("none"));
        QVERIFY(PassHistory::countsText(records->first()).startsWith(QStringLiteral("0 cookies")));
    }

    void aHugeFileIsReadAtItsEndAndSetAsideByTheWriter()
    {
        const QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("history.jsonl"));
        QByteArray bytes;
        const QByteArray line =
            QJsonDocument(record(QStringLiteral("Chromium"), 0, 900)).toJson(QJsonDocument::Compact) + '\n';
        // About 9 MiB of copies of a serial-0 record padded with 900 characters, then one record
        // with serial 1 at the very end.
        while (bytes.size() < 9 * 1024 * 1024)
            bytes += line;
        bytes += QJsonDocument(record(QStringLiteral("Chromium"), 1)).toJson(QJsonDocument::Compact) + '\n';
        QVERIFY(write(path, bytes));
        const auto records = PassHistory::read(path);
        QVERIFY(records);
        // read returns exactly maxRecords records, the last being serial 1, so an oversized file
        // is read from its end.
        QCOMPARE(records->size(), PassHistory::maxRecords);
        QCOMPARE(serials(*records, QStringLiteral("Chromium")).last(), 1);

        // Appending moves the oversized file aside unchanged in size and starts a new file that
        // holds the new record.
        QVERIFY(PassHistory::append(record(QStringLiteral("Firefox"), 2), path));
        const QStringList aside = setAside(dir.path());
        QCOMPARE(aside.size(), 1);
        QCOMPARE(QFileInfo(dir.filePath(aside.first())).size(), bytes.size());
        QCOMPARE(serials(*PassHistory::read(path), QStringLiteral("Firefox")), QList<int>{2});
    }

    // Three kinds of item at the history path: a symbolic link to a valid history file, a fifo and
    // a folder.
    void aLinkOrAFifoIsNeitherFollowedNorWaitedOn_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("link") << QStringLiteral("link");
        QTest::newRow("fifo") << QStringLiteral("fifo");
        QTest::newRow("folder") << QStringLiteral("folder");
    }

    void aLinkOrAFifoIsNeitherFollowedNorWaitedOn()
    {
        QFETCH(QString, kind);
        const QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("history.jsonl"));
        const QString target = dir.filePath(QStringLiteral("elsewhere"));
        const QByteArray targetBytes =
            QJsonDocument(record(QStringLiteral("Opera"), 9)).toJson(QJsonDocument::Compact) + '\n';
        QVERIFY(write(target, targetBytes));
        if (kind == QLatin1String("link"))
            QVERIFY(QFile::link(target, path));
        else if (kind == QLatin1String("fifo"))
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            QVERIFY(QDir().mkpath(path));

        // read refuses all three; following the link would return the target's record, and a plain
        // open of a fifo for reading blocks until a writer opens it.
        QVERIFY(!PassHistory::read(path));
        // append still succeeds by moving the item aside and writing a fresh file.
        QVERIFY(PassHistory::append(record(QStringLiteral("Chromium"), 3), path));
        const auto records = PassHistory::read(path);
        QVERIFY(records);
        QCOMPARE(serials(*records, QStringLiteral("Chromium")), QList<int>{3});
        // The link target's record does not appear in the new file.
        QVERIFY(serials(*records, QStringLiteral("Opera")).isEmpty());
        // The item found stays beside the new file, and what a link named is untouched.
        const QStringList aside = setAside(dir.path());
        QCOMPARE(aside.size(), 1);
        const QFileInfo kept(dir.filePath(aside.first()));
        // The link itself was renamed rather than replaced by a copy of its target, and a folder
        // stays a folder.
        QCOMPARE(kept.isSymLink(), kind == QLatin1String("link"));
        QCOMPARE(kept.isDir(), kind == QLatin1String("folder"));
        // The file the link pointed to is byte for byte as before.
        QCOMPARE(contents(target), targetBytes);
    }

    void anUnreadableFileIsSetAside()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("history.jsonl"));
        QVERIFY(write(path, "{}\n"));
        // No permission bits at all, so no one but root can open the file.
        QVERIFY(QFile::setPermissions(path, QFile::Permissions()));
        // Permissions hold for root only in a process of another user.
        const passwd* nobody = getpwnam("nobody");
        // Root ignores permission bits, so as root the check runs as the nobody user; without that
        // user the case is skipped, which also keeps nobody non-null in the child.
        if (geteuid() == 0 && !nobody)
            QSKIP("no user to drop root for");
        if (geteuid() == 0)
            QCOMPARE(chown(QFile::encodeName(dir.path()).constData(), nobody->pw_uid, nobody->pw_gid), 0);
        const pid_t child = fork();
        if (child == 0) {
            // Exit status 2 marks a failed drop of privileges, apart from 1 for a failed check;
            // endedWell fails on both.
            if (geteuid() == 0 && (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0))
                _exit(2);
            const bool unread = !PassHistory::read(path);
            const bool appended = PassHistory::append(record(QStringLiteral("Chromium"), 4), path);
            const auto records = PassHistory::read(path);
            // The child succeeds only if read refused the file, append replaced it and the new
            // file holds just serial 4.
            _exit(unread && appended && records &&
                          serials(*records, QStringLiteral("Chromium")) == QList<int>{4}
                      ? 0
                      : 1);
        }
        QVERIFY(endedWell(child));
        const QStringList aside = setAside(dir.path());
        QCOMPARE(aside.size(), 1);
        // The set-aside item is the original three-byte file written above.
        QCOMPARE(QFileInfo(dir.filePath(aside.first())).size(), 3);
    }

    void aRecordThatDoesNotFitIsDroppedWhole()
    {
        const QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("history.jsonl"));
        QVERIFY(PassHistory::append(record(QStringLiteral("Chromium"), 5), path));
        const QByteArray before = contents(path);
        // A writer whose file may not grow any more, as on a full disk.
        const pid_t child = fork();
        if (child == 0) {
            // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing
            // the child.
            std::signal(SIGXFSZ, SIG_IGN);
            // The file may grow by only 16 bytes, far less than a record with 4000 padding
            // characters.
            const rlimit limit{rlim_t(before.size() + 16), rlim_t(before.size() + 16)};
            setrlimit(RLIMIT_FSIZE, &limit);
            // Exit 0 means append reported failure, which is the outcome the test wants.
            _exit(PassHistory::append(record(QStringLiteral("Chromium"), 6, 4000), path) ? 1 : 0);
        }
        QVERIFY(endedWell(child));
        // No partial record was left: the file is byte for byte what it was.
        QCOMPARE(contents(path), before);
    }

    void theListingShowsTheNewestFirst()
    {
        QJsonObject older = record(QStringLiteral("Chromium"), 1);
        older.insert(QStringLiteral("counts"),
                     QJsonObject{{QStringLiteral("cookies"), 12}, {QStringLiteral("tracking cookies"), 3}});
        QJsonObject newer = record(QStringLiteral("Firefox"), 2);
        newer.insert(QStringLiteral("time"), QStringLiteral("2026-12-13T09:00:00Z"));
        newer.insert(QStringLiteral("refused"), 2);
        newer.insert(QStringLiteral("failed"), 1);
        // false asks for text lines; the true call below asks for JSON.
        const QString text = QString::fromUtf8(PassHistory::listing(QList<QJsonObject>{older, newer}, false));
        const QStringList lines = text.trimmed().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        // The text puts the record with the later time first, although it was passed second.
        QVERIFY(lines.at(0).contains(QStringLiteral("Firefox")));
        // The not-removed total adds refused and failed: 2 + 1 = 3.
        QVERIFY(lines.at(0).contains(QStringLiteral("3 not removed (2 left on purpose, 1 failed)")));
        // The counts object gives the total and, in brackets, its tracking part.
        QVERIFY(lines.at(1).contains(QStringLiteral("12 cookies (3 tracking)")));
        const QJsonDocument json =
            QJsonDocument::fromJson(PassHistory::listing(QList<QJsonObject>{older, newer}, true));
        // The JSON form keeps the order given, so the newer record sits at index 1.
        QCOMPARE(json.array().size(), 2);
        QCOMPARE(json.array().at(1).toObject().value(QStringLiteral("browser")).toString(),
                 QStringLiteral("Firefox"));
        // A null list and an empty list give different messages.
        QVERIFY(PassHistory::listing(std::nullopt, false).contains("could not be read"));
        QVERIFY(PassHistory::listing(QList<QJsonObject>(), false).contains("No clean-up"));
    }
};

QTEST_GUILESS_MAIN(PassHistoryTest)
#include "PassHistoryTest.moc"
