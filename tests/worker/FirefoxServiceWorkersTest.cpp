/*
 * Tests FirefoxServiceWorkers, which rewrites a profile's serviceworker.txt to drop the
 * registrations of sites not on the keep list. The file holds a version line followed by blocks,
 * each closed by a "#" line, and blocksOf splits those blocks out for comparison. The tests run
 * over the real profile unpacked from firefox.tar.gz and over hand-built contents that
 * withoutOthers must refuse. They also check a locked profile and a keep-all list. An optional run
 * with the real browser cleans site storage first and then the workers.
 */
#include "worker/FirefoxServiceWorkers.h"
#include "LockHolder.h"
#include "Sandbox.h"
#include "SiteDataSupport.h"
#include "worker/FirefoxSiteStorage.h"

#include <QFile>
#include <QTest>

using namespace SiteDataSupport;

namespace {

const KeepList keepFavourite{{QStringLiteral("127.0.0.1")}, false};

// The registrations' blocks of the file, each with its "#" line.
QByteArrayList blocksOf(const QByteArray& content)
{
    QByteArrayList blocks;
    // Starts just after the version line. With no newline, indexOf returns -1, `at` becomes 0 and
    // the loop never runs.
    qsizetype at = content.indexOf('\n') + 1;
    while (at > 0 && at < content.size()) {
        // A block runs up to and including "\n#\n". The next block then starts with the blank line
        // that precedes its scope, so every block begins with "\n". A trailing piece without a
        // terminator is left out.
        const qsizetype end = content.indexOf("\n#\n", at);
        if (end < 0)
            break;
        blocks.append(content.mid(at, end + 3 - at));
        at = end + 3;
    }
    return blocks;
}

} // namespace

class FirefoxServiceWorkersTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The file written by the real Firefox: the registrations of the sites not kept go (the one of
    // 127.0.0.2 partitioned under the favourite included); the favourite's stays byte for byte.
    void passOverRealProfile()
    {
        Sandbox sandbox;
        const QString profile = sandbox.homePath(QStringLiteral("profile"));
        QVERIFY(unpack(QStringLiteral("firefox.tar.gz"), profile));
        const QString file = profile + QStringLiteral("/serviceworker.txt");
        const QByteArray before = fileBytes(file);
        const QByteArrayList blocks = blocksOf(before);
        QCOMPARE(blocks.size(), 4);
        QByteArray favourite;
        for (const QByteArray& block : blocks) {
            if (block.startsWith("\nhttp://127.0.0.1:8601/\n"))
                favourite = block;
        }
        QVERIFY(favourite.contains("worker.js?id=worker-http%3A%2F%2F127.0.0.1%3A8601"));
        // Three registrations go, and the file becomes the original version line followed by the
        // favourite's block, byte for byte.
        QCOMPARE(FirefoxServiceWorkers::clean(profile, keepFavourite, SecureRemoval(true)), 3);
        QCOMPARE(fileBytes(file), before.left(before.indexOf('\n') + 1) + favourite);
        // A second pass removes nothing and leaves the file unchanged.
        QCOMPARE(FirefoxServiceWorkers::clean(profile, keepFavourite, SecureRemoval(false)), 0);
        QCOMPARE(fileBytes(file), before.left(before.indexOf('\n') + 1) + favourite);
    }

    // A file of another version, with a block that does not end or whose scope does not read, or of a
    // profile in use, is left whole.
    void unreadableFilesStay()
    {
        const QByteArray block = "\nhttps://other.org/\nhttps://other.org/w.js\nfalse\n#\n";
        qint64 removed = 0;
        // Under version 12, both foreign three-line blocks go, leaving only the version line, and
        // `removed` is set to 2.
        QCOMPARE(FirefoxServiceWorkers::withoutOthers("12\n" + block + block, keepFavourite, &removed),
                 QByteArray("12\n"));
        QCOMPARE(removed, 2);
        const QByteArray kept = "\nmoz-extension://abc/\nmoz-extension://abc/w.js\n#\n";
        // Version 9 accepts a two-line block, and the moz-extension scope is kept. The same block
        // under version 12 is refused in the list below, so the version decides the shape of a
        // block.
        QCOMPARE(FirefoxServiceWorkers::withoutOthers("9\n" + kept + block, keepFavourite, &removed),
                 "9\n" + kept);
        // Each of these is refused with `removed` left at 0: versions 13, 3 and x, a block missing
        // its end, a scope with two colons, an empty block, a version line with no newline, and a
        // block of the wrong shape for version 12.
        for (const QByteArray& content : {"13\n" + block, "3\n" + block, "x\n" + block,
                                          "12\n" + block.chopped(2), QByteArray("12\n\nhttps://a:b:c/\n#\n"),
                                          QByteArray("12\n\n#\n"), QByteArray("12"), "12\n" + kept}) {
            QVERIFY2(!FirefoxServiceWorkers::withoutOthers(content, keepFavourite, &removed),
                     content.constData());
            QCOMPARE(removed, 0);
        }

        Sandbox sandbox;
        const QString profile = sandbox.homePath(QStringLiteral("profile"));
        QVERIFY(sandbox.writeFile(QStringLiteral("profile/serviceworker.txt"), "12\n" + block));
        {
            const LockHolder lock(profile + QStringLiteral("/.parentlock"));
            QVERIFY(lock.isLocked());
            // With the lock held, clean leaves the file whole and reports 0.
            QCOMPARE(FirefoxServiceWorkers::clean(profile, keepFavourite, SecureRemoval(false)), 0);
            QCOMPARE(fileBytes(profile + QStringLiteral("/serviceworker.txt")), "12\n" + block);
        }
        // An empty host list with the flag set removes nothing.
        QCOMPARE(FirefoxServiceWorkers::clean(profile, KeepList{{}, true}, SecureRemoval(false)), 0);
        // Once unlocked, the one foreign block goes and only the version line is left.
        QCOMPARE(FirefoxServiceWorkers::clean(profile, keepFavourite, SecureRemoval(false)), 1);
        QCOMPARE(fileBytes(profile + QStringLiteral("/serviceworker.txt")), QByteArray("12\n"));
    }

    // Optional, with the real browser: after the pass Firefox starts with the favourite's worker and
    // none of the others'.
    void realBrowserKeepsOnlyTheFavouritesWorker()
    {
        QString skip;
        if (!browserAvailable(QStringLiteral("firefox"), &skip))
            QSKIP(qPrintable(skip));
        Sandbox sandbox;
        const QString profile = sandbox.homePath(QStringLiteral("firefox"));
        QVERIFY(browse(QStringLiteral("write"), QStringLiteral("firefox"), profile));
        // Site storage is cleaned first (two origins) and the workers after (three), before
        // Firefox reads the profile again.
        QCOMPARE(FirefoxSiteStorage::clean(profile, keepFavourite, SecureRemoval(false)), 2);
        QCOMPARE(FirefoxServiceWorkers::clean(profile, keepFavourite, SecureRemoval(true)), 3);
        const auto report = browse(QStringLiteral("read"), QStringLiteral("firefox"), profile);
        QVERIFY(report);
        // workersMismatch returns an empty string when the report matches; otherwise it describes
        // the difference.
        const QString wrong = workersMismatch(*report);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }
};

QTEST_GUILESS_MAIN(FirefoxServiceWorkersTest)
#include "FirefoxServiceWorkersTest.moc"
