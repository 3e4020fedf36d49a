/*
 * Checks that FirefoxMediaKeys drops the lines of a profile's enumerate_devices.txt whose origin
 * is not on the keep list and leaves every other line as it was. The test writes the file into a
 * sandbox profile and runs clean three times: with .parentlock held, where nothing may change;
 * unlocked, where two lines go; and again, where nothing is left to remove. It then calls
 * withoutOthers directly on content it must refuse.
 */
#include "worker/FirefoxMediaKeys.h"
#include "LockHolder.h"
#include "Sandbox.h"
#include "SiteDataSupport.h"

#include <QFile>
#include <QTest>

using namespace SiteDataSupport;

namespace {

// Keeping example.com also keeps its subdomains and its user-context variant, as the kept lines
// below show.
const KeepList keepExample{{QStringLiteral("example.com")}, false};

} // namespace

class FirefoxMediaKeysTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The keys of other origins go (a partitioned one by its own origin); the favourite's lines, the
    // version and lines the browser ignores stay byte for byte.
    void keysOfOtherSitesGo()
    {
        // Lines that must survive: the version line "1", a subdomain of example.com, a line that
        // is not a key, and example.com in another user context.
        const QByteArray kept = "1\nrOMAAbFujNwKyIpj4RJ3Wt5Q 1424733961 https://a.example.com\nnot a key\n"
                                "rOMAAbFujNwKyIpj4RJ3Wt5Q 1424734841 https://example.com^userContextId=2\n";
        // Two lines to drop: tracker.com, and tracker.com partitioned under example.com, which
        // goes because it is judged by its own origin. The last line has no newline, so the
        // expected result is exactly `kept`.
        const QByteArray text = kept + "rOMAAbFujNwKyIpj4RJ3Wt5Q 1424734842 https://tracker.com\n"
                                       "rOMAAbFujNwKyIpj4RJ3Wt5Q 1424734843 "
                                       "https://tracker.com^partitionKey=%28https%2Cexample.com%29";
        Sandbox sandbox;
        const QString profile = sandbox.homePath(QStringLiteral("profile"));
        QVERIFY(sandbox.writeFile(QStringLiteral("profile/enumerate_devices.txt"), text));
        {
            const LockHolder lock(profile + QStringLiteral("/.parentlock"));
            QVERIFY(lock.isLocked());
            // With the profile lock held, clean removes nothing and reports 0.
            QCOMPARE(FirefoxMediaKeys::clean(profile, keepExample, SecureRemoval(false)), 0);
            QCOMPARE(fileBytes(profile + QStringLiteral("/enumerate_devices.txt")), text);
        }
        QCOMPARE(FirefoxMediaKeys::clean(profile, keepExample, SecureRemoval(true)), 2);
        QCOMPARE(fileBytes(profile + QStringLiteral("/enumerate_devices.txt")), kept);
        // A second pass finds nothing more to remove.
        QCOMPARE(FirefoxMediaKeys::clean(profile, keepExample, SecureRemoval(false)), 0);
        qint64 removed = 0;
        // The same lines under version "2" are refused, and so is empty content; `removed` stays 0
        // through both calls.
        QVERIFY(!FirefoxMediaKeys::withoutOthers("2\n" + text.mid(2), keepExample, &removed));
        QVERIFY(!FirefoxMediaKeys::withoutOthers("", keepExample, &removed));
        QCOMPARE(removed, 0);
    }
};

QTEST_GUILESS_MAIN(FirefoxMediaKeysTest)
#include "FirefoxMediaKeysTest.moc"
