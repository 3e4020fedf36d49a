#include "worker/Sqlite.h"
#include "Sandbox.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QUuid>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Rows each holding a marker of its own: "marker-<n>-" followed by filler.
bool writeMarkedRows(const QString& path, const QString& journalMode, int count)
{
    // Opens the database, sets the journal mode and creates t. Any failure returns false before
    // anything else is written.
    Sqlite sqlite;
    if (!sqlite.open(path) ||
        !sqlite.executeQuery(QStringLiteral("PRAGMA journal_mode=%1;").arg(journalMode)) ||
        !sqlite.executeNonQuery(QStringLiteral("CREATE TABLE t(id INTEGER PRIMARY KEY, value TEXT);")))
        return false;
    // All inserts share one transaction. An early return leaves it uncommitted, and the guard then
    // rolls it back.
    Sqlite::Transaction transaction(sqlite);
    for (int i = 0; i < count; ++i) {
        // For example, i = 12 gives "marker-12-" followed by 200 'v'. The trailing dash keeps
        // "marker-1-" from matching inside "marker-10-".
        const QString value = QStringLiteral("marker-%1-").arg(i) + QString(200, QLatin1Char('v'));
        if (!sqlite.executeNonQuery(QStringLiteral("INSERT INTO t(id, value) VALUES(?, ?);"), {i, value}))
            return false;
    }
    return transaction.commit();
}

// Returns -1 when the database cannot be opened or queried, so a locked or unreadable file is told
// apart from an empty table.
qsizetype rowCount(const QString& path)
{
    Sqlite sqlite;
    if (!sqlite.open(path))
        return -1;
    const auto rows = sqlite.executeQuery(QStringLiteral("SELECT id FROM t;"));
    return rows ? rows->size() : -1;
}

QString pragma(const QString& path, const QString& name)
{
    Sqlite sqlite;
    if (!sqlite.open(path))
        return QString();
    const auto rows = sqlite.executeQuery(QStringLiteral("PRAGMA %1;").arg(name));
    return rows && !rows->isEmpty() ? rows->first().first().toString() : QString();
}

// Returns an empty array when the file cannot be opened.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A small tmpfs of its own, unmounted when the object goes.
class SmallFileSystem
{
public:
    // Creates the mount point, then mounts a tmpfs of the given size there. Mounting needs root
    // and otherwise just fails.
    SmallFileSystem(const QString& folder, const char* size) : m_folder(QFile::encodeName(folder))
    {
        QDir().mkpath(folder);
        // For example, "400k" gives the option string "size=400k".
        const QByteArray options = QByteArray("size=") + size;
        // Remembers whether the mount succeeded. Only a successful mount is undone.
        m_mounted = mount("tmpfs", m_folder.constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~SmallFileSystem()
    {
        if (m_mounted)
            umount2(m_folder.constData(), MNT_DETACH);
    }
    // Copying is disabled so that one object owns the mount and unmounts it once.
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    [[nodiscard]] bool isMounted() const { return m_mounted; }

private:
    QByteArray m_folder;
    bool m_mounted = false;
};

} // namespace

class SqliteTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rowsAreTypedByStorageClass()
    {
        Sandbox sandbox;
        Sqlite sqlite;
        QVERIFY(sqlite.open(sandbox.homePath(QStringLiteral("types.sqlite"))));
        // The columns have no declared type, so each value keeps the storage class it was bound
        // with.
        QVERIFY(sqlite.executeNonQuery(QStringLiteral("CREATE TABLE t(i, f, s, b, n, e);")));
        QVERIFY(
            sqlite.executeNonQuery(QStringLiteral("INSERT INTO t VALUES(?, ?, ?, ?, ?, ?);"),
                                   {qint64(13312345678901234), 2.5, QStringLiteral("it's"),
                                    QByteArray("\0\x01\xff", 3), QVariant(), QString(QLatin1String(""))}));
        const auto rows = sqlite.executeQuery(QStringLiteral("SELECT * FROM t;"));
        QVERIFY(rows);
        QCOMPARE(rows->size(), 1);
        const QVariantMap row = rows->first();
        // Integers come back as decimal text. 13312345678901234 is far larger than a 32-bit int.
        QCOMPARE(row.value(QStringLiteral("i")).typeId(), QMetaType::QString);
        QCOMPARE(row.value(QStringLiteral("i")).toString(), QStringLiteral("13312345678901234"));
        QCOMPARE(row.value(QStringLiteral("f")).typeId(), QMetaType::Double);
        QCOMPARE(row.value(QStringLiteral("f")).toDouble(), 2.5);
        QCOMPARE(row.value(QStringLiteral("s")).toString(), QStringLiteral("it's"));
        // A blob with a leading zero byte and 0xff comes back intact and at full length.
        QCOMPARE(row.value(QStringLiteral("b")).toByteArray(), QByteArray("\0\x01\xff", 3));
        QVERIFY(row.value(QStringLiteral("n")).isNull());
        // An empty string stays distinct from NULL.
        QVERIFY(!row.value(QStringLiteral("e")).isNull());
        QCOMPARE(row.value(QStringLiteral("e")).toString(), QString());
        // The later of two columns of one name wins.
        const auto same = sqlite.executeQuery(QStringLiteral("SELECT 1 AS x, 'two' AS x;"));
        QCOMPARE(same->first().value(QStringLiteral("x")).toString(), QStringLiteral("two"));
    }

