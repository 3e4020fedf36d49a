/*
 * Tests FirefoxSiteSecurity on SiteSecurityServiceState.bin and its companion .txt file. The .bin
 * file is a sequence of fixed-size slots built here by CookieStores::firefoxSecuritySlot; the .txt
 * file holds tab-separated lines. hostOfKey turns a key into a lowercased host, dropping a
 * partition suffix and the ":HSTS" tail. The tests check that slots of other hosts are zeroed in
 * place with size and offsets unchanged, and that a file that is not a whole number of slots, or a
 * locked profile, is left alone. An optional check confirms that a real Firefox still upgrades
 * only the kept names.
 */
#include "worker/FirefoxSiteSecurity.h"
#include "CookieStores.h"
#include "LockHolder.h"
#include "Sandbox.h"
#include "SiteDataSupport.h"

#include <QFile>
#include <QMap>
#include <QTest>

using namespace SiteDataSupport;

namespace {

const KeepList keepExample{{QStringLiteral("example.com")}, false};
// Every slot has this length, and a .bin file must be an exact multiple of it.
constexpr qsizetype slotSize = CookieStores::firefoxSecuritySlotSize;

// Only the key changes in most uses; the value, score and day default to the fixed values shown.
QByteArray slot(const QByteArray& key, const QByteArray& value = "1797140147000,1,1", quint16 score = 3,
                quint16 day = 20435)
{
    return CookieStores::firefoxSecuritySlot(key, value, score, day);
}

} // namespace

class FirefoxSiteSecurityTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keysNameTheirHost()
    {
        QCOMPARE(FirefoxSiteSecurity::hostOfKey("a.Example.com:HSTS"), QStringLiteral("a.example.com"));
        QCOMPARE(FirefoxSiteSecurity::hostOfKey("b.org^partitionKey=%28https%2Cexample.com%29:HSTS"),
                 QStringLiteral("b.org"));
        // An empty key yields a null string.
        QCOMPARE(FirefoxSiteSecurity::hostOfKey(""), QString());
    }

    // The written of other sites are cleared in place (a partitioned one by its own host), the others and
    // the empty ones stay byte for byte, at the same offsets.
    void slotsOfOtherSitesAreCleared()
    {
        // An all-zero slot counts as empty and stays where it is.
        const QByteArray empty(slotSize, '\0');
        // Slots in order: a kept subdomain of example.com, a tracker, an empty slot, a tracker
        // partitioned under example.com (judged by its own host, so it goes), example.com in
        // another user context (kept), and a tracker with value "x" and a zero score and day,
        // which still goes.
        const QList<QByteArray> written{slot("accounts.example.com:HSTS"),
                                        slot("a1.tracker.com:HSTS"),
                                        empty,
                                        slot("tracker.com^partitionKey=%28https%2Cexample.com%29:HSTS"),
                                        slot("example.com^userContextId=2:HSTS"),
                                        slot("b0.tracker.com:HSTS", "x", 0, 0)};
        Sandbox sandbox;
        const QString profile = sandbox.homePath(QStringLiteral("profile"));
        QVERIFY(sandbox.writeFile(QStringLiteral("profile/SiteSecurityServiceState.bin"), written.join()));
        QVERIFY(sandbox.writeFile(QStringLiteral("profile/SiteSecurityServiceState.txt"),
                                  "example.com:HSTS\t2\t20435\t1797140147000,1,1\n"
                                  "tracker.com:HSTS\t2\t20435\t1797140147000,1,1\nnot a line\n"));
        // Three slots in the .bin file plus one line in the .txt file.
        QCOMPARE(FirefoxSiteSecurity::clean(profile, keepExample, SecureRemoval(true)), 3 + 1);
        QCOMPARE(fileBytes(profile + QStringLiteral("/SiteSecurityServiceState.bin")),
                 QList<QByteArray>({written[0], empty, empty, empty, written[4], empty}).join());
        // The tracker's line goes; the line that does not parse stays.
        QCOMPARE(fileBytes(profile + QStringLiteral("/SiteSecurityServiceState.txt")),
                 QByteArray("example.com:HSTS\t2\t20435\t1797140147000,1,1\nnot a line\n"));
        // Zeroed slots are not counted again on a second pass.
        QCOMPARE(FirefoxSiteSecurity::clean(profile, keepExample, SecureRemoval(false)), 0);
    }

    // A file that is not a whole number of written, or of a profile in use, stays as it is.
    void unreadableFilesStay()
    {
        Sandbox sandbox;
        const QString profile = sandbox.homePath(QStringLiteral("profile"));
        // One byte short of a whole slot, so the file is refused and left unchanged.
        const QByteArray cut = slot("tracker.com:HSTS").chopped(1);
        QVERIFY(sandbox.writeFile(QStringLiteral("profile/SiteSecurityServiceState.bin"), cut));
        QCOMPARE(FirefoxSiteSecurity::clean(profile, keepExample, SecureRemoval(false)), 0);
        QCOMPARE(fileBytes(profile + QStringLiteral("/SiteSecurityServiceState.bin")), cut);
        QVERIFY(sandbox.writeFile(QStringLiteral("profile/SiteSecurityServiceState.bin"),
                                  slot("tracker.com:HSTS")));
        {
            const LockHolder lock(profile + QStringLiteral("/.parentlock"));
            QVERIFY(lock.isLocked());
            QCOMPARE(FirefoxSiteSecurity::clean(profile, keepExample, SecureRemoval(false)), 0);
        }
        // An empty host list with the flag set clears nothing.
        QCOMPARE(FirefoxSiteSecurity::clean(profile, KeepList{{}, true}, SecureRemoval(false)), 0);
        // Unlocked and with a real keep list, the tracker's slot is cleared.
        QCOMPARE(FirefoxSiteSecurity::clean(profile, keepExample, SecureRemoval(false)), 1);
    }

    // Optional, with the real Firefox over HTTPS on loopback (tools/sitedata/hsts.py): in the file it
    // wrote (each name's entry keyed by host and top-level site) the trackers' slots are cleared, the
    // favourite's stay byte for byte, and Firefox, started again, still upgrades the favourite's names
    // to HTTPS and none of the others.
    void realBrowserForgetsOtherSites()
    {
        QString skip;
        if (!httpsAvailable(QStringLiteral("firefox"), &skip))
            QSKIP(qPrintable(skip));
        Sandbox sandbox;
        const QString home = sandbox.homePath(QStringLiteral("browser"));
        const QString profile = sandbox.homePath(QStringLiteral("firefox"));
        const QStringList firefox{home, profile, QStringLiteral("firefox")};
        QVERIFY(runTool(QStringLiteral("hsts.py"), QStringList{QStringLiteral("visit")} + firefox));
        const QString file = profile + QStringLiteral("/SiteSecurityServiceState.bin");
        const QByteArray before = fileBytes(file);
        // The file Firefox wrote must be non-empty and made of whole slots.
        QVERIFY(!before.isEmpty() && before.size() % slotSize == 0);
        QMap<QString, QByteArray> hosts;
        for (qsizetype at = 0; at < before.size(); at += slotSize)
            hosts.insert(FirefoxSiteSecurity::hostOfKey(before.mid(at + 6, 256)), before.mid(at, slotSize));
        const QStringList kept{QStringLiteral("login.example.com"), QStringLiteral("www.example.com")};
        const QStringList gone{QStringLiteral("a1.tracker.org"), QStringLiteral("b0.tracker.org")};
        // Sorted, the two trackers come before the two example.com names, so gone + kept is the
        // expected order.
        QCOMPARE(hosts.keys(), QStringList(gone + kept));

        // Two slots are cleared.
        QCOMPARE(FirefoxSiteSecurity::clean(profile, keepExample, SecureRemoval(true)), 2);
        const QByteArray after = fileBytes(file);
        QCOMPARE(after.size(), before.size());
        for (qsizetype at = 0; at < before.size(); at += slotSize) {
            const QByteArray slotBefore = before.mid(at, slotSize);
            const bool keptSlot = kept.contains(FirefoxSiteSecurity::hostOfKey(slotBefore.mid(6, 256)));
            // Each slot is either unchanged, if its host is kept, or entirely zero.
            QCOMPARE(after.mid(at, slotSize), keptSlot ? slotBefore : QByteArray(slotSize, '\0'));
        }

        const auto upgraded =
            runTool(QStringLiteral("hsts.py"), QStringList{QStringLiteral("return")} + firefox);
        QVERIFY(upgraded);
        // The tool prints one upgraded name per line; the lines must be exactly the kept names.
        QCOMPARE(QString::fromLatin1(*upgraded).split(QLatin1Char('\n'), Qt::SkipEmptyParts), kept);
    }
};

QTEST_GUILESS_MAIN(FirefoxSiteSecurityTest)
#include "FirefoxSiteSecurityTest.moc"
