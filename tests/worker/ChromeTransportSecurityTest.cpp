#include "worker/ChromeTransportSecurity.h"
#include "Sandbox.h"
#include "SiteDataSupport.h"
#include "worker/ChromeSiteData.h"
#include "worker/JsonText.h"
#include "worker/Sqlite.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace SiteDataSupport;

namespace {

const KeepList keepExample{{QStringLiteral("example.com")}, false};

// A Chromium profile in `folder`.
BrowserProfile chromium(const QString& folder)
{
    return BrowserProfile{Browser::Chromium, BrowserFamily::Chrome, 0, QStringLiteral("Default"), folder};
}

// One entry as the browser's serializer writes it (keys in order, no spaces).
QByteArray entry(const QString& host)
{
    return "{\"expiry\":1797140147.5,\"host\":\"" + ChromeTransportSecurity::hostHash(host) +
           "\",\"mode\":\"force-https\",\"sts_include_subdomains\":true,\"sts_observed\":1765604147.25}";
}

QByteArray stateOf(const QStringList& hosts)
{
    QByteArrayList entries;
    for (const QString& host : hosts)
        entries.append(entry(host));
    return "{\"expect_ct\":[],\"sts\":[" + entries.join(',') + "],\"version\":2}";
}

} // namespace

class ChromeTransportSecurityTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void hostsAreHashedInTheirWireForm()
    {
        // SHA-256 of "\x07example\x03com\x00", as the browser computes it.
        QCOMPARE(ChromeTransportSecurity::hostHash(QStringLiteral("Example.COM.")),
                 ChromeTransportSecurity::hostHash(QStringLiteral("example.com")));
        QCOMPARE(ChromeTransportSecurity::hostHash(QStringLiteral("example.com")),
                 QCryptographicHash::hash(QByteArray("\x07"
                                                     "example\x03"
                                                     "com\0",
                                                     13),
                                          QCryptographicHash::Sha256)
                     .toBase64());
        QVERIFY(ChromeTransportSecurity::hostHash(QStringLiteral("a..b")).isEmpty());
        QVERIFY(ChromeTransportSecurity::hostHash(QString(64, QLatin1Char('a'))).isEmpty());
    }

    // Only the entries of hosts of kept sites that the profile names stay, byte for byte; the rest of
    // the file is as the browser wrote it.
    void onlyNamedHostsOfKeptSitesStay()
    {
        Sandbox sandbox;
        const QString profile = sandbox.homePath(QStringLiteral("Default"));
        QVERIFY(QDir().mkpath(profile + QStringLiteral("/Network")));
        // The profile names accounts.example.com by a cookie, login.example.com by a saved login, and
        // tracker.com's subdomains by cookies of its own.
        Sqlite cookies;
        QVERIFY(cookies.open(profile + QStringLiteral("/Network/Cookies")));
        QVERIFY(cookies.executeNonQuery(QStringLiteral("CREATE TABLE cookies (host_key TEXT);")));
        for (const char* host : {".accounts.example.com", "a1.tracker.com", "example.com"})
            QVERIFY(cookies.executeNonQuery(QStringLiteral("INSERT INTO cookies VALUES (?);"),
                                            {QString::fromLatin1(host)}));
        cookies.close();
        Sqlite logins;
        QVERIFY(logins.open(profile + QStringLiteral("/Login Data")));
        QVERIFY(logins.executeNonQuery(QStringLiteral("CREATE TABLE logins (origin_url TEXT);")));
        QVERIFY(logins.executeNonQuery(
            QStringLiteral("INSERT INTO logins VALUES ('https://login.example.com/signin');")));
        logins.close();
        QCOMPARE(ChromeTransportSecurity::listedHosts(
                     chromium(profile), keepExample,
                     {QStringLiteral("IDB.example.com"), QStringLiteral("x.tracker.com")}),
                 (QSet<QString>{QStringLiteral("example.com"), QStringLiteral("www.example.com"),
                                QStringLiteral("accounts.example.com"), QStringLiteral("login.example.com"),
                                QStringLiteral("idb.example.com")}));

        const QStringList kept{QStringLiteral("example.com"), QStringLiteral("accounts.example.com"),
                               QStringLiteral("login.example.com")};
        // A pattern of subdomains, as a supercookie writes it, and hosts the profile does not name.
        const QStringList gone{QStringLiteral("a1.tracker.com"), QStringLiteral("b0.tracker.com"),
                               QStringLiteral("unnamed.example.com"), QStringLiteral("other.org")};
        const QString file = profile + QStringLiteral("/Network/TransportSecurity");
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(stateOf({gone[0], kept[0], gone[1], kept[1], gone[2], kept[2], gone[3]}));
        out.close();
        QVERIFY(out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                   QFileDevice::WriteUser));
        QCOMPARE(ChromeTransportSecurity::clean(chromium(profile), keepExample, SecureRemoval(true)), 4);
        QCOMPARE(fileBytes(file), stateOf(kept));
        struct stat info;
        QCOMPARE(stat(QFile::encodeName(file).constData(), &info), 0);
        QCOMPARE(info.st_mode & 07777, mode_t(0600));
        QCOMPARE(QDir(profile + QStringLiteral("/Network")).entryList(QDir::Files),
                 (QStringList{QStringLiteral("Cookies"), QStringLiteral("TransportSecurity")}));
        // Nothing more to remove: the file is not written again.
        const QDateTime written = QFileInfo(file).lastModified();
        QCOMPARE(ChromeTransportSecurity::clean(chromium(profile), keepExample, SecureRemoval(false)), 0);
        QCOMPARE(QFileInfo(file).lastModified(), written);

        // Favourites unknown: only the named hosts of a site the person never keeps go.
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(stateOf({gone[0], kept[0], gone[1], gone[3]}));
        out.close();
        const KeepList allButTracker{{}, true, {QStringLiteral("tracker.com")}};
        QCOMPARE(ChromeTransportSecurity::clean(chromium(profile), allButTracker, SecureRemoval(false)), 1);
        QCOMPARE(fileBytes(file), stateOf({kept[0], gone[1], gone[3]}));
    }

    // The hosts of kept origins that the profile's site stores name stay, read as the pass cleans those
    // stores: a host named only by local storage, session storage or IndexedDB keeps its entry; the
    // other sites' hosts and unnamed hosts go.
    void hostsOfKeptStoresStay()
    {
        Sandbox sandbox;
        const QString profile = sandbox.homePath(QStringLiteral("Default"));
        QVERIFY(
            QDir().mkpath(profile + QStringLiteral("/IndexedDB/https_idb.example.com_0.indexeddb.leveldb")));
        QVERIFY(QDir().mkpath(profile + QStringLiteral("/Local Storage")));
        QVERIFY(writeLevelDb(profile + QStringLiteral("/Local Storage/leveldb"),
                             {{"VERSION", "1"},
                              {"META:https://ls.example.com", "m"},
                              {QByteArray("_https://ls.example.com\0k", 25), "\1v"},
                              {"META:https://ls.tracker.com", "m"},
                              {QByteArray("_https://ls.tracker.com\0k", 25), "\1v"}}));
        QVERIFY(writeLevelDb(profile + QStringLiteral("/Session Storage"),
                             {{"version", "1"},
                              {"namespace-0a1b2c3d_4e5f_6789_abcd_ef0123456789-https://ss.example.com/", "1"},
                              {"map-1-k", "v"}}));
        const QStringList kept{QStringLiteral("ls.example.com"), QStringLiteral("ss.example.com"),
                               QStringLiteral("idb.example.com"), QStringLiteral("www.example.com")};
        const QStringList gone{QStringLiteral("ls.tracker.com"), QStringLiteral("other.example.com")};
        const QString file = profile + QStringLiteral("/TransportSecurity");
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(stateOf({gone[0], kept[0], kept[1], gone[1], kept[2], kept[3]}));
        out.close();

        const SecureRemoval removal(false);
        QCOMPARE(ChromeSiteData::clean(profile, keepExample, removal), 1); // ls.tracker.com's storage
        QCOMPARE(ChromeTransportSecurity::clean(chromium(profile), keepExample, removal), 2);
        QCOMPARE(fileBytes(file), stateOf(kept));
        // Without the stores' hosts (the stores not read), their kept hosts' entries would go too.
        QCOMPARE(ChromeTransportSecurity::clean(chromium(profile), keepExample, SecureRemoval(false)), 3);
        QCOMPARE(fileBytes(file), stateOf({kept[3]}));
    }

    // Older profiles keep the file beside the cookies; entries of other shapes and the other lists
    // (Expect-CT) are judged the same way.
    void olderLayoutAndOtherLists()
    {
        Sandbox sandbox;
        const QString profile = sandbox.homePath(QStringLiteral("Default"));
        const QByteArray before = "{\"expect_ct\":[{\"host\":\"" +
                                  ChromeTransportSecurity::hostHash(QStringLiteral("b.org")) +
                                  "\",\"nik\":[]}, {\"host\":\"" +
                                  ChromeTransportSecurity::hostHash(QStringLiteral("example.com")) +
                                  "\"}],\n \"sts\": [ 7, {\"mode\":\"default\"} ], \"version\": 2}";
        QVERIFY(sandbox.writeFile(QStringLiteral("Default/TransportSecurity"), before));
        QCOMPARE(ChromeTransportSecurity::clean(chromium(profile), keepExample, SecureRemoval(false)), 1);
        QCOMPARE(fileBytes(profile + QStringLiteral("/TransportSecurity")),
                 "{\"expect_ct\":[{\"host\":\"" +
                     ChromeTransportSecurity::hostHash(QStringLiteral("example.com")) +
                     "\"}],\n \"sts\": [ 7, {\"mode\":\"default\"} ], \"version\": 2}");
    }

    // What does not read as the format is left whole: another version, broken JSON, a link, a FIFO,
    // a file left by an edit that was cut short is removed.
    void unreadableFilesStay()
    {
        Sandbox sandbox;
        const QString profile = sandbox.homePath(QStringLiteral("Default"));
        const QByteArray other = stateOf({QStringLiteral("other.org")});
        for (const QByteArray& content : {QByteArray(other).replace("\"version\":2", "\"version\":3"),
                                          other.chopped(1), QByteArray("[]"), QByteArray()}) {
            QVERIFY(sandbox.writeFile(QStringLiteral("Default/Network/TransportSecurity"), content));
            QCOMPARE(ChromeTransportSecurity::clean(chromium(profile), keepExample, SecureRemoval(false)), 0);
            QCOMPARE(fileBytes(profile + QStringLiteral("/Network/TransportSecurity")), content);
        }
        QVERIFY(QFile::remove(profile + QStringLiteral("/Network/TransportSecurity")));
        QVERIFY(sandbox.writeFile(QStringLiteral("elsewhere"), other));
        QVERIFY(QFile::link(sandbox.homePath(QStringLiteral("elsewhere")),
                            profile + QStringLiteral("/Network/TransportSecurity")));
        QCOMPARE(ChromeTransportSecurity::clean(chromium(profile), keepExample, SecureRemoval(false)), 0);
        QCOMPARE(fileBytes(sandbox.homePath(QStringLiteral("elsewhere"))), other);
        QVERIFY(QFile::remove(profile + QStringLiteral("/Network/TransportSecurity")));
        QCOMPARE(mkfifo(QFile::encodeName(profile + QStringLiteral("/Network/TransportSecurity")).constData(),
                        0600),
                 0);
        QCOMPARE(ChromeTransportSecurity::clean(chromium(profile), keepExample, SecureRemoval(false)), 0);
        QCOMPARE(ChromeTransportSecurity::clean(chromium(profile), KeepList{{}, true}, SecureRemoval(false)),
                 0);

        // A replaced file that an edit with secure deletion left under its former name goes on the
        // next pass, and so does a staging file.
        QVERIFY(sandbox.writeFile(QStringLiteral("Default/TransportSecurity"), other));
        QVERIFY(sandbox.writeFile(QStringLiteral("Default/TransportSecurity.veltrane-old"), other));
        QVERIFY(sandbox.writeFile(QStringLiteral("Default/TransportSecurity.veltrane-new"), "partial"));
        QCOMPARE(ChromeTransportSecurity::clean(chromium(profile), keepExample, SecureRemoval(true)), 1);
        QCOMPARE(QDir(profile).entryList(QDir::Files), QStringList{QStringLiteral("TransportSecurity")});
        // One cut short between naming the former file and the rename: both names are the same file.
        QVERIFY(sandbox.writeFile(QStringLiteral("Default/TransportSecurity"), other));
        QCOMPARE(
            ::link(
                QFile::encodeName(profile + QStringLiteral("/TransportSecurity")).constData(),
                QFile::encodeName(profile + QStringLiteral("/TransportSecurity.veltrane-old")).constData()),
            0);
        QCOMPARE(ChromeTransportSecurity::clean(chromium(profile), keepExample, SecureRemoval(true)), 1);
        QCOMPARE(fileBytes(profile + QStringLiteral("/TransportSecurity")), stateOf({}));
        QVERIFY(!QFileInfo::exists(profile + QStringLiteral("/TransportSecurity.veltrane-old")));
    }

    // Optional, with the real browser over HTTPS on loopback (tools/sitedata/hsts.py): the entries of the
    // trackers go, the favourite's stay byte for byte, and Chromium, started again, reads them back (it
    // still has www.example.com, which it did not visit again) and has none of the others.
    void realBrowserForgetsOtherSites()
    {
        QString skip;
        if (!SiteDataSupport::httpsAvailable(QStringLiteral("chromium"), &skip))
            QSKIP(qPrintable(skip));
        Sandbox sandbox;
        const QString home = sandbox.homePath(QStringLiteral("browser"));
        const QString profile = sandbox.homePath(QStringLiteral("chromium"));
        QVERIFY(
            SiteDataSupport::runTool(QStringLiteral("hsts.py"), {QStringLiteral("visit"), home, profile}));
        QString file = profile + QStringLiteral("/Default/Network/TransportSecurity");
        if (!QFileInfo::exists(file))
            file = profile + QStringLiteral("/Default/TransportSecurity");
        const QByteArray before = fileBytes(file);
        const QStringList kept{QStringLiteral("login.example.com"), QStringLiteral("www.example.com")};
        const QStringList gone{QStringLiteral("a1.tracker.org"), QStringLiteral("b0.tracker.org")};
        for (const QString& host : kept + gone)
            QVERIFY2(before.contains(ChromeTransportSecurity::hostHash(host)), qPrintable(host));

        QCOMPARE(ChromeTransportSecurity::clean(chromium(profile + QStringLiteral("/Default")), keepExample,
                                                SecureRemoval(true)),
                 2);
        const QByteArray after = fileBytes(file);
        for (const QString& host : gone)
            QVERIFY2(!after.contains(ChromeTransportSecurity::hostHash(host)), qPrintable(host));
        for (const QString& host : kept) {
            const QByteArray hash = ChromeTransportSecurity::hostHash(host);
            const qsizetype from = before.lastIndexOf('{', before.indexOf(hash));
            const QByteArray entry = before.mid(from, before.indexOf('}', from) + 1 - from);
            QVERIFY2(after.contains(entry), qPrintable(host));
        }

        QVERIFY(
            SiteDataSupport::runTool(QStringLiteral("hsts.py"), {QStringLiteral("return"), home, profile}));
        const QByteArray again = fileBytes(file);
        for (const QString& host : kept)
            QVERIFY2(again.contains(ChromeTransportSecurity::hostHash(host)), qPrintable(host));
        for (const QString& host : gone)
            QVERIFY2(!again.contains(ChromeTransportSecurity::hostHash(host)), qPrintable(host));
    }

    void jsonSpans()
    {
        const QByteArray text = " {\"a\" : [1, \"x]\", {\"b\":[]}] , \"c\\\"\":{\"d\":null}} ";
        const auto root = JsonText::valueAt(text, 0);
        QVERIFY(root);
        QCOMPARE(root->begin, 1);
        QCOMPARE(root->end, text.size() - 1);
        const auto members = JsonText::members(text, *root);
        QVERIFY(members);
        QCOMPARE(members->size(), 2);
        QCOMPARE(members->at(1).key, QStringLiteral("c\""));
        const auto items = JsonText::elements(text, members->at(0).value);
        QVERIFY(items);
        QCOMPARE(items->size(), 3);
        QCOMPARE(JsonText::rebuilt(text, members->at(0).value, {items->at(0), items->at(2)}),
                 QByteArray("[1,{\"b\":[]}]"));
        for (const char* bad : {"[1,", "{\"a\" 1}", "\"open", "[1 2]", "{\"a\":}", ""})
            QVERIFY2(!JsonText::valueAt(QByteArray(bad), 0), bad);
        QVERIFY(!JsonText::valueAt(QByteArray(300, '[') + QByteArray(300, ']'), 0));
    }
};

QTEST_GUILESS_MAIN(ChromeTransportSecurityTest)
#include "ChromeTransportSecurityTest.moc"
