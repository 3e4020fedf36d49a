/*
 * Tests CacheEntryKey::read on byte arrays built to copy two cache-entry layouts, and tests
 * CacheEntryKey::topLevelHost on the keys it returns. chromiumFile and firefoxFile assemble a file
 * from its parts. readBytes passes one to the reader through a callback that serves slices by
 * offset, and hostOf turns the outcome into a string that data rows can compare. Data-driven slots
 * pair each key with its expected host, or corrupt a file and expect no entry. The last test reads
 * the cache folders that an installed browser fills inside a Sandbox, and skips when that browser
 * is absent.
 */
#include "worker/CacheEntryKey.h"
#include "RealBrowsers.h"
#include "Sandbox.h"
#include "common/Browser.h"

#include <QDirIterator>
#include <QFile>
#include <QTest>
#include <QtEndian>

using CacheEntryKey::Entry;
using CacheEntryKey::Format;

namespace {

// Gives the reader the total size and a slice callback. An offset beyond the end yields an empty
// array, and QByteArray::mid clips a size that runs past the end, so a truncated file shows up as
// a short read.
std::optional<Entry> readBytes(const QByteArray& file)
{
    return CacheEntryKey::read(file.size(), [&file](qint64 offset, qint64 size) {
        return offset > file.size() ? QByteArray() : file.mid(offset, size);
    });
}

// Writes an integer of any width as its sizeof(T) bytes in little-endian order. The buffer starts
// uninitialized because qToLittleEndian overwrites all of it.
template <typename T> QByteArray little(T value)
{
    QByteArray bytes(sizeof(T), Qt::Uninitialized);
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// Four big-endian bytes, the byte order of every integer field in the firefoxFile layout.
QByteArray big(quint32 value)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian(value, bytes.data());
    return bytes;
}

// A simple-cache entry file as Chromium writes it: header, key, then the streams.
QByteArray chromiumFile(const QByteArray& key, qint64 declaredLength = -1, quint32 version = 5)
{
    // The header is an eight-byte magic, the version, the key length, one more field and four zero
    // bytes, 24 bytes in all; the key follows, then 100 bytes standing for stream data. A negative
    // declaredLength means the real key size, so rows can declare a length that disagrees with the
    // key.
    return little<quint64>(0xfcfb6d1ba7725c30ULL) + little<quint32>(version) +
           little<quint32>(quint32(declaredLength < 0 ? key.size() : declaredLength)) +
           little<quint32>(0x1234) + QByteArray(4, '\0') + key + QByteArray(100, 's');
}

// A cache2 entry file as Firefox writes it: the data, the metadata (its hash, one hash per chunk
// of 256 KiB, the header, the key and elements), and the data's size as the last four bytes.
QByteArray firefoxFile(const QByteArray& key, qint64 dataSize = 300, quint32 version = 4)
{
    // Counts started 256 KiB chunks by ceiling division: 0 bytes gives 0, 1 and 262144 give 1, and
    // 262145 gives 2.
    const qint64 chunks = dataSize == 0 ? 0 : (dataSize - 1) / (256 * 1024) + 1;
    QByteArray file(qsizetype(dataSize), 'd');
    // After the data come a four-byte hash, two bytes per chunk, then the version.
    file += big(0xabcdef01) + QByteArray(qsizetype(2 * chunks), 'h') + big(version);
    // Five four-byte header fields, all 7, sit between the version and the key length.
    for (int field = 0; field < 5; ++field)
        file += big(7);
    file += big(quint32(key.size()));
    // Only versions 2 and up carry this field before the key, which makes a version 1 header four
    // bytes shorter.
    if (version >= 2)
        file += big(0);
    // The key ends in a NUL, followed by one element whose name and value are each NUL-terminated;
    // the explicit length 30 keeps the embedded NULs. The last four bytes hold the data size,
    // which is also the offset where the metadata starts.
    return file + key + '\0' + QByteArray("response-head\0HTTP/1.1 200 OK\0", 30) + big(quint32(dataSize));
}

QString hostOf(const std::optional<Entry>& entry)
{
    return entry ? CacheEntryKey::topLevelHost(*entry).value_or(QStringLiteral("<none>"))
                 : QStringLiteral("<unread>");
}

// Every regular file below `folder` whose name passes `accept`.
QStringList filesBelow(const QString& folder, const std::function<bool(const QString&)>& accept)
{
    QStringList files;
    // QDir::Hidden includes dot-files. accept sees only the file name, not the path.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (accept(it.fileName()))
            files.append(path);
    }
    return files;
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    // An unreadable file becomes an empty array, which the reader rejects like the "empty" corrupt
    // row.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class CacheEntryKeyTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void chromiumKeys_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QString>("host");
        QTest::newRow("partitioned") << QByteArray("1/0/_dk_https://top.example https://top.example "
                                                   "https://cdn.example/a.js")
                                     << QStringLiteral("top.example");
        QTest::newRow("subframe document")
            << QByteArray("1/0/_dk_s_https://top.example https://frame.example "
                          "https://frame.example/")
            << QStringLiteral("top.example");
        QTest::newRow("cross-site navigation")
            << QByteArray("1/0/_dk_cn_https://nav.example https://nav.example https://nav.example/")
            << QStringLiteral("nav.example");
        // An unpartitioned key gives its URL's host without the port, and a URL inside the query
        // does not count.
        QTest::newRow("not partitioned, port, query")
            << QByteArray("1/0/https://plain.example:8443/x?y=https://other.example")
            << QStringLiteral("plain.example");
        QTest::newRow("bare URL") << QByteArray("http://plain.example") << QStringLiteral("plain.example");
        // For code-cache keys the site after the newline is the host; with nothing after it, the
        // next row takes the resource URL's host.
        QTest::newRow("code cache, page's site")
            << QByteArray("_keyhttps://cdn.example/a.js \nhttps://page.example/")
            << QStringLiteral("page.example");
        QTest::newRow("code cache, no lock")
            << QByteArray("_keyhttps://cdn.example/a.js \n") << QStringLiteral("cdn.example");
        // A top-level site that is no web site is not replaced by the resource's.
        QTest::newRow("opaque top site")
            << QByteArray("1/0/_dk_null https://b.example https://b.example/x") << QStringLiteral("<none>");
        QTest::newRow("extension") << QByteArray("1/0/_dk_chrome-extension://abc chrome-extension://abc "
                                                 "chrome-extension://abc/x")
                                   << QStringLiteral("<none>");
        // A top-level site carrying user info gives no host, even though the other URLs are plain.
        QTest::newRow("user info") << QByteArray(
                                          "1/0/_dk_https://me@evil.example https://x.example https://x/")
                                   << QStringLiteral("<none>");
        // A key that is no URL still reads as an entry, only without a host.
        QTest::newRow("shader hash") << QByteArray("8d2f1a0c93") << QStringLiteral("<none>");
    }

    void chromiumKeys()
    {
        QFETCH(QByteArray, key);
        QFETCH(QString, host);
        // The declared length equals the key size here, so the read must succeed and return the
        // key bytes unchanged.
        const auto entry = readBytes(chromiumFile(key));
        QVERIFY(entry);
        QCOMPARE(entry->format, Format::ChromiumSimple);
        QCOMPARE(entry->key, key);
        QCOMPARE(hostOf(entry), host);
    }

    void firefoxKeys_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QString>("host");
        // Keys are comma-separated tags ending in the ':' URL tag. A percent-encoded partitionKey
        // tuple names the top site, which replaces the URL's host.
        QTest::newRow("partitioned")
            << QByteArray("O^partitionKey=%28https%2Ctop.example%29,a,:https://cdn.example/x")
            << QStringLiteral("top.example");
        // The port and trailing flag in the tuple leave the host unchanged.
        QTest::newRow("partition with port and ancestor bit")
            << QByteArray("O^partitionKey=%28https%2Ctop.example%2C8443%2Cf%29,:https://cdn.example/x")
            << QStringLiteral("top.example");
        // Everything after ':' is the URL, so a comma inside it separates nothing.
        QTest::newRow("anonymous, comma in URL")
            << QByteArray("a,:https://plain.example/x,y") << QStringLiteral("plain.example");
        QTest::newRow("URL only") << QByteArray(":http://plain.example/") << QStringLiteral("plain.example");
        QTest::newRow("first party") << QByteArray("O^firstPartyDomain=fp.example,:https://cdn.example/")
                                     << QStringLiteral("fp.example");
        QTest::newRow("container and id")
            << QByteArray("O^userContextId=2,~1234,:https://ctx.example/") << QStringLiteral("ctx.example");
        // A doubled comma stays inside its tag instead of ending it, so the URL tag after it is
        // still found.
        QTest::newRow("doubled comma in a tag")
            << QByteArray("~a,,b,:https://esc.example/") << QStringLiteral("esc.example");
        // A tuple without a host falls back to the URL's host.
        QTest::newRow("malformed partition: the URL's")
            << QByteArray("O^partitionKey=%28https%29,:https://cdn.example/")
            << QStringLiteral("cdn.example");
        // A non-web URL, a missing URL tag and an empty URL each give no host.
        QTest::newRow("extension") << QByteArray("a,:moz-extension://uuid/x") << QStringLiteral("<none>");
        QTest::newRow("no URL tag") << QByteArray("a,predictor-origin") << QStringLiteral("<none>");
        QTest::newRow("empty URL") << QByteArray(":") << QStringLiteral("<none>");
    }

    void firefoxKeys()
    {
        QFETCH(QByteArray, key);
        QFETCH(QString, host);
        // Uses the default of 300 data bytes, one chunk.
        const auto entry = readBytes(firefoxFile(key));
        QVERIFY(entry);
        QCOMPARE(entry->format, Format::FirefoxCache2);
        QCOMPARE(entry->key, key);
        QCOMPARE(hostOf(entry), host);
    }

    // The metadata follows one hash per started chunk of 256 KiB, and the first version's header is
    // four bytes shorter.
    void firefoxMetadataIsFoundWhereverItStarts()
    {
        const QByteArray key(":https://big.example/");
        // Sizes on both sides of the chunk boundary move the metadata's start by two bytes per
        // chunk, and a size of 0 has no chunk hash at all.
        for (const qint64 size : {qint64(0), qint64(1), qint64(256 * 1024), qint64(256 * 1024 + 1)}) {
            const auto entry = readBytes(firefoxFile(key, size));
            QVERIFY2(entry && entry->key == key, qPrintable(QString::number(size)));
        }
        // Version 1 lacks the field before the key.
        QCOMPARE(readBytes(firefoxFile(key, 10, 1))->key, key);
    }

    void corruptFilesReadNothing_data()
    {
        QTest::addColumn<QByteArray>("file");
        // Has 40 data bytes; the torn and unterminated rows edit this file.
        const QByteArray good = firefoxFile(":https://a.example/", 40);
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("three bytes") << QByteArray("abc");
        QTest::newRow("text") << QByteArray(200, 'x');
        // Key lengths beyond the file, of zero, or of 0xffffffff must each be rejected.
        QTest::newRow("chromium: key past the end") << chromiumFile("https://a.example/", 5000);
        QTest::newRow("chromium: key of no length") << chromiumFile("https://a.example/", 0);
        QTest::newRow("chromium: huge key") << chromiumFile("https://a.example/", 0xffffffff);
        // The explicit length keeps the embedded NUL inside the 19-byte key.
        QTest::newRow("chromium: NUL in the key") << chromiumFile(QByteArray("https://a\0.example/", 19));
        QTest::newRow("chromium: version 0") << chromiumFile("https://a.example/", -1, 0);
        // 20 bytes stop four bytes short of the 24-byte header.
        QTest::newRow("chromium: header cut") << chromiumFile("https://a.example/").left(20);
        // The trailer points far beyond this 104-byte file.
        QTest::newRow("firefox: offset past the end") << QByteArray(100, 'd') + big(5000);
        // The trailer points at itself, leaving no room for metadata.
        QTest::newRow("firefox: offset at the trailer") << QByteArray(100, 'd') + big(100);
        // Dropping the last byte leaves a three-byte trailer.
        QTest::newRow("firefox: trailer torn") << good.left(good.size() - 1);
        // The 19-character key ends at the offset found plus 19, so this overwrites its
        // terminating NUL with 'X'.
        QTest::newRow("firefox: key not ended")
            << QByteArray(good).replace(good.indexOf(":https://a.example/") + 19, 1, "X");
        // 300 data bytes, a 4-byte hash, 2 bytes for one chunk, and 24 bytes of version and five
        // fields reach the key length, which becomes 0xfffffff0.
        QTest::newRow("firefox: huge key")
            << firefoxFile(":https://a.example/").replace(300 + 4 + 2 + 24, 4, big(0xfffffff0));
        // Version 0 and an unknown version 77 both read nothing.
        QTest::newRow("firefox: version 0") << firefoxFile(":https://a.example/", 300, 0);
        QTest::newRow("firefox: unknown version") << firefoxFile(":https://a.example/", 300, 77);
    }

    void corruptFilesReadNothing()
    {
        QFETCH(QByteArray, file);
        QVERIFY(!readBytes(file));
    }

    // The entries Chromium and Firefox write here for a page of 127.0.0.1 with an image of localhost:
    // every one reads, and each names the page's site, the image's too (Firefox's own start page none).
    void theRealBrowsersEntriesNameThePage_data() { RealBrowsers::addBrowserRows(); }

    // cachePage must return the folder the browser filled while caching the server's page, or an
    // empty string when that fails.
    void theRealBrowsersEntriesNameThePage()
    {
        QFETCH(QString, browser);
        if (!RealBrowsers::isInstalled(browser))
            QSKIP("the browser is not installed here");
        const bool chromium = Browsers::fromName(browser) == Browser::Chromium;
        Sandbox sandbox;
        CookieServer server;
        const QString cacheFolder = RealBrowsers::cachePage(sandbox, server, browser);
        QVERIFY(!cacheFolder.isEmpty());
        const QStringList files = filesBelow(cacheFolder, [&browser](const QString& name) {
            return RealBrowsers::isCacheEntry(browser, name);
        });
        QVERIFY(!files.isEmpty());
        QStringList keys;
        // Every entry file must read and be of the browser's format. An unreadable one fails with
        // its path shown.
        for (const QString& path : std::as_const(files)) {
            const auto entry = readBytes(contents(path));
            QVERIFY2(entry, qPrintable(path));
            QCOMPARE(entry->format, chromium ? Format::ChromiumSimple : Format::FirefoxCache2);
            keys.append(QString::fromUtf8(entry->key));
            // Firefox keeps its own start page there too.
            if (entry->key == ":about:home")
                QCOMPARE(hostOf(entry), QStringLiteral("<none>"));
            else
                QCOMPARE(hostOf(entry), QStringLiteral("127.0.0.1"));
        }
        // Exactly one key names the page requested from localhost, and exactly one names the image
        // URL. On failure all the keys are printed.
        const QString image = server.url(QStringLiteral("localhost"), QStringLiteral("/cached-image"));
        QVERIFY2(keys.filter(QLatin1String("/cached?from=localhost")).size() == 1,
                 qPrintable(keys.join(u'\n')));
        QVERIFY2(keys.filter(image).size() == 1, qPrintable(keys.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(CacheEntryKeyTest)
#include "CacheEntryKeyTest.moc"
