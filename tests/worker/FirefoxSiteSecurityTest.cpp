#include "worker/FirefoxSiteSecurity.h"
#include "LockHolder.h"
#include "Sandbox.h"
#include "SiteDataSupport.h"

#include <QFile>
#include <QTest>
#include <QtEndian>

using namespace SiteDataSupport;

namespace {

const KeepList keepExample{{QStringLiteral("example.com")}, false};
constexpr qsizetype slotSize = 6 + 256 + 24;

// One slot as the browser writes it: the checksum makes the XOR of every 16-bit word zero.
QByteArray slot(const QByteArray& key, const QByteArray& value = "1797140147000,1,1", quint16 score = 3,
                quint16 day = 20435)
{
    QByteArray bytes(slotSize, '\0');
    qToBigEndian(score, bytes.data() + 2);
    qToBigEndian(day, bytes.data() + 4);
    bytes.replace(6, key.size(), key);
    bytes.replace(6 + 256, value.size(), value);
    quint16 checksum = 0;
    for (qsizetype at = 2; at < slotSize; at += 2)
        checksum ^= qFromBigEndian<quint16>(bytes.constData() + at);
    qToBigEndian(checksum, bytes.data());
    return bytes;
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
        QCOMPARE(FirefoxSiteSecurity::hostOfKey(""), QString());
    }

    // The written of other sites are cleared in place (a partitioned one by its own host), the others and
    // the empty ones stay byte for byte, at the same offsets.
    void slotsOfOtherSitesAreCleared()
    {
        const QByteArray empty(slotSize, '\0');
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
        QCOMPARE(FirefoxSiteSecurity::clean(profile, keepExample, SecureRemoval(true)), 3 + 1);
        QCOMPARE(fileBytes(profile + QStringLiteral("/SiteSecurityServiceState.bin")),
                 QList<QByteArray>({written[0], empty, empty, empty, written[4], empty}).join());
        QCOMPARE(fileBytes(profile + QStringLiteral("/SiteSecurityServiceState.txt")),
                 QByteArray("example.com:HSTS\t2\t20435\t1797140147000,1,1\nnot a line\n"));
        QCOMPARE(FirefoxSiteSecurity::clean(profile, keepExample, SecureRemoval(false)), 0);
    }

    // A file that is not a whole number of written, or of a profile in use, stays as it is.
    void unreadableFilesStay()
    {
        Sandbox sandbox;
        const QString profile = sandbox.homePath(QStringLiteral("profile"));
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
        QCOMPARE(FirefoxSiteSecurity::clean(profile, KeepList{{}, true}, SecureRemoval(false)), 0);
        QCOMPARE(FirefoxSiteSecurity::clean(profile, keepExample, SecureRemoval(false)), 1);
    }
};

QTEST_GUILESS_MAIN(FirefoxSiteSecurityTest)
#include "FirefoxSiteSecurityTest.moc"
