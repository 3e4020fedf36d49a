/*
 * Tests SecureDelete::wipe and SecureRemoval::remove. A wipe overwrites file bytes in place with a
 * pass pattern, keeps each file's size and leaves files and folders where they are; secure removal
 * overwrites and then deletes. Helpers write and read files, and when the test runs as root they
 * run an action as the user "nobody" in a forked child, so permission failures still occur. The
 * cases cover pass patterns, large files and files resized mid-wipe, trees with hidden and unusual
 * names, and missing paths. They also cover symbolic and hard links, and read-only or unreadable
 * entries that must stop the walk.
 */
#include "worker/SecureDelete.h"
#include "Sandbox.h"
#include "platform/DirectoryListing.h"
#include "worker/SecureRemoval.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <atomic>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Returns a marker that matches no expected contents when the file cannot be opened. A missing
// file then fails a comparison instead of looking empty.
QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Creates parent folders first, so tests can write deep paths in one call. Returns true only when
// every byte was written.
bool write(const QString& path, const QByteArray& contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(contents) == contents.size();
}

// Runs `action` as a user that may not write a read-only file of root's (root may write any file);
// `path` gets `mode` and the folders above it in the sandbox become passable for that user. nullopt
// when that user cannot be had.
std::optional<bool> asUnprivileged(const Sandbox& sandbox, const QString& path,
                                   const std::function<bool()>& action, mode_t mode = 0755)
{
    // When not running as root, the current user already cannot write a read-only file, so the
    // action runs in this process.
    if (geteuid() != 0)
        return action();
    const passwd* nobody = getpwnam("nobody");
    if (!nobody)
        return std::nullopt;
    // top is the folder that holds the sandbox home. The loop walks from path up to and including
    // top: path gets the requested mode and each folder above it gets 0755, so nobody can reach
    // it. With mode 0777, for example, nobody can also create and delete entries in path.
    const QString top = QFileInfo(sandbox.home()).absolutePath();
    for (QString folder = path; folder.startsWith(top); folder = QFileInfo(folder).absolutePath())
        chmod(QFile::encodeName(folder).constData(), folder == path ? mode : 0755);
    // The id change happens only in the forked child, so this process stays root. _exit keeps the
    // parent's exit handlers and buffered output from running in the child.
    const pid_t child = fork();
    if (child == 0) {
        // Exit code 2 means nobody's ids could not be taken on, kept apart from the action's own 0
        // or 1.
        if (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
            _exit(2);
        _exit(action() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A signal or exit code 2 means the check could not run. That is reported as nullopt, not as
    // the action failing.
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1)
        return std::nullopt;
    return WEXITSTATUS(status) == 0;
}

// Wipes with the default pass as nobody, with path at mode 0755.
std::optional<bool> wipeAsUnprivileged(const Sandbox& sandbox, const QString& path)
{
    return asUnprivileged(sandbox, path, [&] { return SecureDelete::wipe(path); });
}

// A tree of six files, "file3" read-only; the others may be written by anyone.
bool writeTreeWithReadOnlyFile(const QString& tree)
{
    // file3 gets only read bits, so no user but root may open it for writing. The others are
    // writable by anyone, so nobody can overwrite them even in a root run.
    for (int i = 0; i < 6; ++i) {
        const QString file = tree + QStringLiteral("/file%1").arg(i);
        const QFileDevice::Permissions readable = QFileDevice::ReadOwner | QFileDevice::ReadOther;
        if (!write(file, "original") ||
            !QFile::setPermissions(
                file, i == 3 ? readable : readable | QFileDevice::WriteOwner | QFileDevice::WriteOther))
            return false;
    }
    return true;
}

} // namespace

class SecureDeleteTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A zero-length file has nothing to overwrite. The wipe still succeeds and neither removes the
    // file nor grows it.
    void emptyFileStaysEmpty()
    {
        Sandbox sandbox;
        const QString path = sandbox.homePath(QStringLiteral("empty"));
        QVERIFY(write(path, QByteArray()));
        QVERIFY(SecureDelete::wipe(path));
        QVERIFY(QFileInfo::exists(path));
        QCOMPARE(QFileInfo(path).size(), 0);
    }

    // Pass 1 fills every byte with 0x55 and pass 2 with 0xAA. Pass 3 repeats a 1024-byte random
    // block: 2500 bytes are two whole blocks plus the first 452 bytes of a third. Passes 0 and 4
    // are refused and leave the size at 2500.
    void eachPassCoversTheFileAndKeepsItsSize()
    {
        Sandbox sandbox;
        const QString path = sandbox.homePath(QStringLiteral("data"));
        QVERIFY(write(path, QByteArray(2500, 'x')));
        QVERIFY(SecureDelete::wipe(path, 1));
        QCOMPARE(contentsOf(path), QByteArray(2500, '\x55'));
        QVERIFY(SecureDelete::wipe(path, 2));
        QCOMPARE(contentsOf(path), QByteArray(2500, '\xAA'));
        QVERIFY(SecureDelete::wipe(path, 3));
        const QByteArray random = contentsOf(path);
        QCOMPARE(random.size(), 2500);
        const QByteArray block = random.left(1024);
        QCOMPARE(random, block + block + block.left(452));
        QVERIFY(!random.contains('\xFF'));
        // The block holds at least two different byte values, so pass 3 is not a fill with one
        // value.
        QVERIFY(block.count(block.at(0)) < 1024); // not one repeated byte

        // A fresh seed each time: two third passes give different blocks.
        QVERIFY(SecureDelete::wipe(path, 3));
        QVERIFY(contentsOf(path).left(1024) != block);

        QVERIFY(!SecureDelete::wipe(path, 0));
        QVERIFY(!SecureDelete::wipe(path, 4));
        QCOMPARE(contentsOf(path).size(), 2500);
    }

    // 3 MiB plus 17 bytes leaves a short tail after the whole mebibytes; any 0xFF left in that
    // tail fails the check. wipeContentsofDir is given a plain file here and must overwrite it
    // like wipe.
    void largeFileOverwrittenToItsEnd()
    {
        Sandbox sandbox;
        const QString path = sandbox.homePath(QStringLiteral("large"));
        const qint64 size = 3 * 1024 * 1024 + 17;
        QVERIFY(write(path, QByteArray(size, '\xFF')));
        QVERIFY(SecureDelete::wipeContentsofDir(path));
        const QByteArray after = contentsOf(path);
        QCOMPARE(after.size(), size);
        QVERIFY(!after.contains('\xFF'));
    }

    // A file that another writer shrinks or extends while it is overwritten is not the file that
    // was measured: the wipe fails (the caller leaves it) and never writes past the end it measured.
    void fileThatChangesSizeMeanwhileFailsTheWipe_data()
    {
        QTest::addColumn<qint64>("newSize");
        QTest::newRow("shrinks") << qint64(1000);
        QTest::newRow("grows") << qint64(64 * 1024 * 1024 + 4096);
    }

    // The writer thread spins on the first byte until the wipe changes it, then truncates the file
    // to newSize. finished ends the spin if the wipe returns first. The 64 MiB file gives the
    // resize time to land while the wipe is still writing.
    void fileThatChangesSizeMeanwhileFailsTheWipe()
    {
        QFETCH(qint64, newSize);
        Sandbox sandbox;
        const QString path = sandbox.homePath(QStringLiteral("changing"));
        QVERIFY(write(path, QByteArray(64 * 1024 * 1024, 'x')));
        const QByteArray file = QFile::encodeName(path);
        std::atomic<bool> resized = false;
        std::atomic<bool> finished = false;
        // Resizes the file as soon as the first pass has begun.
        std::thread writer([&] {
            const int fd = open(file.constData(), O_RDWR | O_CLOEXEC);
            char first = 'x';
            while (fd >= 0 && pread(fd, &first, 1, 0) == 1 && first == 'x' && !finished) {
            }
            // resized stays false if the wipe finished before the first byte changed or the file
            // could not be opened. That fails the test rather than letting it pass without a
            // resize.
            resized = fd >= 0 && !finished && ftruncate(fd, newSize) == 0;
            if (fd >= 0)
                close(fd);
        });
        const bool wiped = SecureDelete::wipe(path);
        finished = true;
        writer.join();
        QVERIFY(resized);
        QVERIFY(!wiped);
        const qint64 original = 64 * 1024 * 1024;
        // A grown file must end at exactly newSize, so nothing was written past the 64 MiB the
        // wipe measured.
        if (newSize > original)
            QCOMPARE(QFileInfo(path).size(), newSize);
        else // a write already under way when the file was cut may land past the cut, never past the old end
            QVERIFY(QFileInfo(path).size() <= original);
    }

    // Files at several depths, a dotfile, and a name holding UTF-8, a quote and a newline must all
    // be overwritten. The empty folder must survive.
    void folderTreeOverwrittenFoldersKept()
    {
        Sandbox sandbox;
        const QString top = sandbox.homePath(QStringLiteral("tree"));
        QVERIFY(write(top + QStringLiteral("/a"), "first"));
        QVERIFY(write(top + QStringLiteral("/sub/.hidden"), "second"));
        QVERIFY(write(top + QStringLiteral("/sub/deeper/b\xc3\xa9'\n"), "third"));
        QVERIFY(QDir().mkpath(top + QStringLiteral("/emptyFolder")));
        QVERIFY(SecureDelete::wipe(top));
        for (const QString& file : {QStringLiteral("/a"), QStringLiteral("/sub/.hidden"),
                                    QStringLiteral("/sub/deeper/b\xc3\xa9'\n")}) {
            const QByteArray after = contentsOf(top + file);
            QVERIFY2(after != "first" && after != "second" && after != "third", qPrintable(file));
            QVERIFY(!after.contains('\xFF'));
        }
        QVERIFY(QFileInfo(top + QStringLiteral("/emptyFolder")).isDir());
    }

    // A missing path, a path under a missing folder, and a missing folder given to
    // wipeContentsofDir all count as success.
    void nothingThereIsSuccess()
    {
        Sandbox sandbox;
        QVERIFY(SecureDelete::wipe(sandbox.homePath(QStringLiteral("missing"))));
        QVERIFY(SecureDelete::wipe(sandbox.homePath(QStringLiteral("missing/deeper"))));
        QVERIFY(SecureDelete::wipeContentsofDir(sandbox.homePath(QStringLiteral("missing"))));
    }

    // tree holds its own file, a symbolic link to an outside file, one to an outside folder, and a
    // hard link to an outside file. Wiping the tree, or the link directly with the default or a
    // given pass, must overwrite only "own". The hard link is a second name for outside data, so
    // it must be left alone too.
    void linksAndHardLinksAreNeverWrittenThrough()
    {
        Sandbox sandbox;
        const QString outside = sandbox.homePath(QStringLiteral("outside.txt"));
        const QString outsideFolder = sandbox.homePath(QStringLiteral("outsideFolder"));
        const QString shared = sandbox.homePath(QStringLiteral("shared.txt"));
        QVERIFY(write(outside, "keep me"));
        QVERIFY(write(outsideFolder + QStringLiteral("/inner"), "keep me too"));
        QVERIFY(write(shared, "two names"));
        const QString tree = sandbox.homePath(QStringLiteral("tree"));
        QVERIFY(write(tree + QStringLiteral("/own"), "mine"));
        QVERIFY(QFile::link(outside, tree + QStringLiteral("/fileLink")));
        QVERIFY(QFile::link(outsideFolder, tree + QStringLiteral("/folderLink")));
        QCOMPARE(::link(QFile::encodeName(shared).constData(),
                        QFile::encodeName(tree + QStringLiteral("/hardLink")).constData()),
                 0);

        QVERIFY(SecureDelete::wipe(tree));
        QVERIFY(SecureDelete::wipe(tree + QStringLiteral("/fileLink")));
        QVERIFY(SecureDelete::wipe(tree + QStringLiteral("/fileLink"), 1));
        QVERIFY(contentsOf(tree + QStringLiteral("/own")) != "mine");
        QCOMPARE(contentsOf(outside), QByteArray("keep me"));
        QCOMPARE(contentsOf(outsideFolder + QStringLiteral("/inner")), QByteArray("keep me too"));
        QCOMPARE(contentsOf(shared), QByteArray("two names"));

        // Removal takes the links themselves, never what they point to.
        QCOMPARE(SecureRemoval(true).remove(tree), FileResult::Done);
        QVERIFY(!QFileInfo::exists(tree));
        QCOMPARE(contentsOf(outside), QByteArray("keep me"));
        QCOMPARE(contentsOf(outsideFolder + QStringLiteral("/inner")), QByteArray("keep me too"));
        QCOMPARE(contentsOf(shared), QByteArray("two names"));
    }

    // Library/Caches is a link to an outside folder, so Library/Caches/Cache resolves outside the
    // tree. The wipe fails and removal is Refused rather than going through the link.
    void linkInThePathIsNotFollowed()
    {
        Sandbox sandbox;
        const QString outsideFolder = sandbox.homePath(QStringLiteral("outsideFolder"));
        QVERIFY(write(outsideFolder + QStringLiteral("/Cache/file"), "keep"));
        QVERIFY(QDir().mkpath(sandbox.homePath(QStringLiteral("Library"))));
        QVERIFY(QFile::link(outsideFolder, sandbox.homePath(QStringLiteral("Library/Caches"))));
        const QString target = sandbox.homePath(QStringLiteral("Library/Caches/Cache"));
        QVERIFY(!SecureDelete::wipe(target));
        QCOMPARE(SecureRemoval(false).remove(target), FileResult::Refused);
        QCOMPARE(contentsOf(outsideFolder + QStringLiteral("/Cache/file")), QByteArray("keep"));
    }

    // As nobody, file3 cannot be written, so the wipe fails. The listing order then shows where
    // the walk stopped.
    void readOnlyFileStopsTheWipeAndTheRemoval()
    {
        Sandbox sandbox;
        const QString tree = sandbox.homePath(QStringLiteral("tree"));
        QVERIFY(writeTreeWithReadOnlyFile(tree));
        QCOMPARE(wipeAsUnprivileged(sandbox, tree), std::optional(false));

        // Files listed after the read-only one are untouched; the ones before were overwritten.
        const auto entries = DirectoryListing::list(tree);
        QVERIFY(entries);
        // DirectoryListing's order is taken as the walk order. Every file listed before file3 must
        // have changed, and every file after it must still read "original".
        bool afterReadOnly = false;
        for (const DirectoryEntry& entry : *entries) {
            const QByteArray contents = contentsOf(tree + QLatin1Char('/') + entry.displayName());
            if (entry.name == "file3") {
                afterReadOnly = true;
                QCOMPARE(contents, QByteArray("original"));
            } else {
                QCOMPARE(contents == "original", afterReadOnly);
            }
        }
    }

    // A secure removal overwrites and removes in one walk: the files before the one it cannot
    // overwrite are gone, that one and the ones after it are untouched, and the folder stays.
    void secureRemovalStopsAtTheFileItCannotOverwrite()
    {
        Sandbox sandbox;
        const QString tree = sandbox.homePath(QStringLiteral("tree"));
        QVERIFY(writeTreeWithReadOnlyFile(tree));
        const auto entries = DirectoryListing::list(tree);
        QVERIFY(entries);
        // Mode 0777 on tree lets nobody delete the files inside it. The action succeeds only when
        // remove reports Failed.
        const auto removal = asUnprivileged(
            sandbox, tree, [&] { return SecureRemoval(true).remove(tree) == FileResult::Failed; }, 0777);
        QCOMPARE(removal, std::optional(true));
        QVERIFY(QFileInfo(tree).isDir());
        // In listing order, files before file3 must be gone. From file3 on they must still exist
        // with their "original" contents.
        bool reached = false;
        for (const DirectoryEntry& entry : *entries) {
            const QString file = tree + QLatin1Char('/') + entry.displayName();
            reached = reached || entry.name == "file3";
            QVERIFY2(QFileInfo::exists(file) == reached, qPrintable(file));
            if (reached)
                QCOMPARE(contentsOf(file), QByteArray("original"));
        }
    }

    // locked is write-only for its owner, so the walk cannot list it and the wipe fails. Read and
    // search bits are restored afterwards so the untouched file can be checked.
    void unreadableFolderFailsTheWipe()
    {
        Sandbox sandbox;
        const QString tree = sandbox.homePath(QStringLiteral("tree"));
        QVERIFY(write(tree + QStringLiteral("/locked/file"), "original"));
        QVERIFY(QFile::setPermissions(tree + QStringLiteral("/locked"), QFileDevice::WriteOwner));
        QCOMPARE(wipeAsUnprivileged(sandbox, tree), std::optional(false));
        QVERIFY(QFile::setPermissions(tree + QStringLiteral("/locked"), QFileDevice::ReadOwner |
                                                                            QFileDevice::WriteOwner |
                                                                            QFileDevice::ExeOwner));
        QCOMPARE(contentsOf(tree + QStringLiteral("/locked/file")), QByteArray("original"));
    }

    // Plain removal of a file is Done, and removing it again reports NothingThere. A secure
    // removal of a nested tree removes the whole tree.
    void removalRule()
    {
        Sandbox sandbox;
        const QString file = sandbox.homePath(QStringLiteral("plain"));
        QVERIFY(write(file, "x"));
        QCOMPARE(SecureRemoval(false).remove(file), FileResult::Done);
        QVERIFY(!QFileInfo::exists(file));
        QCOMPARE(SecureRemoval(true).remove(file), FileResult::NothingThere);
        const QString tree = sandbox.homePath(QStringLiteral("tree"));
        QVERIFY(write(tree + QStringLiteral("/a/b/c"), "deep"));
        QCOMPARE(SecureRemoval(true).remove(tree), FileResult::Done);
        QVERIFY(!QFileInfo::exists(tree));
    }
};

QTEST_GUILESS_MAIN(SecureDeleteTest)
#include "SecureDeleteTest.moc"