    void statementsWithoutRowsAndFailures()
    {
        Sandbox sandbox;
        Sqlite sqlite;
        QVERIFY(sqlite.open(sandbox.homePath(QStringLiteral("a.sqlite"))));
        QVERIFY(sqlite.executeNonQuery(QStringLiteral("CREATE TABLE t(x);")));
        // A statement that yields no rows still gives an engaged result. A result is missing only
        // when the statement fails.
        const auto deleted = sqlite.executeQuery(QStringLiteral("DELETE FROM t WHERE x = 1;"));
        QVERIFY(deleted);
        QVERIFY(deleted->isEmpty());
        QVERIFY(!sqlite.executeQuery(QStringLiteral("SELECT * FROM missing;")));
        QVERIFY(!sqlite.executeQuery(QStringLiteral("SELEC nonsense")));
        QVERIFY(!sqlite.executeNonQuery(QStringLiteral("INSERT INTO missing VALUES(1);")));
        // After a failure, errorCode and errorMessage describe it. Here the message names the
        // missing table.
        QVERIFY(sqlite.errorCode() != 0);
        QVERIFY(sqlite.errorMessage().contains(QStringLiteral("missing")));
        // A constraint failure while stepping is reported by a non-query.
        QVERIFY(sqlite.executeNonQuery(QStringLiteral("CREATE TABLE u(x UNIQUE);")));
        QVERIFY(sqlite.executeNonQuery(QStringLiteral("INSERT INTO u VALUES(1);")));
        // The second insert breaks the UNIQUE constraint.
        QVERIFY(!sqlite.executeNonQuery(QStringLiteral("INSERT INTO u VALUES(1);")));
    }

    void transactionsCommitOrRollBack()
    {
        Sandbox sandbox;
        const QString path = sandbox.homePath(QStringLiteral("tx.sqlite"));
        Sqlite sqlite;
        QVERIFY(sqlite.open(path));
        QVERIFY(sqlite.executeNonQuery(QStringLiteral("CREATE TABLE t(x);")));
        QVERIFY(sqlite.beginTransaction());
        QVERIFY(sqlite.executeNonQuery(QStringLiteral("INSERT INTO t VALUES(1);")));
        // The rolled-back 1 is gone, so only the committed 2 is read back, as text.
        QVERIFY(sqlite.rollback());
        QVERIFY(sqlite.beginDeferredTransaction());
        QVERIFY(sqlite.executeNonQuery(QStringLiteral("INSERT INTO t VALUES(2);")));
        QVERIFY(sqlite.commit());
        const auto rows = sqlite.executeQuery(QStringLiteral("SELECT x FROM t;"));
        QCOMPARE(rows->size(), 1);
        QCOMPARE(rows->first().value(QStringLiteral("x")).toString(), QStringLiteral("2"));
    }

