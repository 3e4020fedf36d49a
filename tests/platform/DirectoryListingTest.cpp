/*
 * Tests DirectoryListing's three lookups against real files, links, a fifo and missing paths in a
 * Sandbox home. identityOf is expected to describe the item a path names without following a final
 * link, typeFollowingLinks to report the type of whatever a link leads to, and linkTarget to
 * return a link's stored text. Paths go in as encoded bytes, and each lookup signals an absent
 * answer with an empty optional.
 */
#include "platform/DirectoryListing.h"
#include "Sandbox.h"

#include <QFile>
#include <QTest>

#include <sys/stat.h>

class DirectoryListingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void identityIsTheItemItself()
    {
        Sandbox sandbox;
        QVERIFY(sandbox.writeFile(QStringLiteral("file"), "x"));
        QVERIFY(
            QFile::link(sandbox.homePath(QStringLiteral("file")), sandbox.homePath(QStringLiteral("link"))));
        const auto file =
            DirectoryListing::identityOf(QFile::encodeName(sandbox.homePath(QStringLiteral("file"))));
        const auto again =
            DirectoryListing::identityOf(QFile::encodeName(sandbox.homePath(QStringLiteral("./file"))));
        const auto link =
            DirectoryListing::identityOf(QFile::encodeName(sandbox.homePath(QStringLiteral("link"))));
        QVERIFY(file && again && link);
        // ./file gives the same inode as file, so identity does not depend on how the path is
        // spelled.
        QCOMPARE(again->inode, file->inode);
        // A link is an item of its own, never its target.
        QVERIFY(link->inode != file->inode);
        // A missing path has no identity.
        QVERIFY(
            !DirectoryListing::identityOf(QFile::encodeName(sandbox.homePath(QStringLiteral("missing")))));
    }

    void typeFollowingLinksIsThatOfTheTarget()
    {
        Sandbox sandbox;
        QVERIFY(sandbox.writeFile(QStringLiteral("file"), "x"));
        const QByteArray fifo = QFile::encodeName(sandbox.homePath(QStringLiteral("fifo")));
        // mkfifo returns 0 on success; the fifo is the case that is neither file nor directory.
        QCOMPARE(mkfifo(fifo.constData(), 0600), 0);
        QVERIFY(
            QFile::link(sandbox.homePath(QStringLiteral("file")), sandbox.homePath(QStringLiteral("link"))));
        // A link to an absolute path that does not exist, so there is no target to take a type
        // from.
        QVERIFY(QFile::link(sandbox.homePath(QStringLiteral("gone")),
                            sandbox.homePath(QStringLiteral("dangling"))));
        const auto typeOf = [&](const char* name) {
            return DirectoryListing::typeFollowingLinks(
                QFile::encodeName(sandbox.homePath(QLatin1String(name))));
        };
        QCOMPARE(typeOf("link"), DirectoryEntry::Type::File);
        QCOMPARE(typeOf("fifo"), DirectoryEntry::Type::Other);
        // The home folder itself, reached through ".".
        QCOMPARE(typeOf("."), DirectoryEntry::Type::Directory);
        // A dangling link gives no type at all, not the type of the link.
        QCOMPARE(typeOf("dangling"), std::nullopt);
    }

    // A link's target as written, never resolved; no link (or one reached through a link) has none.
    void linkTargetIsWhatTheLinkHolds()
    {
        Sandbox sandbox;
        QVERIFY(sandbox.writeFile(QStringLiteral("real/file"), "x"));
        // A relative target with a ./ step; it must come back byte for byte, not normalized.
        QVERIFY(
            QFile::link(QStringLiteral("../real/./file"), sandbox.homePath(QStringLiteral("real/relative"))));
        QVERIFY(QFile::link(sandbox.homePath(QStringLiteral("real")),
                            sandbox.homePath(QStringLiteral("linked"))));
        QVERIFY(QFile::link(QStringLiteral("gone"), sandbox.homePath(QStringLiteral("dangling"))));
        const auto targetOf = [&](const char* name) {
            return DirectoryListing::linkTarget(QFile::encodeName(sandbox.homePath(QLatin1String(name))));
        };
        QCOMPARE(targetOf("real/relative"), QByteArray("../real/./file"));
        QCOMPARE(targetOf("linked"), QFile::encodeName(sandbox.homePath(QStringLiteral("real"))));
        QCOMPARE(targetOf("dangling"), QByteArray("gone"));
        // A regular file and a directory are no links, so they have no target.
        QCOMPARE(targetOf("real/file"), std::nullopt);
        QCOMPARE(targetOf("real"), std::nullopt);
        QCOMPARE(targetOf("missing"), std::nullopt);
        // linked leads to real, where relative is a link, yet a path that passes through a link
        // gets no target.
        QCOMPARE(targetOf("linked/relative"), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(DirectoryListingTest)
#include "DirectoryListingTest.moc"
