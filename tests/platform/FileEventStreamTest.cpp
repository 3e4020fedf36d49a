/*
 * Tests FileEventStream, which watches folder trees and calls a callback once per batch of
 * changes, by counting batches in m_batches while the test changes files in a Sandbox. startStream
 * shows the order the stream needs: create, schedule on the run loop, then start; nextBatch and
 * staysQuiet spin the event loop so callbacks can arrive. The tests cover nested folders made at
 * once, renames, removal, floods of changes, folders that do not exist yet, links below and at the
 * watched path, and stopping and restarting. Each check compares the count with its value before a
 * change, and staysQuiet catches stray batches.
 */
#include "platform/FileEventStream.h"
#include "Sandbox.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// Opening for append creates a missing file and writing one byte changes an existing one, so every
// call is a change; true only when both steps work.
bool touch(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Append) && file.write("x") == 1;
}

} // namespace

class FileEventStreamTest : public QObject
{
    Q_OBJECT

    int m_batches = 0;

    // Resets the count so each test starts from zero, then creates, schedules and starts the
    // stream in that order; a failed create and a failed start both yield a null pointer, which
    // callers check with QVERIFY.
    std::unique_ptr<FileEventStream> startStream(const QStringList& paths)
    {
        m_batches = 0;
        auto stream = FileEventStream::create([this] { ++m_batches; }, paths);
        if (stream) {
            stream->scheduleWithRunLoop();
            if (!stream->start())
                stream.reset();
        }
        return stream;
    }

    // Waits for the next batch after `before`; true when one came.
    bool nextBatch(int before)
    {
        // qWaitFor keeps processing events, which is how the callback gets to run; it gives up
        // after 2 seconds.
        return QTest::qWaitFor([&] { return m_batches > before; }, 2000);
    }

    // True when no batch arrives for a while.
    bool staysQuiet()
    {
        // A 300 ms window; events are processed during qWait, so a batch arriving then is counted.
        const int before = m_batches;
        QTest::qWait(300);
        return m_batches == before;
    }

private Q_SLOTS:
    void reportsChangesAtAnyDepth()
    {
        Sandbox sandbox;
        const QString applications = sandbox.rootPath(QStringLiteral("Applications"));
        QVERIFY(QDir().mkpath(applications));
        auto stream = startStream({applications});
        QVERIFY(stream);

        // Folders made in one go are all watched, however fast they appear.
        const QString contents = applications + QStringLiteral("/Safari.app/Contents/MacOS");
        // mkpath makes Safari.app, Contents and MacOS at once; the touch in MacOS below only
        // reports if the deepest level came to be watched.
        QVERIFY(QDir().mkpath(contents));
        QVERIFY(nextBatch(0));
        // Waiting for quiet here makes sure the creation's batches are over before the next count
        // is taken.
        QVERIFY(staysQuiet());
        int before = m_batches;
        QVERIFY(touch(contents + QStringLiteral("/Safari")));
        QVERIFY(nextBatch(before));

        before = m_batches;
        // A rename inside a watched folder is a change.
        QVERIFY(QFile::rename(contents + QStringLiteral("/Safari"), contents + QStringLiteral("/Other")));
        QVERIFY(nextBatch(before));

        // A moved folder keeps being watched under its new path.
        before = m_batches;
        QVERIFY(QDir().rename(applications + QStringLiteral("/Safari.app"),
                              applications + QStringLiteral("/Renamed.app")));
        QVERIFY(nextBatch(before));
        before = m_batches;
        // This mkdir and the touch below use the new name, so watching followed the move.
        QVERIFY(QDir().mkdir(applications + QStringLiteral("/Renamed.app/Contents/MacOS/Deep")));
        QVERIFY(nextBatch(before));
        before = m_batches;
        QVERIFY(touch(applications + QStringLiteral("/Renamed.app/Contents/MacOS/Deep/file")));
        QVERIFY(nextBatch(before));

        before = m_batches;
        // Removing the tree gives a batch and then nothing more, so no watch on the removed
        // folders keeps firing.
        QVERIFY(QDir(applications + QStringLiteral("/Renamed.app")).removeRecursively());
        QVERIFY(nextBatch(before));
        QVERIFY(staysQuiet());
    }

    void foldsAFloodIntoFewBatchesAndThenRests()
    {
        Sandbox sandbox;
        const QString applications = sandbox.rootPath(QStringLiteral("Applications"));
        QVERIFY(QDir().mkpath(applications));
        auto stream = startStream({applications});
        QVERIFY(stream);

        // The events queue up while the loop is busy, and are then read a buffer at a time.
        for (int i = 0; i < 3000; ++i)
            QVERIFY(touch(applications + QStringLiteral("/file-%1").arg(i)));
        // The 3000 touches run without processing events, so their changes pile up until nextBatch
        // lets the callback run.
        QVERIFY(nextBatch(0));
        QTest::qWait(200);
        // At most 10 batches for 3000 changes, counted 200 ms after the first batch.
        QVERIFY2(m_batches <= 10, qPrintable(QString::number(m_batches)));
        QVERIFY(staysQuiet());
    }