    void openingClosesTheFormerConnection()
    {
        Sandbox sandbox;
        Sqlite sqlite;
        // A default-constructed Sqlite has a retry timeout of 1 and no path. One constructed with
        // a path reports 0.
        QCOMPARE(sqlite.busyRetryTimeout(), 1);
        QVERIFY(sqlite.filePath().isEmpty());
        QVERIFY(sqlite.open(sandbox.homePath(QStringLiteral("one.sqlite"))));
        QVERIFY(sqlite.executeNonQuery(QStringLiteral("CREATE TABLE one(x);")));
        // Opening again closes the first connection, so the table created in one.sqlite is not
        // visible here.
        QVERIFY(sqlite.open(sandbox.homePath(QStringLiteral("two.sqlite"))));
        QCOMPARE(sqlite.filePath(), sandbox.homePath(QStringLiteral("two.sqlite")));
        QVERIFY(!sqlite.executeQuery(QStringLiteral("SELECT * FROM one;")));
        sqlite.close();
        QVERIFY(sqlite.filePath().isEmpty());

        const Sqlite opened(sandbox.homePath(QStringLiteral("one.sqlite")));
        QCOMPARE(opened.busyRetryTimeout(), 0);
        QCOMPARE(opened.filePath(), sandbox.homePath(QStringLiteral("one.sqlite")));
        // A folder that does not exist cannot hold a database.
        QVERIFY(!sqlite.open(sandbox.homePath(QStringLiteral("no/such/folder/x.sqlite"))));
        QVERIFY(sqlite.filePath().isEmpty());
        // Nor can anything but a regular file; a FIFO is not waited on.
        const QString fifo = sandbox.homePath(QStringLiteral("fifo.sqlite"));
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // The open fails instead of blocking on the FIFO, which would otherwise hang the test.
        QVERIFY(!sqlite.open(fifo));
        // The sandbox's home path itself is no regular file, so it is refused too.
        QVERIFY(!sqlite.open(sandbox.homePath(QString())));
    }

    void notADatabaseAndLockedDatabaseGiveNoRows()
    {
        Sandbox sandbox;
        // Opening succeeds on 4096 bytes of text. The failure shows only when a statement reads
        // the file.
        QVERIFY(sandbox.writeFile(QStringLiteral("text.sqlite"), QByteArray(4096, 'x')));
        Sqlite text;
        QVERIFY(text.open(sandbox.homePath(QStringLiteral("text.sqlite"))));
        QVERIFY(!text.executeQuery(QStringLiteral("SELECT * FROM cookies;")));

        const QString path = sandbox.homePath(QStringLiteral("locked.sqlite"));
        Sqlite holder;
        QVERIFY(holder.open(path));
        QVERIFY(holder.executeNonQuery(QStringLiteral("CREATE TABLE t(x);")));
        // The holder keeps an uncommitted insert open for the checks that follow.
        QVERIFY(holder.beginTransaction());
        QVERIFY(holder.executeNonQuery(QStringLiteral("INSERT INTO t VALUES(1);")));
        Sqlite other;
        QVERIFY(other.open(path));
        // While the holder's transaction is open, the other connection can neither read nor begin
        // a transaction. Once the holder commits, it reads the row.
        QVERIFY(!other.executeQuery(QStringLiteral("SELECT * FROM t;")));
        QVERIFY(!other.beginTransaction());
        QVERIFY(holder.commit());
        QCOMPARE(other.executeQuery(QStringLiteral("SELECT * FROM t;"))->size(), 1);
    }

