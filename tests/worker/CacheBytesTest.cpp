#include "worker/CacheBytes.h"
#include "RealBrowsers.h"
#include "Sandbox.h"
#include "TestKeyring.h"
#include "common/Browser.h"
#include "platform/DirectoryListing.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <sys/stat.h>

namespace {

struct Sizes
{
    qint64 all = 0;
    qint64 entries = 0; // the entries of the page
};

Sizes sizesBelow(const QString& folder, const std::function<bool(const QString&)>& isPageEntry)
{
    Sizes sizes;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo file(it.next());
        if (file.isSymLink() || !file.isFile())
            continue;
        sizes.all += file.size();
        if (isPageEntry(file.filePath()))
            sizes.entries += file.size();
    }
    return sizes;
}

// The worker's record of a preview or pass (`arguments` before the browser's name).
QJsonObject workerRecord(const Sandbox& sandbox, const QStringList& arguments)
{
    const auto run = BuiltSuite::runProgram(BuiltSuite::executable(BuiltSuite::workerBundle()), arguments,
                                            sandbox, 120000);
    if (!run.finished || run.exitCode != 0)
        qWarning("the worker ended with %d: %s", run.exitCode, run.output.constData());
    // Standard error shares the output: the record is the line that parses.
    for (const QByteArray& line : run.output.split('\n')) {
        const QJsonObject record = QJsonDocument::fromJson(line).object();
        if (record.contains(QStringLiteral("cacheBytes")))
            return record;
    }
    return {};
}

qint64 siteCacheBytes(const QJsonObject& record, const QString& site)
{
    for (const QJsonValue value : record.value(QStringLiteral("sites")).toArray()) {
        if (value.toObject().value(QStringLiteral("site")).toString() == site)
            return value.toObject().value(QStringLiteral("cacheBytes")).toInteger();
    }
    return 0;
}

} // namespace

class CacheBytesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theRealBrowsersCachesGoByPage_data() { RealBrowsers::addBrowserRows(); }

    // A page of 127.0.0.1 with an image of localhost, cached by the real browser: measured, every
    // entry counts for 127.0.0.1 and everything else in the total only, whatever else lies in the
    // folder; the preview and the pass then tell 127.0.0.1 the same bytes, and localhost none.
    void theRealBrowsersCachesGoByPage()
    {
        QFETCH(QString, browser);
        if (!RealBrowsers::isInstalled(browser))
            QSKIP("the browser is not installed here");
        Sandbox sandbox;
        CookieServer server;
        const QString cacheFolder = RealBrowsers::cachePage(sandbox, server, browser);
        QVERIFY(!cacheFolder.isEmpty());
        const auto isEntry = [&browser](const QString& name) {
            return RealBrowsers::isCacheEntry(browser, name);
        };
        // The page's entries, told by the page's site in their key as the browser writes it; the
        // browser's own (Firefox's "about:home") name none.
        const QByteArray pageKey = Browsers::fromName(browser) == Browser::Chromium
                                       ? QByteArray("_dk_http://127.0.0.1 ")
                                       : QByteArray("partitionKey=%28http%2C127.0.0.1%29");
        const Sizes sizes = sizesBelow(cacheFolder, [&](const QString& path) {
            QFile file(path);
            return isEntry(QFileInfo(path).fileName()) && file.open(QIODevice::ReadOnly) &&
                   file.readAll().contains(pageKey);
        });
        QVERIFY(sizes.entries > 0);

        // Beside the entries: a FIFO named as one, a link to an entry outside, a torn entry.
        const QString outside = sandbox.homePath(QStringLiteral("outside_0"));
        QDirIterator it(cacheFolder, QDir::Files, QDirIterator::Subdirectories);
        QString someEntry;
        while (someEntry.isEmpty() && it.hasNext()) {
            if (isEntry(QFileInfo(it.next()).fileName()))
                someEntry = it.filePath();
        }
        QVERIFY(QFile::copy(someEntry, outside));
        QVERIFY(QFile::link(outside, cacheFolder + QStringLiteral("/linked_0")));
        QCOMPARE(mkfifo(QFile::encodeName(cacheFolder + QStringLiteral("/fifo_0")).constData(), 0600), 0);
        QVERIFY(sandbox.writeFile(cacheFolder.mid(sandbox.home().size() + 1) + QStringLiteral("/torn_0"),
                                  QByteArray(30, 't')));

        QByteArray leaf;
        const FileDescriptor parent = DirectoryListing::openParent(QFile::encodeName(cacheFolder), &leaf);
        QVERIFY(parent.isOpen());
        const CacheBytes measured = CacheBytes::measureAt(parent.get(), leaf);
        QCOMPARE(measured.total, sizes.all + 30);
        QCOMPARE(measured.byHost.keys(), QList<QString>{QStringLiteral("127.0.0.1")});
        QCOMPARE(measured.byHost.value(QStringLiteral("127.0.0.1")), sizes.entries);

        TestKeyring keyring(sandbox);
        QVERIFY(keyring.isRunning());
        const QJsonObject preview =
            workerRecord(sandbox, {QStringLiteral("--dry-run"), QStringLiteral("--json"), browser});
        const QJsonObject pass = workerRecord(sandbox, {QStringLiteral("--json"), browser});
        const qint64 previewed = siteCacheBytes(preview, QStringLiteral("127.0.0.1"));
        QVERIFY(previewed >= sizes.entries);
        QCOMPARE(siteCacheBytes(pass, QStringLiteral("127.0.0.1")), previewed);
        QVERIFY(pass.value(QStringLiteral("cacheBytes")).toInteger() >= previewed);
        QCOMPARE(siteCacheBytes(pass, QStringLiteral("localhost")), 0);
        QVERIFY(!QFile::exists(cacheFolder));
        QVERIFY(QFile::exists(outside));
    }
};

QTEST_GUILESS_MAIN(CacheBytesTest)
#include "CacheBytesTest.moc"
