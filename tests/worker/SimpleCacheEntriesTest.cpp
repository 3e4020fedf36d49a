#include "worker/SimpleCacheEntries.h"
#include "Sandbox.h"

#include <QDir>
#include <QFile>
#include <QTest>

class SimpleCacheEntriesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The name Chromium's simple cache gives an entry's files.
    void entryStemIsTheKeysHash()
    {
        QCOMPARE(SimpleCacheEntries::entryStem("0"), QByteArray("2cc80dabc69f58b6"));
        QCOMPARE(SimpleCacheEntries::entryStem("1"), QByteArray("4cb013792b196a35"));
    }

    // Only regular files named as entries and named by no key go: not the index, not a link named as an
    // entry, not a folder; and nothing while a named entry is missing, or when the cache is a link.
    void onlyUnnamedEntryFilesGo()
    {
        Sandbox sandbox;
        const QString cache = sandbox.homePath(QStringLiteral("cache"));
        QVERIFY(QDir().mkpath(cache + QStringLiteral("/index-dir")));
        const QByteArray kept = SimpleCacheEntries::entryStem("kept");
        const QByteArray gone = SimpleCacheEntries::entryStem("gone");
        const QByteArray linked = SimpleCacheEntries::entryStem("linked");
        for (const QByteArray& name : {kept + "_0", gone + "_0", gone + "_1", QByteArray("index")})
            QVERIFY(sandbox.writeFile(QStringLiteral("cache/") + QString::fromLatin1(name), "x"));
        QVERIFY(sandbox.writeFile(QStringLiteral("outside"), "x"));
        QVERIFY(QFile::link(sandbox.homePath(QStringLiteral("outside")),
                            cache + QLatin1Char('/') + QString::fromLatin1(linked + "_0")));
        const auto names = [&cache] {
            return QDir(cache).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size();
        };
        QVERIFY(QFile::link(cache, sandbox.homePath(QStringLiteral("linked-cache"))));
        SimpleCacheEntries::removeUnnamed(sandbox.homePath(QStringLiteral("linked-cache")), {"kept"},
                                          SecureRemoval(false));
        QCOMPARE(names(), 6);
        SimpleCacheEntries::removeUnnamed(cache, {"kept", "absent"}, SecureRemoval(false));
        QCOMPARE(names(), 6);
        SimpleCacheEntries::removeUnnamed(cache, {"kept"}, SecureRemoval(false));
        QCOMPARE(names(), 4);
        QVERIFY(QFile::exists(cache + QLatin1Char('/') + QString::fromLatin1(kept + "_0")));
        QVERIFY(!QFile::exists(cache + QLatin1Char('/') + QString::fromLatin1(gone + "_1")));
        QVERIFY(QFile::exists(sandbox.homePath(QStringLiteral("outside"))));
    }
};

QTEST_GUILESS_MAIN(SimpleCacheEntriesTest)
#include "SimpleCacheEntriesTest.moc"
