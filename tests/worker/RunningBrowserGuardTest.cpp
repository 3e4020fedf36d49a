/*
 * Tests how RunningBrowserGuard decides whether a browser profile is in use. The cases are a
 * Chromium-style SingletonLock link that names a host and a process id, lock files that some other
 * holder keeps locked, and GNOME Web's network-process lock, which can outlast the browser. Each
 * test builds files in a Sandbox home and makes BrowserLocation and BrowserProfile values with the
 * helpers below. It then queries isInUse, isBeingLeft or isInUseOnceLeft. LockHolder scopes decide
 * when each lock is held; the two-argument LockHolder is used for a holder that lets go by itself
 * after the given number of milliseconds.
 */
#include "worker/RunningBrowserGuard.h"
#include "LockHolder.h"
#include "Sandbox.h"
#include "worker/PassContext.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTest>

#include <sys/stat.h>

namespace {

// Builds a single-profile location for the named browser, with the remaining fields empty. The
// dereference relies on Browsers::fromName knowing the name, so test names must use its exact
// spelling.
BrowserLocation location(const QString& browser, BrowserFamily family, const QString& folder)
{
    return BrowserLocation{
        *Browsers::fromName(browser), family, ProfileLayout::SingleProfile, folder, QString(), {}};
}

// Takes browser and family from the location so the two always agree; between calls only the
// folder differs.
BrowserProfile profile(const BrowserLocation& location, const QString& folder)
{
    return BrowserProfile{location.browser, location.family, 0, QString(), folder};
}

// Gives a process id that has already exited, by starting the `true` program and waiting for it.
// Returns 0 when the program cannot be started.
qint64 pidOfAProcessThatEnded()
{
    QProcess process;
    process.start(QStringLiteral("true"), QStringList());
    if (!process.waitForStarted())
        return 0;
    const qint64 pid = process.processId();
    // Waiting for the exit means the id no longer names a running process when the "gone" row uses
    // it.
    process.waitForFinished();
    return pid;
}

} // namespace

class RunningBrowserGuardTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row is the text a SingletonLock link points at, in the form host-pid, and whether the
    // guard must report the browser as running. A live pid on this host counts as in use. A lock
    // whose part before the last dash is another host also counts as in use. A pid that is not a
    // number, text with no dash, or a 14-digit number too large for a process id counts as not
    // running.
    void singletonLockNamesTheRunningBrowser_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("inUse");
        const QString host = QSysInfo::machineHostName();
        QTest::newRow("alive here") << host + "-" + QString::number(QCoreApplication::applicationPid())
                                    << true;
        QTest::newRow("gone") << host + "-" + QString::number(pidOfAProcessThatEnded()) << false;
        QTest::newRow("another host") << QStringLiteral("elsewhere-") + host + "-1" << true;
        QTest::newRow("no number") << host + "-abc" << false;
        QTest::newRow("no dash") << QStringLiteral("12345") << false;
        // 99999999999999 does not fit a process id, so the expected result is false rather than
        // whatever a truncated number would name.
        QTest::newRow("number too large") << host + "-99999999999999" << false;
    }

    // For Chromium the lock sits in the browser folder while the profile is its Default subfolder.
    // For Opera the profile is the browser folder itself. Both must read the same link and give
    // the same answer.
    void singletonLockNamesTheRunningBrowser()
    {
        QFETCH(QString, target);
        QFETCH(bool, inUse);
        Sandbox sandbox;
        const QString folder = sandbox.homePath(QStringLiteral(".config/chromium"));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/Default")));
        // The link's target is the host-pid text itself; that text need not exist as a file.
        QVERIFY(QFile::link(target, folder + QStringLiteral("/SingletonLock")));
        const auto chromium = location(QStringLiteral("Chromium"), BrowserFamily::Chrome, folder);
        QCOMPARE(
            RunningBrowserGuard::isInUse(chromium, profile(chromium, folder + QStringLiteral("/Default"))),
            inUse);
        // Opera keeps the same lock in its single profile folder.
        const auto opera = location(QStringLiteral("Opera"), BrowserFamily::Chrome, folder);
        QCOMPARE(RunningBrowserGuard::isInUse(opera, profile(opera, folder)), inUse);
    }

    // The same host-pid text, written as the contents of a regular file instead of as a link
    // target, must not mark the profile as in use.
    void singletonLockThatIsARegularFileNamesNoBrowser()
    {
        Sandbox sandbox;
        QVERIFY(sandbox.writeFile(QStringLiteral(".config/chromium/SingletonLock"),
                                  QSysInfo::machineHostName().toUtf8() + "-" +
                                      QByteArray::number(QCoreApplication::applicationPid())));
        const auto chromium = location(QStringLiteral("Chromium"), BrowserFamily::Chrome,
                                       sandbox.homePath(QStringLiteral(".config/chromium")));
        QVERIFY(!RunningBrowserGuard::isInUse(chromium, profile(chromium, chromium.folder + "/Default")));
    }

    // Each row gives a browser name and its lock file, relative to the profile folder.
    void heldLocksMarkTheProfile_data()
    {
        QTest::addColumn<QString>("browser");
        QTest::addColumn<QString>("lock");
        QTest::newRow("Chromium") << QStringLiteral("Chromium")
                                  << QStringLiteral("Local Storage/leveldb/LOCK");
        QTest::newRow("Google Chrome")
            << QStringLiteral("Google Chrome") << QStringLiteral("Local Storage/leveldb/LOCK");
        QTest::newRow("Firefox") << QStringLiteral("Firefox") << QStringLiteral(".parentlock");
    }

    // The lock must be held, not just present. The check is false with the bare file, true inside
    // the holder's scope, and false again once the holder is destroyed.
    void heldLocksMarkTheProfile()
    {
        QFETCH(QString, browser);
        QFETCH(QString, lock);
        Sandbox sandbox;
        const QString folder = sandbox.homePath(QStringLiteral("profile"));
        // The family comes from the browser, so the Chrome-family rows and the Firefox row each
        // take their own lock path.
        const auto family = Browsers::family(*Browsers::fromName(browser));
        const auto place = location(browser, family, folder);
        QVERIFY(sandbox.writeFile(QStringLiteral("profile/") + lock, QByteArray()));
        // The file alone, as a browser that quit leaves it, is no lock.
        QVERIFY(!RunningBrowserGuard::isInUse(place, profile(place, folder)));
        {
            LockHolder holder(folder + QLatin1Char('/') + lock);
            QVERIFY(holder.isLocked());
            QVERIFY(RunningBrowserGuard::isInUse(place, profile(place, folder)));
        }
        QVERIFY(!RunningBrowserGuard::isInUse(place, profile(place, folder)));
    }

    // A held lock on ephy-history.db-shm means the browser itself runs. A held lock on only
    // itp/observations.db-shm means the profile is being left. isInUseOnceLeft takes a limit in
    // milliseconds for how long to wait for that last lock to go.
    void gnomeWebIsBeingLeftWhileOnlyItsNetworkProcessHoldsIt()
    {
        Sandbox sandbox;
        const QString folder = sandbox.homePath(QStringLiteral(".local/share/epiphany"));
        const auto place = location(QStringLiteral("GNOME Web"), BrowserFamily::WebKitGtk, folder);
        const auto gnomeWeb = profile(place, folder);
        const QString history = folder + QStringLiteral("/ephy-history.db-shm");
        const QString network = folder + QStringLiteral("/itp/observations.db-shm");
        QVERIFY(
            sandbox.writeFile(QStringLiteral(".local/share/epiphany/itp/observations.db-shm"), QByteArray()));
        // With no lock held, nothing is being left.
        QVERIFY(!RunningBrowserGuard::isBeingLeft(place, gnomeWeb));
        {
            LockHolder networkProcess(network);
            QVERIFY(networkProcess.isLocked());
            QVERIFY(RunningBrowserGuard::isInUse(place, gnomeWeb));
            QVERIFY(RunningBrowserGuard::isBeingLeft(place, gnomeWeb));
            // A network process that never ends keeps the profile in use once the wait is over.
            QVERIFY(RunningBrowserGuard::isInUseOnceLeft(place, gnomeWeb, 200));
            // The browser itself runs: nothing is being left, and nothing is waited for.
            LockHolder browser(history);
            QVERIFY(browser.isLocked());
            QVERIFY(!RunningBrowserGuard::isBeingLeft(place, gnomeWeb));
            // With the browser running, the result is in use at once, so the 60000 ms limit is not
            // the reason it returns.
            QVERIFY(RunningBrowserGuard::isInUseOnceLeft(place, gnomeWeb, 60000));
        }
        // The network process ends on its own some time after the browser: the wait sees it go.
        LockHolder ending(network, 500);
        // The holder lets go after about 500 ms, well inside the 60000 ms limit, so the wait ends
        // with the profile free.
        QVERIFY(ending.isLocked());
        QVERIFY(!RunningBrowserGuard::isInUseOnceLeft(place, gnomeWeb, 60000));
    }

    // PassContext::forBrowser must wait out a network-process lock that is released after about
    // 700 ms. It must then list the epiphany folder under the Sandbox home as its one profile,
    // with none in use.
    void aPassTakesTheProfileItsNetworkProcessLetsGo()
    {
        Sandbox sandbox;
        const QString network =
            sandbox.homePath(QStringLiteral(".local/share/epiphany/itp/observations.db-shm"));
        QVERIFY(
            sandbox.writeFile(QStringLiteral(".local/share/epiphany/itp/observations.db-shm"), QByteArray()));
        LockHolder ending(network, 700);
        QVERIFY(ending.isLocked());
        const PassContext context = PassContext::forBrowser(Browser::GnomeWeb, SecureRemoval(false));
        QCOMPARE(context.profilesInUse.size(), 0);
        QCOMPARE(context.profiles.size(), 1);
        QCOMPARE(context.profiles.first().folder, sandbox.homePath(QStringLiteral(".local/share/epiphany")));
    }

    // Chromium's LOCK is a FIFO, and Firefox's .parentlock is a link to a file this test holds
    // locked. Both must read as not in use.
    void lockFilesOfTheWrongKindHoldNothing()
    {
        Sandbox sandbox;
        const QString folder = sandbox.homePath(QStringLiteral("profile"));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/Local Storage/leveldb")));
        // A FIFO in place of the lock must not hold the check up.
        QCOMPARE(mkfifo(QFile::encodeName(folder + QStringLiteral("/Local Storage/leveldb/LOCK")).constData(),
                        0600),
                 0);
        // A link in place of the lock is not followed to a file some browser holds.
        QVERIFY(sandbox.writeFile(QStringLiteral("held"), QByteArray()));
        LockHolder holder(sandbox.homePath(QStringLiteral("held")));
        QVERIFY(holder.isLocked());
        QVERIFY(
            QFile::link(sandbox.homePath(QStringLiteral("held")), folder + QStringLiteral("/.parentlock")));

        QElapsedTimer clock;
        clock.start();
        const auto chromium = location(QStringLiteral("Chromium"), BrowserFamily::Chrome, folder);
        QVERIFY(!RunningBrowserGuard::isInUse(chromium, profile(chromium, folder)));
        const auto firefox = location(QStringLiteral("Firefox"), BrowserFamily::Mozilla, folder);
        QVERIFY(!RunningBrowserGuard::isInUse(firefox, profile(firefox, folder)));
        // Opening a FIFO for reading can block until a writer appears; the 5-second bound fails a
        // check that stalls on it for a while.
        QVERIFY(clock.elapsed() < 5000);
    }
};

QTEST_GUILESS_MAIN(RunningBrowserGuardTest)
#include "RunningBrowserGuardTest.moc"
