/*
 * Tests FirefoxSessionStore and the MozLz4 codec that it reads and writes through. mozLz4Files
 * checks the round trip and that bad headers, bad lengths, truncation and the size limit are
 * refused. passOverRealSession cleans the real sessionstore.jsonlz4 and three copies placed as
 * backups, then compares the decoded JSON before and after. closedWindowsAndTabs drives
 * withoutOthers on hand-written JSON, and the last test checks that a locked profile and damaged
 * files stay as they are. The helpers decode a file into a JSON object, list its cookie hosts in
 * sorted order and take the first window's tabs.
 */
#include "worker/FirefoxSessionStore.h"
#include "LockHolder.h"
#include "Sandbox.h"
#include "SiteDataSupport.h"
#include "worker/MozLz4.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace SiteDataSupport;

namespace {

const KeepList keepFavourite{{QStringLiteral("127.0.0.1")}, false};

QJsonObject sessionOf(const QString& path)
{
    // Decompressed output is capped at 1 << 28, which is 268,435,456 bytes. Any failure yields an
    // empty object, so the comparisons that follow fail instead of dereferencing nothing.
    const auto json = MozLz4::decompressed(fileBytes(path), 1 << 28);
    return json ? QJsonDocument::fromJson(*json).object() : QJsonObject();
}

QStringList cookieHosts(const QJsonObject& session)
{
    QStringList hosts;
    // A cookie with no host contributes an empty string. Sorting makes the comparison independent
    // of the cookies' order in the file.
    for (const QJsonValue& cookie : session.value(QStringLiteral("cookies")).toArray())
        hosts.append(cookie.toObject().value(QStringLiteral("host")).toString());
    hosts.sort();
    return hosts;
}

QJsonArray tabsOf(const QJsonObject& session)
{
    // Only the first window's tabs are read.
    return session.value(QStringLiteral("windows"))
        .toArray()
        .first()
        .toObject()
        .value(QStringLiteral("tabs"))
        .toArray();
}

} // namespace

class FirefoxSessionStoreTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void mozLz4Files()
    {
        // 5000 repeated characters make the text compressible, so the compressed file can be
        // shorter than the content.
        const QByteArray content = QByteArray("{\"a\":\"") + QByteArray(5000, 'x') + "\"}";
        const auto file = MozLz4::compressed(content);
        QVERIFY(file);
        // The header is the seven characters "mozLz40" followed by a NUL, eight bytes in all.
        QVERIFY(file->startsWith(QByteArray("mozLz40\0", 8)));
        QVERIFY(file->size() < content.size());
        QCOMPARE(MozLz4::decompressed(*file, 1 << 20), content);
        // A limit of 100 bytes is smaller than the content, so decompression must fail.
        QVERIFY(!MozLz4::decompressed(*file, 100)); // larger than allowed
        // A file cut by one byte must be refused.
        QVERIFY(!MozLz4::decompressed(file->chopped(1), 1 << 20));
        QByteArray wrongSize = *file;
        // Changing byte 8, the first byte after the magic, must make decompression fail.
        wrongSize[8] = char(wrongSize.at(8) + 1);
        QVERIFY(!MozLz4::decompressed(wrongSize, 1 << 20));
        QByteArray wrongMagic = *file;
        wrongMagic[0] = 'M';
        QVERIFY(!MozLz4::decompressed(wrongMagic, 1 << 20));
        // The magic alone, without its NUL and with nothing after it, is refused.
        QVERIFY(!MozLz4::decompressed(QByteArray("mozLz40"), 1 << 20));
        // Empty content round-trips, even under a limit of 10.
        QCOMPARE(MozLz4::decompressed(*MozLz4::compressed(QByteArray()), 10), QByteArray());
    }

    // The session written by the real Firefox, in place and as its backups: the session cookies and
    // sessionStorage of the sites not kept go; the windows, tabs and their history stay, and so do the
    // favourite's cookie and storage, byte for byte.
    void passOverRealSession()
    {
        Sandbox sandbox;
        const QString profile = sandbox.homePath(QStringLiteral("profile"));
        QVERIFY(unpack(QStringLiteral("firefox.tar.gz"), profile));
        const QString session = profile + QStringLiteral("/sessionstore.jsonlz4");
        const QByteArray file = fileBytes(session);
        QVERIFY(QDir().mkpath(profile + QStringLiteral("/sessionstore-backups")));
        // The three backups are identical copies of the session, so each one yields the same
        // removals as the main file.
        for (const char* backup : {"recovery.jsonlz4", "previous.jsonlz4", "recovery.baklz4"})
            QVERIFY(QFile::copy(session,
                                profile + QStringLiteral("/sessionstore-backups/") + QLatin1String(backup)));
        // A file there of another kind stays as it is.
        QVERIFY(sandbox.writeFile(QStringLiteral("profile/sessionstore-backups/upgrade.jsonlz4-1"),
                                  "not mozLz4"));
        const QJsonObject before = sessionOf(session);
        QCOMPARE(cookieHosts(before),
                 (QStringList{QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2"),
                              QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.3")}));
        QVERIFY(tabsOf(before)
                    .first()
                    .toObject()
                    .value(QStringLiteral("storage"))
                    .toObject()
                    .contains(QStringLiteral("http://127.0.0.3:8603")));
        // The raw JSON text is kept so the edited text can be compared against it later.
        const QByteArray json = *MozLz4::decompressed(file, 1 << 28);

        // Three cookies and one origin's storage, in each of the four files.
        QCOMPARE(FirefoxSessionStore::clean(profile, keepFavourite, SecureRemoval(true)), 4 * 4);
        for (const char* name :
             {"sessionstore.jsonlz4", "sessionstore-backups/recovery.jsonlz4",
              "sessionstore-backups/previous.jsonlz4", "sessionstore-backups/recovery.baklz4"}) {
            const QJsonObject after = sessionOf(profile + QLatin1Char('/') + QLatin1String(name));
            QCOMPARE(cookieHosts(after), QStringList{QStringLiteral("127.0.0.1")});
            // The favourite's remaining cookie must equal the first cookie of the original, field
            // for field.
            QCOMPARE(after.value(QStringLiteral("cookies")).toArray().first(),
                     before.value(QStringLiteral("cookies")).toArray().first());
            const QJsonObject tab = tabsOf(after).first().toObject();
            // After the pass, the first tab's sessionStorage object is empty.
            QVERIFY(tab.value(QStringLiteral("storage")).toObject().isEmpty());
            // The tab's history entries and the number of windows must be unchanged.
            QCOMPARE(tab.value(QStringLiteral("entries")),
                     tabsOf(before).first().toObject().value(QStringLiteral("entries")));
            QCOMPARE(after.value(QStringLiteral("windows")).toArray().size(),
                     before.value(QStringLiteral("windows")).toArray().size());
        }
        // What stays is the browser's own text: the edited file is the original less the removed spans.
        const QByteArray edited = *MozLz4::decompressed(fileBytes(session), 1 << 28);
        QVERIFY(edited.size() < json.size());
        // Everything before the first "storage" key is byte for byte the same, so the file is
        // edited in place rather than written out again from parsed JSON.
        QCOMPARE(edited.left(json.indexOf("\"storage\":")), json.left(json.indexOf("\"storage\":")));
        // The file in the backups folder that is not mozLz4 is not touched.
        QCOMPARE(fileBytes(profile + QStringLiteral("/sessionstore-backups/upgrade.jsonlz4-1")),
                 QByteArray("not mozLz4"));
        // A second pass finds nothing left to remove.
        QCOMPARE(FirefoxSessionStore::clean(profile, keepFavourite, SecureRemoval(false)), 0);
    }

    // Cookies and storage wherever the session keeps them (closed windows and tabs), and nothing that
    // only looks like them.
    void closedWindowsAndTabs()
    {
        // This session holds an open tab's storage for a subdomain of example.com and for
        // other.org, and form data with a key named "cookies" that must not be treated as cookies.
        // It also holds a closed tab's storage for other.org and a closed window's cookies:
        // ".other.org", "example.com", and one with no host.
        const QByteArray json = "{\"windows\":[{\"tabs\":[{\"storage\":{\"https://"
                                "a.example.com\":{\"k\":\"v\"},\"https://other.org\":{\"k\":\"v\"}},"
                                "\"formdata\":{\"id\":{\"cookies\":\"text\"}}}],\"_closedTabs\":[{\"state\":{"
                                "\"storage\":{\"https://other.org\":{}}}}]}],"
                                "\"_closedWindows\":[{\"cookies\":[{\"host\":\".other.org\",\"name\":\"n\"},{"
                                "\"host\":\"example.com\"},{\"name\":\"x\"}]}]}";
        qint64 removed = 0;
        const auto edited = FirefoxSessionStore::withoutOthers(
            json, KeepList{{QStringLiteral("example.com")}, false}, &removed);
        QVERIFY(edited);
        // Three removals: other.org's storage in the open tab, its storage in the closed tab, and
        // the ".other.org" cookie. The cookie with no host stays.
        QCOMPARE(removed, 3);
        QCOMPARE(
            *edited,
            QByteArray("{\"windows\":[{\"tabs\":[{\"storage\":{\"https://a.example.com\":{\"k\":\"v\"}},"
                       "\"formdata\":{\"id\":{\"cookies\":\"text\"}}}],\"_closedTabs\":[{\"state\":{"
                       "\"storage\":{}}}]}],"
                       "\"_closedWindows\":[{\"cookies\":[{\"host\":\"example.com\"},{\"name\":\"x\"}]}]}"));
        // A second pass over the edited text removes nothing and returns no result.
        QVERIFY(!FirefoxSessionStore::withoutOthers(*edited, KeepList{{QStringLiteral("example.com")}, false},
                                                    &removed));
        // Truncated JSON is refused, even with an empty keep list.
        QVERIFY(!FirefoxSessionStore::withoutOthers(json.chopped(1), KeepList(), &removed));
    }

    void profileInUseAndUnreadableFilesStay()
    {
        Sandbox sandbox;
        const QString profile = sandbox.homePath(QStringLiteral("profile"));
        QVERIFY(unpack(QStringLiteral("firefox.tar.gz"), profile));
        const QString session = profile + QStringLiteral("/sessionstore.jsonlz4");
        const QByteArray file = fileBytes(session);
        {
            const LockHolder lock(profile + QStringLiteral("/.parentlock"));
            QVERIFY(lock.isLocked());
            // While the lock is held, clean does nothing and the file keeps its bytes.
            QCOMPARE(FirefoxSessionStore::clean(profile, keepFavourite, SecureRemoval(false)), 0);
            QCOMPARE(fileBytes(session), file);
        }
        // Damaged content: a block cut short, JSON that does not parse.
        QVERIFY(sandbox.writeFile(QStringLiteral("profile/sessionstore.jsonlz4"), file.chopped(3)));
        // A compressed block cut short is refused, and nothing is counted.
        QCOMPARE(FirefoxSessionStore::clean(profile, keepFavourite, SecureRemoval(false)), 0);
        // This compresses correctly, but the JSON inside lacks its closing brace, so the pass must
        // leave the file byte for byte.
        const QByteArray broken = *MozLz4::compressed("{\"cookies\":[{\"host\":\"other.org\"}]");
        QVERIFY(sandbox.writeFile(QStringLiteral("profile/sessionstore.jsonlz4"), broken));
        QCOMPARE(FirefoxSessionStore::clean(profile, keepFavourite, SecureRemoval(false)), 0);
        QCOMPARE(fileBytes(session), broken);
    }
};

QTEST_GUILESS_MAIN(FirefoxSessionStoreTest)
#include "FirefoxSessionStoreTest.moc"