    void followsAFolderThatAppearsAndVanishes()
    {
        Sandbox sandbox;
        const QString applications = sandbox.rootPath(QStringLiteral("Applications"));
        const QString entries = sandbox.rootPath(QStringLiteral("usr/share/applications"));
        // Neither folder exists yet; entries lies three levels below the root.
        auto stream = startStream({applications, entries});
        QVERIFY(stream);

        // Other things happening beside a missing folder are no change of it.
        QVERIFY(touch(sandbox.rootPath(QStringLiteral("unrelated"))));
        // A sibling folder created beside the missing Applications must not count.
        QVERIFY(QDir().mkdir(sandbox.rootPath(QStringLiteral("Apps"))));
        QVERIFY(staysQuiet());

        QVERIFY(QDir().mkdir(applications));
        // Creating the watched folder itself is a change.
        QVERIFY(nextBatch(0));
        int before = m_batches;
        QVERIFY(touch(applications + QStringLiteral("/inside")));
        QVERIFY(nextBatch(before));

        before = m_batches;
        QVERIFY(QDir(applications).removeRecursively());
        QVERIFY(nextBatch(before));
        // After the removal no further batches come, and the appearance below is still reported.
        QVERIFY(staysQuiet());

        // Several missing levels made at once.
        before = m_batches;
        // mkpath creates usr, share and applications in one go.
        QVERIFY(QDir().mkpath(entries));
        QVERIFY(nextBatch(before));
        before = m_batches;
        QVERIFY(touch(entries + QStringLiteral("/firefox.desktop")));
        QVERIFY(nextBatch(before));

        // Back again, moved in whole.
        QVERIFY(QDir().mkpath(sandbox.rootPath(QStringLiteral("staging/Safari.app"))));
        // Work in a folder outside the watched paths is quiet.
        QVERIFY(staysQuiet());
        before = m_batches;
        QVERIFY(QDir().rename(sandbox.rootPath(QStringLiteral("staging")), applications));
        // The whole tree moved into place counts as the folder appearing, and the touch after it
        // shows Safari.app inside is watched too.
        QVERIFY(nextBatch(before));
        before = m_batches;
        QVERIFY(touch(applications + QStringLiteral("/Safari.app/Info.plist")));
        QVERIFY(nextBatch(before));
    }

    void neverFollowsLinksBelowTheWatchedFolder()
    {
        Sandbox sandbox;
        const QString applications = sandbox.rootPath(QStringLiteral("Applications"));
        const QString outside = sandbox.rootPath(QStringLiteral("outside"));
        QVERIFY(QDir().mkpath(applications));
        QVERIFY(QDir().mkpath(outside + QStringLiteral("/deep")));
        // A link inside the watched folder that leads outside it; changes behind it must go
        // unreported.
        QVERIFY(QFile::link(outside, applications + QStringLiteral("/Linked.app")));
        auto stream = startStream({applications});
        QVERIFY(stream);

        QVERIFY(touch(outside + QStringLiteral("/file")));
        QVERIFY(touch(outside + QStringLiteral("/deep/file")));
        QVERIFY(staysQuiet());

        // A link made while watching is a change, and is not followed either.
        QVERIFY(QFile::link(outside, applications + QStringLiteral("/Second.app")));
        // Making the link is a change of the watched folder, but the link is not followed
        // afterwards.
        QVERIFY(nextBatch(0));
        QVERIFY(staysQuiet());
        QVERIFY(touch(outside + QStringLiteral("/deep/other")));
        QVERIFY(staysQuiet());
    }

    void watchesThroughALinkedFolderItself()
    {
        Sandbox sandbox;
        const QString real = sandbox.rootPath(QStringLiteral("real"));
        const QString applications = sandbox.rootPath(QStringLiteral("Applications"));
        QVERIFY(QDir().mkpath(real + QStringLiteral("/Safari.app")));
        // Here the watched path itself is a link, and changes in the real tree behind it are
        // reported.
        QVERIFY(QFile::link(real, applications));
        auto stream = startStream({applications});
        QVERIFY(stream);
        QVERIFY(touch(real + QStringLiteral("/Safari.app/Info.plist")));
        QVERIFY(nextBatch(0));
    }

    void stopsReportingWhenStopped()
    {
        Sandbox sandbox;
        const QString applications = sandbox.rootPath(QStringLiteral("Applications"));
        QVERIFY(QDir().mkpath(applications));
        auto stream = startStream({applications});
        QVERIFY(stream);
        // Stopped right after starting, so no batches have come and the count stays at the zero
        // set by startStream, which keeps nextBatch(0) below valid.
        stream->stop();
        QVERIFY(touch(applications + QStringLiteral("/file")));
        QVERIFY(staysQuiet());

        QVERIFY(stream->start());
        QVERIFY(touch(applications + QStringLiteral("/again")));
        QVERIFY(nextBatch(0));

        stream->stop();
        // Unscheduling and invalidating come after stop, reversing the setup; once invalidated,
        // the stream cannot start again.
        stream->unscheduleFromRunLoop();
        stream->invalidate();
        QVERIFY(!stream->start());
    }
};

QTEST_GUILESS_MAIN(FileEventStreamTest)
#include "FileEventStreamTest.moc"