    void boundTextNeedsNoQuoting()
    {
        Sandbox sandbox;
        Sqlite sqlite;
        QVERIFY(sqlite.open(sandbox.homePath(QStringLiteral("q.sqlite"))));
        QVERIFY(sqlite.executeNonQuery(QStringLiteral("CREATE TABLE t(host TEXT, id INTEGER);")));
        // The quote in the bound host needs no escaping.
        QVERIFY(sqlite.executeNonQuery(QStringLiteral("INSERT INTO t VALUES(?, ?);"),
                                       {QStringLiteral("o'brien.example.com"), 7}));
        QVERIFY(sqlite.executeNonQuery(QStringLiteral("INSERT INTO t VALUES('x', 8);")));
        // Decimal text compares equal to the INTEGER column, as row values come back.
        QVERIFY(sqlite.executeNonQuery(QStringLiteral("DELETE FROM t WHERE host = ? AND id = ?;"),
                                       {QStringLiteral("o'brien.example.com"), QStringLiteral("7")}));
        const auto rows = sqlite.executeQuery(QStringLiteral("SELECT host FROM t;"));
        QCOMPARE(rows->size(), 1);
        QCOMPARE(rows->first().value(QStringLiteral("host")).toString(), QStringLiteral("x"));
    }

    void aCancelledStatementStopsAndItsTransactionRollsBack()
    {
        Sandbox sandbox;
        const QString path = sandbox.homePath(QStringLiteral("cancel.sqlite"));
        // In persist mode SQLite keeps the journal file after a transaction. The check at the end
        // shows the secure close removes it.
        QVERIFY(writeMarkedRows(path, QStringLiteral("persist"), 3));
        Sqlite sqlite;
        QVERIFY(sqlite.open(path, Sqlite::Deletion::Secure));
        int asked = 0;
        // The callback answers false when first asked and true when asked the second time, which
        // means stop.
        sqlite.setCancellation([&asked] { return ++asked >= 2; });
        {
            Sqlite::Transaction transaction(sqlite);
            QVERIFY(sqlite.executeNonQuery(QStringLiteral("DELETE FROM t;")));
            // A long statement is asked again and again, and stops when told.
            int visited = 0;
            // A recursive query of a million rows whose callback never stops on its own, so only
            // cancellation can end it. forEachRow returns false when cancelled.
            QVERIFY(!sqlite.forEachRow(
                QStringLiteral(
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000) "
                    "SELECT i FROM n;"),
                [&visited](const Sqlite::RowView&) { return ++visited > 0; }));
            // It was asked exactly twice: the first answer let the statement run on, the second
            // stopped it.
            QCOMPARE(asked, 2);
            QVERIFY(visited < 1000000);
        }
        // The transaction rolled back; the secure close still overwrote its journal.
        sqlite.close();
        // The cancelled transaction's DELETE was rolled back, so all 3 rows remain.
        QCOMPARE(rowCount(path), 3);
        QVERIFY(!QFileInfo::exists(path + QStringLiteral("-journal")));
    }

    void transactionGuardRollsBackUnlessCommitted()
    {
        Sandbox sandbox;
        const QString path = sandbox.homePath(QStringLiteral("guard.sqlite"));
        QVERIFY(writeMarkedRows(path, QStringLiteral("delete"), 3));
        Sqlite sqlite;
        QVERIFY(sqlite.open(path));
        {
            // The guard begins its transaction on construction.
            Sqlite::Transaction transaction(sqlite);
            QVERIFY(transaction.isActive());
            QVERIFY(sqlite.executeNonQuery(QStringLiteral("DELETE FROM t;")));
            // A second transaction cannot begin inside the first.
            Sqlite::Transaction nested(sqlite, Sqlite::Transaction::Kind::Deferred);
            // The nested guard is inactive, and committing it fails.
            QVERIFY(!nested.isActive());
            QVERIFY(!nested.commit());
        }
        // Leaving the scope without commit rolled the DELETE back, so all 3 rows are still there.
        QCOMPARE(rowCount(path), 3);
        {
            Sqlite::Transaction transaction(sqlite);
            QVERIFY(sqlite.executeNonQuery(QStringLiteral("DELETE FROM t WHERE id = 1;")));
            QVERIFY(transaction.commit());
            // After commit the guard is no longer active, so its destruction rolls nothing back.
            QVERIFY(!transaction.isActive());
        }
        QCOMPARE(rowCount(path), 2);
    }

    void deletionsRunAllOrNone()
    {
        Sandbox sandbox;
        const QString path = sandbox.homePath(QStringLiteral("deletions.sqlite"));
        QVERIFY(writeMarkedRows(path, QStringLiteral("delete"), 4));
        // A single empty parameter list, so its statement runs exactly once with nothing bound.
        const QList<QVariantList> once{QVariantList()};
        Sqlite sqlite;
        QVERIFY(sqlite.open(path, Sqlite::Deletion::Secure));
        // A statement that fails takes back what the ones before it did.
        QVERIFY(!sqlite.deleteInTransaction({{QStringLiteral("DELETE FROM t WHERE id = ?;"), {{1}, {2}}},
                                             {QStringLiteral("DELETE FROM missing;"), once}}));
        // Closing and counting with a fresh connection shows what is on disk.
        sqlite.close();
        QCOMPARE(rowCount(path), 4);
        QVERIFY(sqlite.open(path, Sqlite::Deletion::Secure));
        QVERIFY(sqlite.deleteInTransaction({{QStringLiteral("DELETE FROM t WHERE id = ?;"), {{1}, {2}}},
                                            {QStringLiteral("DELETE FROM t WHERE id = 3;"), once}}));
        sqlite.close();
        // 4 − ids 1, 2 and 3 = 1 row left.
        QCOMPARE(rowCount(path), 1);
    }

    void secureDeletionLeavesNeitherJournalNorLog_data()
    {
        QTest::addColumn<QString>("journalMode");
        QTest::newRow("rollback journal") << QStringLiteral("delete");
        QTest::newRow("write-ahead log") << QStringLiteral("wal");
    }

    void secureDeletionLeavesNeitherJournalNorLog()
    {
        QFETCH(QString, journalMode);
        Sandbox sandbox;
        const QString path = sandbox.homePath(QStringLiteral("cookies.sqlite"));
        // 200 rows are written, and the even ids are deleted below, leaving 100.
        QVERIFY(writeMarkedRows(path, journalMode, 200));
        {
            Sqlite sqlite;
            QVERIFY(sqlite.open(path, Sqlite::Deletion::Secure));
            QCOMPARE(sqlite.deletion(), Sqlite::Deletion::Secure);
            Sqlite::Transaction transaction(sqlite);
            QVERIFY(sqlite.executeNonQuery(QStringLiteral("DELETE FROM t WHERE id % 2 = 0;")));
            QVERIFY(transaction.commit());
            // Held alone until the close.
            Sqlite other;
            QVERIFY(other.open(path));
            QVERIFY(!other.executeQuery(QStringLiteral("SELECT id FROM t;")));
        }
        QVERIFY(!QFileInfo::exists(path + QStringLiteral("-journal")));
        QVERIFY(!QFileInfo::exists(path + QStringLiteral("-wal")));
        const QByteArray bytes = bytesOf(path);
        // Each odd id's marker must still be in the file bytes, and each even id's must be gone.
        // This shows the deleted rows were overwritten, not just unlinked.
        for (int i = 0; i < 200; ++i) {
            const QByteArray marker = QStringLiteral("marker-%1-").arg(i).toUtf8();
            QVERIFY2(bytes.contains(marker) == (i % 2 == 1), marker.constData());
        }
        QCOMPARE(rowCount(path), 100);
        QCOMPARE(pragma(path, QStringLiteral("integrity_check")), QStringLiteral("ok"));
        // The browser's own journal mode is what its next connection finds.
        QCOMPARE(pragma(path, QStringLiteral("journal_mode")), journalMode);
    }

    // A private copy reads what the browser would, its journal rolled back or its log read, and
    // leaves the file, its journal and its log as they were, whatever the connection deletes.
    void aPrivateCopyLeavesTheDatabaseAsItWas_data()
    {
        QTest::addColumn<QString>("journalMode");
        QTest::newRow("hot rollback journal") << QStringLiteral("delete");
        QTest::newRow("write-ahead log") << QStringLiteral("wal");
    }

    void aPrivateCopyLeavesTheDatabaseAsItWas()
    {
        QFETCH(QString, journalMode);
        Sandbox sandbox;
        const QString path = sandbox.homePath(QStringLiteral("Cookies"));
        // Each branch below leaves uncommitted state next to the file, and only a correct reader
        // makes sense of it.
        QVERIFY(writeMarkedRows(path, journalMode, 100));
        QStringList files{path};
        if (journalMode == QLatin1String("wal")) {
            // Rows only in the log, as an open connection leaves them.
            const QString held = sandbox.homePath(QStringLiteral("held"));
            Sqlite writer;
            QVERIFY(writer.open(path));
            // With automatic checkpoints off, the deletion stays in the log and the main file
            // keeps all 100 rows.
            QVERIFY(writer.executeQuery(QStringLiteral("PRAGMA wal_autocheckpoint=0;")));
            QVERIFY(writer.executeNonQuery(QStringLiteral("DELETE FROM t WHERE id >= 90;")));
            // The file and log are copied while the writer is still open. Closing the writer would
            // checkpoint and remove the log, so the copies are put back afterwards. Readers should
            // then see 100 − 10 = 90 rows.
            QVERIFY(QFile::copy(path, held) &&
                    QFile::copy(path + QStringLiteral("-wal"), held + QStringLiteral("-wal")));
            writer.close();
            QVERIFY(QFile::remove(path) && QFile::rename(held, path));
            QVERIFY(QFile::rename(held + QStringLiteral("-wal"), path + QStringLiteral("-wal")));
            files.append(path + QStringLiteral("-wal"));
        } else {
            // A journal left by a writer that died mid-transaction: the database holds some of its
            // changes, the journal the pages to roll back.
            const QString held = sandbox.homePath(QStringLiteral("held"));
            Sqlite writer;
            QVERIFY(writer.open(path));
            // A one-page cache forces changed pages into the database file before commit, while
            // the journal holds their originals.
            QVERIFY(writer.executeQuery(QStringLiteral("PRAGMA cache_size=1;"))); // spills into the file
            QVERIFY(writer.beginTransaction());
            QVERIFY(writer.executeNonQuery(QStringLiteral("DELETE FROM t WHERE id >= 10;")));
            QVERIFY(QFile::copy(path, held) &&
                    QFile::copy(path + QStringLiteral("-journal"), held + QStringLiteral("-journal")));
            // The copies keep the mid-transaction state. Rolling back here only cleans up the live
            // writer's files, which are replaced next.
            QVERIFY(writer.rollback());
            writer.close();
            QVERIFY(QFile::remove(path) && QFile::rename(held, path));
            QVERIFY(QFile::rename(held + QStringLiteral("-journal"), path + QStringLiteral("-journal")));
            files.append(path + QStringLiteral("-journal"));
        }
        // Records each file's bytes and modification time, to compare after the private copy is
        // used.
        QMap<QString, QByteArray> before;
        QMap<QString, QDateTime> times;
        for (const QString& file : files) {
            before.insert(file, bytesOf(file));
            times.insert(file, QFileInfo(file).lastModified());
        }
        {
            Sqlite copy;
            // In PrivateCopy mode the connection reports the original path.
            QVERIFY(copy.open(path, Sqlite::Deletion::PrivateCopy));
            QCOMPARE(copy.filePath(), path);
            // The copy reads what a browser would: 90 rows with the log applied, or all 100 with
            // the hot journal rolled back.
            QCOMPARE(copy.executeQuery(QStringLiteral("SELECT id FROM t;"))->size(),
                     journalMode == QLatin1String("wal") ? 90 : 100);
            QVERIFY(copy.deleteInTransaction({{QStringLiteral("DELETE FROM t;"), {QVariantList()}}}));
            // The copy itself sees the deletion, while the originals checked next are untouched.
            QCOMPARE(copy.executeQuery(QStringLiteral("SELECT id FROM t;"))->size(), 0);
        }
        for (const QString& file : files) {
            QCOMPARE(bytesOf(file), before.value(file));
            QCOMPARE(QFileInfo(file).lastModified(), times.value(file));
        }
        // Nothing to copy, or no regular file: no connection, and no file made.
        Sqlite none;
        QVERIFY(!none.open(sandbox.homePath(QStringLiteral("missing")), Sqlite::Deletion::PrivateCopy));
        QVERIFY(!QFileInfo::exists(sandbox.homePath(QStringLiteral("missing"))));
        QVERIFY(mkfifo(QFile::encodeName(sandbox.homePath(QStringLiteral("fifo"))).constData(), 0600) == 0);
        QVERIFY(!none.open(sandbox.homePath(QStringLiteral("fifo")), Sqlite::Deletion::PrivateCopy));
    }

    // Held exclusively (a browser in exclusive locking mode), a database reads no better from a copy
    // than it would directly; a mere reader does not stop the copy.
    void aPrivateCopyIsRefusedWhereReadingIs()
    {
        Sandbox sandbox;
        const QString path = sandbox.homePath(QStringLiteral("Login Data"));
        QVERIFY(writeMarkedRows(path, QStringLiteral("delete"), 10));
        {
            Sqlite reader;
            QVERIFY(reader.open(path));
            // The reader's deferred transaction, with a SELECT run inside it, holds a read lock
            // while the copy is made.
            QVERIFY(reader.beginDeferredTransaction());
            QVERIFY(reader.executeQuery(QStringLiteral("SELECT id FROM t;")));
            Sqlite copy;
            QVERIFY(copy.open(path, Sqlite::Deletion::PrivateCopy));
            QCOMPARE(copy.executeQuery(QStringLiteral("SELECT id FROM t;"))->size(), 10);
            QVERIFY(reader.rollback());
        }
        Sqlite browser;
        QVERIFY(browser.open(path));
        // In exclusive locking mode, the UPDATE's write lock is kept after the statement until the
        // connection closes.
        QVERIFY(browser.executeQuery(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE;")));
        QVERIFY(browser.executeNonQuery(QStringLiteral("UPDATE t SET value = 'x';")));
        Sqlite copy;
        // The copy is refused while the exclusive lock is held, and succeeds once that connection
        // closes.
        QVERIFY(!copy.open(path, Sqlite::Deletion::PrivateCopy));
        browser.close();
        QVERIFY(copy.open(path, Sqlite::Deletion::PrivateCopy));
    }

    void secureDeletionTouchesNoFolderInPlaceOfTheJournal()
    {
        Sandbox sandbox;
        const QString path = sandbox.homePath(QStringLiteral("cookies.sqlite"));
        QVERIFY(writeMarkedRows(path, QStringLiteral("delete"), 5));
        // A folder stands at the path the rollback journal would take, with a file inside it.
        QVERIFY(sandbox.writeFile(QStringLiteral("cookies.sqlite-journal/inside"), "keep"));
        {
            Sqlite sqlite;
            QVERIFY(sqlite.open(path, Sqlite::Deletion::Secure));
            Sqlite::Transaction transaction(sqlite);
            (void)sqlite.executeNonQuery(QStringLiteral("DELETE FROM t;"));
        }
        // The folder's contents are left as they were.
        QCOMPARE(bytesOf(path + QStringLiteral("-journal/inside")), QByteArray("keep"));
        // SQLite reads nothing while a folder stands where its journal goes.
        QVERIFY(QDir(path + QStringLiteral("-journal")).removeRecursively());
        QCOMPARE(rowCount(path), 5);
    }

    void fullDiskRollsBackAndLosesNothing()
    {
        // Mounting the small file system needs root, so the test is skipped without it.
        if (geteuid() != 0)
            QSKIP("mounting a small file system needs root");
        Sandbox sandbox;
        const QString folder = sandbox.homePath(QStringLiteral("small"));
        SmallFileSystem small(folder, "400k");
        if (!small.isMounted())
            QSKIP("no tmpfs can be mounted here");
        const QString path = folder + QStringLiteral("/cookies.sqlite");
        // At about 210 bytes of text each, the 500 rows take part of the 400k before the filler
        // takes the rest.
        QVERIFY(writeMarkedRows(path, QStringLiteral("delete"), 500));
        // Fill what is left, so that the journal finds no room.
        QFile filler(folder + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray chunk(4096, 'f');
        // Writes 4096-byte chunks until a write comes up short or a flush fails, which is when the
        // file system is full.
        while (filler.write(chunk) == chunk.size() && filler.flush()) {
        }
        filler.close();
        {
            Sqlite sqlite;
            QVERIFY(sqlite.open(path, Sqlite::Deletion::Secure));
            Sqlite::Transaction transaction(sqlite);
            QVERIFY(transaction.isActive());
            // The transaction began, but the DELETE fails because the journal finds no room.
            QVERIFY(!sqlite.executeNonQuery(QStringLiteral("DELETE FROM t;")));
        }
        // All 500 rows remain and the file passes its integrity check.
        QCOMPARE(rowCount(path), 500);
        QCOMPARE(pragma(path, QStringLiteral("integrity_check")), QStringLiteral("ok"));
    }

    void rowsStreamOneAtATime()
    {
        Sandbox sandbox;
        // Constructing with a path opens the database.
        Sqlite database(sandbox.homePath(QStringLiteral("stream.sqlite")));
        QVERIFY(database.executeNonQuery(QStringLiteral("CREATE TABLE t(a, b);")));
        // The first column holds an integer, a real, the text '3' and another integer. The second
        // holds text, a NULL and a blob.
        QVERIFY(database.executeNonQuery(
            QStringLiteral("INSERT INTO t VALUES(1, 'x'), (2.5, NULL), ('3', x'00ff'), (4, 'y');")));
        QList<std::optional<qint64>> integers;
        QVariantList texts;
        // The third argument binds qint64(1) to the ? in the WHERE clause.
        QVERIFY(database.forEachRow(QStringLiteral("SELECT a, b FROM t WHERE rowid >= ? ORDER BY rowid;"),
                                    [&](const Sqlite::RowView& row) {
                                        // integer() returns a value only for the INTEGER storage
                                        // class, so 2.5 and the text '3' give nullopt.
                                        integers.append(row.integer(0));
                                        // value() gives a QString for text, a null variant for
                                        // NULL and a QByteArray for a blob.
                                        texts.append(row.value(1));
                                        return true;
                                    },
                                    {qint64(1)}));
        QCOMPARE(integers, (QList<std::optional<qint64>>{1, std::nullopt, std::nullopt, 4}));
        QCOMPARE(texts.at(0), QVariant(QStringLiteral("x")));
        QVERIFY(texts.at(1).isNull());
        QCOMPARE(texts.at(2), QVariant(QByteArray("\x00\xff", 2)));
        // Stopping early is not reaching the end; a statement that does not prepare gives no row.
        int visited = 0;
        // The callback answers false on its second row, so iteration stops there and forEachRow
        // returns false.
        QVERIFY(!database.forEachRow(QStringLiteral("SELECT a FROM t;"),
                                     [&](const Sqlite::RowView&) { return ++visited < 2; }));
        QCOMPARE(visited, 2);
        // A statement that fails to prepare never calls the callback, which is why visited stays
        // at 2.
        QVERIFY(!database.forEachRow(QStringLiteral("SELECT nothing FROM nowhere;"),
                                     [&](const Sqlite::RowView&) { return ++visited > 0; }));
        QCOMPARE(visited, 2);
    }

    void classOperations()
    {
        // The version reported is the linked SQLite library's, such as 3.x.y.
        QVERIFY(Sqlite::version().startsWith(QLatin1String("3.")));
        const QString uuid = Sqlite::createUuid();
        // 36 characters = 32 hex digits plus 4 hyphens, in a form QUuid can parse. Two calls give
        // different values.
        QCOMPARE(uuid.size(), 36);
        QVERIFY(!QUuid::fromString(uuid).isNull());
        QVERIFY(Sqlite::createUuid() != uuid);
    }
};

// Generates a main that runs the test object under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(SqliteTest)
#include "SqliteTest.moc"
