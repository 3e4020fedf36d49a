/*
 * Tests FileReading's open and positioned reads on small sandbox files. readAt takes a descriptor,
 * offset, buffer and size and returns the count read, which is short or zero at the end of the
 * file and an empty optional on failure; open's result tells a path that leads to nothing from one
 * that fails.
 */
#include "platform/FileReading.h"
#include "Sandbox.h"

#include <QFile>
#include <QTest>

class FileReadingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsAtAnyOffsetUpToTheEnd()
    {
        Sandbox sandbox;
        QVERIFY(sandbox.writeFile(QStringLiteral("data"), "0123456789"));
        const FileDescriptor file =
            FileReading::open(QFile::encodeName(sandbox.homePath(QStringLiteral("data"))));
        QVERIFY(file.isOpen());
        char buffer[16] = {};
        QCOMPARE(FileReading::readAt(file.get(), 3, buffer, 4), 4);
        QCOMPARE(QByteArray(buffer, 4), QByteArray("3456"));
        // The end of the file ends the read early.
        QCOMPARE(FileReading::readAt(file.get(), 8, buffer, 16), 2);
        QCOMPARE(QByteArray(buffer, 2), QByteArray("89"));
        // Reading past the end gives 0, a normal result, unlike the empty optional for the invalid
        // descriptor -1.
        QCOMPARE(FileReading::readAt(file.get(), 100, buffer, 16), 0);
        QCOMPARE(FileReading::readAt(-1, 0, buffer, 1), std::nullopt);
    }

    void aMissingFileIsToldFromAFailure()
    {
        Sandbox sandbox;
        QCOMPARE(FileReading::open(QFile::encodeName(sandbox.homePath(QStringLiteral("missing")))).result(),
                 FileResult::NothingThere);
        // A missing parent folder also counts as nothing there.
        QCOMPARE(FileReading::open(QFile::encodeName(sandbox.homePath(QStringLiteral("missing/x")))).result(),
                 FileResult::NothingThere);
        QVERIFY(sandbox.writeFile(QStringLiteral("file"), "x"));
        // A regular file used as a folder is a failure, not an absence.
        QCOMPARE(FileReading::open(QFile::encodeName(sandbox.homePath(QStringLiteral("file/x")))).result(),
                 FileResult::Failed);
    }
};

QTEST_GUILESS_MAIN(FileReadingTest)
#include "FileReadingTest.moc"
