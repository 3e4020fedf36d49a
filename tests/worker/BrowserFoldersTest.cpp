#include "worker/BrowserFolders.h"
#include "SiteDataSupport.h"

#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <span>
#include <utility>

using namespace SiteDataSupport;

namespace {

struct Store
{
    BrowserFolder folder;
    const char* what;
};

// The sites' own stores the steps open in a profile, each as the real browser leaves it.
constexpr Store chromeStores[] = {
    {BrowserFolder::LocalStorageLevelDb, "folder"},
    {BrowserFolder::SessionStorage, "folder"},
    {BrowserFolder::IndexedDb, "folder"},
    {BrowserFolder::CacheStorage, "folder"},
    {BrowserFolder::FileSystem, "folder"},
    {BrowserFolder::StorageBuckets, "folder"},
    {BrowserFolder::ServiceWorkerDatabase, "folder"},
    {BrowserFolder::ServiceWorkerScripts, "folder"},
};
// The Chrome family's databases of site state that no other family has (the steps' own tests write
// them where Chromium does).
constexpr BrowserFolder chromeDatabases[] = {
    BrowserFolder::NetworkTransportSecurity, BrowserFolder::NetworkFolder,
    BrowserFolder::ReportingAndNel,          BrowserFolder::TrustTokens,
    BrowserFolder::DeviceBoundSessions,      BrowserFolder::SharedDictionaries,
    BrowserFolder::MediaDeviceSalts,         BrowserFolder::SharedStorage,
    BrowserFolder::InterestGroups,
};
constexpr Store firefoxStores[] = {
    {BrowserFolder::QuotaStorage, "folder"},      {BrowserFolder::QuotaDatabase, "file"},
    {BrowserFolder::LocalStorageArchive, "file"}, {BrowserFolder::SessionStore, "file"},
    {BrowserFolder::ServiceWorkerList, "file"},
};

bool isA(const QString& path, const char* what)
{
    const QFileInfo info(path);
    if (info.isSymLink())
        return false;
    return qstrcmp(what, "folder") == 0 ? info.isDir() : info.isFile();
}

} // namespace

class BrowserFoldersTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows name the stores where the real browsers wrote them.
    void familyRowsFindTheRealBrowsersStores()
    {
        QTemporaryDir base;
        QVERIFY(base.isValid());
        QVERIFY(unpack(QStringLiteral("chromium.tar.gz"), base.filePath(QStringLiteral("chromium"))));
        QVERIFY(unpack(QStringLiteral("firefox.tar.gz"), base.filePath(QStringLiteral("firefox"))));
        const QString chromeProfile = base.filePath(QStringLiteral("chromium/Default"));
        for (const Store& store : chromeStores) {
            const QString path = BrowserFolders::inFolder(chromeProfile, BrowserFamily::Chrome, store.folder);
            QVERIFY2(isA(path, store.what), qPrintable(path));
        }
        const QString firefoxProfile = base.filePath(QStringLiteral("firefox"));
        for (const Store& store : firefoxStores) {
            const QString path =
                BrowserFolders::inFolder(firefoxProfile, BrowserFamily::Mozilla, store.folder);
            QVERIFY2(isA(path, store.what), qPrintable(path));
        }
    }

    // A family without the row gets nothing: never the folder itself, which a step would then clean.
    void missingRowIsEmptyNeverTheFolder()
    {
        QCOMPARE(BrowserFolders::ofFamily(BrowserFamily::WebKit, BrowserFolder::IndexedDb), QString());
        QCOMPARE(BrowserFolders::inFolder(QStringLiteral("/profile"), BrowserFamily::WebKit,
                                          BrowserFolder::IndexedDb),
                 QString());
        QCOMPARE(BrowserFolders::inFolder(QStringLiteral("/profile/"), BrowserFamily::Chrome,
                                          BrowserFolder::IndexedDb),
                 QStringLiteral("/profile/IndexedDB"));
        QCOMPARE(BrowserFolders::inFolder(QStringLiteral("/cache"), BrowserFamily::WebKitGtk,
                                          BrowserFolder::CacheStorage),
                 QStringLiteral("/cache/CacheStorage"));
        // The Chrome family's HSTS row is no WebKitGTK row, nor the other way round.
        QCOMPARE(BrowserFolders::inFolder(QStringLiteral("/profile"), BrowserFamily::Chrome,
                                          BrowserFolder::TransportSecurity),
                 QStringLiteral("/profile/TransportSecurity"));
        QCOMPARE(BrowserFolders::inFolder(QStringLiteral("/cache"), BrowserFamily::WebKitGtk,
                                          BrowserFolder::TransportSecurity),
                 QStringLiteral("/cache/hsts-storage.sqlite"));
        QCOMPARE(BrowserFolders::ofFamily(BrowserFamily::Mozilla, BrowserFolder::TransportSecurity),
                 QString());
        // A row kept for the browsers with a trait is no row of the whole family.
        QCOMPARE(BrowserFolders::ofFamily(BrowserFamily::Mozilla, BrowserFolder::ParentLock), QString());
        QCOMPARE(BrowserFolders::entry(Browser::Firefox, BrowserFolder::ParentLock),
                 QStringLiteral(".parentlock"));
    }

    // Every Chrome-family browser has each of these rows, each a different file; no other family has one.
    void chromeDatabasesAreRowsOfTheChromeFamilyOnly()
    {
        for (const BrowserRow& row : Browsers::table()) {
            QSet<QString> seen;
            for (const BrowserFolder folder : chromeDatabases) {
                const QString entry = BrowserFolders::entry(row.browser, folder);
                QCOMPARE(entry, BrowserFolders::ofFamily(row.family, folder));
                if (row.family != BrowserFamily::Chrome) {
                    QVERIFY2(entry.isEmpty(), qPrintable(entry));
                    continue;
                }
                QVERIFY(!entry.isEmpty());
                QVERIFY2(!seen.contains(entry), qPrintable(entry));
                seen.insert(entry);
            }
        }
    }

    // A family's row is the one every browser of the family gets, so a step that asks the family
    // and one that asks the browser open the same store.
    void familyRowIsEveryBrowsersRow()
    {
        using Stores = std::pair<std::span<const Store>, BrowserFamily>;
        for (const BrowserRow& row : Browsers::table()) {
            for (const auto& [stores, owner] : {Stores{chromeStores, BrowserFamily::Chrome},
                                                Stores{firefoxStores, BrowserFamily::Mozilla}}) {
                for (const Store& store : stores) {
                    const QString family = BrowserFolders::ofFamily(row.family, store.folder);
                    QCOMPARE(BrowserFolders::entry(row.browser, store.folder), family);
                    if (row.family == owner)
                        QVERIFY(!family.isEmpty());
                }
            }
        }
    }
};

QTEST_GUILESS_MAIN(BrowserFoldersTest)
#include "BrowserFoldersTest.moc"
