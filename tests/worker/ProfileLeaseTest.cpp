/*
 * Tests ProfileLease, which a pass must be granted before it edits a file that lies inside a
 * browser profile. contextWith builds a PassContext with one location and one profile, and
 * firefoxContext points it at .mozilla/firefox/a.default in the sandbox. For Firefox, a lease on a
 * free profile takes the .parentlock lock itself and holds it until the lease is destroyed, unless
 * the removal is a preview, which only asks. When another holder has the lock, the lease is
 * refused, and the refusal lands in the context's removal tally. For Chromium, a SingletonLock
 * link that names a running process refuses the lease, and one that appears later revokes it.
 * LockHolder tries the lock as another process would.
 */
#include "worker/ProfileLease.h"
#include "LockHolder.h"
#include "Sandbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTest>

namespace {

// A real Firefox is used only by the last test, which skips when this program is absent.
const QString firefoxProgram = QStringLiteral("/usr/bin/firefox-esr");

PassContext contextWith(const QString& name, BrowserFamily family, const QString& location,
                        const QString& profile)
{
    // Dereferences the optional from fromName, so callers pass only known names such as "Firefox"
    // or "Chromium".
    const Browser browser = *Browsers::fromName(name);
    PassContext context;
    context.browser = browser;
    context.locations = {
        BrowserLocation{browser, family, ProfileLayout::SingleProfile, location, QString(), {}}};
    // The profile has index 0 and an empty name, and its folder is the path given.
    context.profiles = {BrowserProfile{browser, family, 0, QString(), profile}};
    return context;
}

PassContext firefoxContext(const Sandbox& sandbox)
{
    const QString location = sandbox.homePath(QStringLiteral(".mozilla/firefox"));
    return contextWith(QStringLiteral("Firefox"), BrowserFamily::Mozilla, location,
                       location + QStringLiteral("/a.default"));
}

} // namespace

class ProfileLeaseTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void grantsAFreeProfileAndHoldsFirefoxsLockMeanwhile()
    {
        Sandbox sandbox;
        const PassContext context = firefoxContext(sandbox);
        const QString profile = context.profiles.first().folder;
        // An empty .parentlock makes the profile look like an unlocked Firefox profile.
        QVERIFY(sandbox.writeFile(QStringLiteral(".mozilla/firefox/a.default/.parentlock"), QByteArray()));
        {
            // The lease covers this profile because cookies.sqlite lies inside its folder.
            const ProfileLease lease(context, profile + QStringLiteral("/cookies.sqlite"));
            QVERIFY(lease.isGranted());
            // Another process, as a starting Firefox, cannot lock the profile now.
            const LockHolder firefox(profile + QStringLiteral("/.parentlock"));
            QVERIFY(!firefox.isLocked());
            // Asking from this process neither sees the lease as a browser nor drops it.
            QCOMPARE(FileLock::state(profile + QStringLiteral("/.parentlock")), LockState::Free);
            const LockHolder still(profile + QStringLiteral("/.parentlock"));
            QVERIFY(!still.isLocked());
        }
        // When the lease leaves scope it releases the lock, so another holder can take it again.
        const LockHolder afterwards(profile + QStringLiteral("/.parentlock"));
        QVERIFY(afterwards.isLocked());
    }

    // A preview's lease takes no lock: a Firefox starting meanwhile gets its profile at once.
    void aPreviewsLeaseOnlyAsks()
    {
        Sandbox sandbox;
        PassContext context = firefoxContext(sandbox);
        // A preview removal: the lease checks the lock but never takes it.
        context.removal = SecureRemoval::preview();
        const QString profile = context.profiles.first().folder;
        QVERIFY(sandbox.writeFile(QStringLiteral(".mozilla/firefox/a.default/.parentlock"), QByteArray()));
        {
            const ProfileLease lease(context, profile + QStringLiteral("/cookies.sqlite"));
            QVERIFY(lease.isGranted());
            const LockHolder firefox(profile + QStringLiteral("/.parentlock"));
            // Firefox can lock the profile even while the preview's lease is granted.
            QVERIFY(firefox.isLocked());
        }
        const LockHolder running(profile + QStringLiteral("/.parentlock"));
        QVERIFY(running.isLocked());
        // A preview still asks, so once the profile is locked its lease is refused.
        QVERIFY(!ProfileLease(context, profile + QStringLiteral("/cookies.sqlite")).isGranted());
    }

    void refusesAProfileTheBrowserTookBack()
    {
        Sandbox sandbox;
        const PassContext firefox = firefoxContext(sandbox);
        const QString profile = firefox.profiles.first().folder;
        QVERIFY(QDir().mkpath(profile));
        {
            // While another holder has .parentlock, the lease is refused.
            const LockHolder running(profile + QStringLiteral("/.parentlock"));
            QVERIFY(running.isLocked());
            QVERIFY(!ProfileLease(firefox, profile + QStringLiteral("/cookies.sqlite")).isGranted());
        }
        // The pass's report counts the store as refused.
        QCOMPARE(firefox.removal.tally().refused, 1);
        // Without the lock file the profile is nobody's yet; it is not made by the lease.
        QVERIFY(QFile::remove(profile + QStringLiteral("/.parentlock")));
        // With no lock file, the lease is granted and leaves no lock file behind.
        QVERIFY(ProfileLease(firefox, profile + QStringLiteral("/cookies.sqlite")).isGranted());
        QVERIFY(!QFileInfo::exists(profile + QStringLiteral("/.parentlock")));

        // Chromium's lock names a process that runs: this one.
        const QString location = sandbox.homePath(QStringLiteral(".config/chromium"));
        const PassContext chromium = contextWith(QStringLiteral("Chromium"), BrowserFamily::Chrome, location,
                                                 location + QStringLiteral("/Default"));
        QVERIFY(QDir().mkpath(location + QStringLiteral("/Default")));
        QVERIFY(ProfileLease(chromium, location + QStringLiteral("/Default/Cookies")).isGranted());
        // The link's target, "host-pid", names this test's own process, which is running, so
        // Chromium counts as present.
        QVERIFY(QFile::link(QSysInfo::machineHostName() + QLatin1Char('-') +
                                QString::number(QCoreApplication::applicationPid()),
                            location + QStringLiteral("/SingletonLock")));
        // The same request as before is now refused, because the link marks the profile as in use.
        QVERIFY(!ProfileLease(chromium, location + QStringLiteral("/Default/Cookies")).isGranted());
    }

    void aBrowserBackDuringTheEditRevokesTheLease()
    {
        Sandbox sandbox;
        const QString location = sandbox.homePath(QStringLiteral(".config/chromium"));
        const PassContext chromium = contextWith(QStringLiteral("Chromium"), BrowserFamily::Chrome, location,
                                                 location + QStringLiteral("/Default"));
        QVERIFY(QDir().mkpath(location + QStringLiteral("/Default")));
        // A Chromium lease does not hold SingletonLock; it keeps watching for it to appear.
        ProfileLease lease(chromium, location + QStringLiteral("/Default/Cookies"));
        QVERIFY(lease.isGranted());
        // The short wait gives the lease time to check, and while no link exists it is not
        // revoked.
        QTest::qWait(10);
        QVERIFY(!lease.isRevoked());
        QVERIFY(QFile::link(QSysInfo::machineHostName() + QLatin1Char('-') +
                                QString::number(QCoreApplication::applicationPid()),
                            location + QStringLiteral("/SingletonLock")));
        // The lease notices the link within a second, and the revocation counts as one refusal.
        QVERIFY(QTest::qWaitFor([&] { return lease.isRevoked(); }, 1000));
        QCOMPARE(chromium.removal.tally().refused, 1);
        // Once revoked, it stays so.
        QVERIFY(QFile::remove(location + QStringLiteral("/SingletonLock")));
        QTest::qWait(10);
        // Removing the link does not restore the lease, and no second refusal is counted.
        QVERIFY(lease.isRevoked());
        QCOMPARE(chromium.removal.tally().refused, 1);

        // Firefox, kept out by the held lock, never revokes.
        const PassContext firefox = firefoxContext(sandbox);
        const QString profile = firefox.profiles.first().folder;
        QVERIFY(sandbox.writeFile(QStringLiteral(".mozilla/firefox/a.default/.parentlock"), QByteArray()));
        // This lease holds .parentlock itself, so no browser can take the profile and nothing
        // revokes it.
        ProfileLease held(firefox, profile + QStringLiteral("/cookies.sqlite"));
        QVERIFY(held.isGranted());
        QTest::qWait(10);
        QVERIFY(!held.isRevoked());
    }

    void grantsFilesOfNoProfile()
    {
        Sandbox sandbox;
        const PassContext context = firefoxContext(sandbox);
        const QString profile = context.profiles.first().folder;
        QVERIFY(QDir().mkpath(profile));
        const LockHolder running(profile + QStringLiteral("/.parentlock"));
        QVERIFY(running.isLocked());
        // A neighbour whose name starts alike is no part of the profile.
        QVERIFY(ProfileLease(context, profile + QStringLiteral("-old/cookies.sqlite")).isGranted());
        // A path outside every profile location is always granted.
        QVERIFY(ProfileLease(context, sandbox.homePath(QStringLiteral("Library/Cookies"))).isGranted());
    }

    // The real Firefox, started on a profile under lease, waits for it rather than failing.
    void firefoxStartingDuringALeaseWaitsForIt()
    {
        if (!QFile::exists(firefoxProgram))
            QSKIP("Firefox ESR is not installed here (/usr/bin/firefox-esr)");
        Sandbox sandbox;
        const PassContext context = firefoxContext(sandbox);
        const QString profile = context.profiles.first().folder;
        QVERIFY(sandbox.writeFile(QStringLiteral(".mozilla/firefox/a.default/.parentlock"), QByteArray()));
        // The real Firefox runs with the sandbox's environment, so it uses the sandboxed home.
        QProcess firefox;
        firefox.setProcessEnvironment(sandbox.environment());
        // Firefox marks a profile it has locked with a link named "lock".
        const QString marker = profile + QStringLiteral("/lock");
        {
            const ProfileLease lease(context, profile + QStringLiteral("/cookies.sqlite"));
            QVERIFY(lease.isGranted());
            // Firefox is started on the profile while the lease holds its .parentlock.
            firefox.start(firefoxProgram, {QStringLiteral("--headless"), QStringLiteral("--profile"), profile,
                                           QStringLiteral("about:blank")});
            QVERIFY(firefox.waitForStarted());
            // After two seconds Firefox is still running but has not made its lock link, so it is
            // waiting rather than quitting.
            QTest::qWait(2000);
            QVERIFY(firefox.state() == QProcess::Running);
            QVERIFY(!QFileInfo(marker).isSymLink());
        }
        // Once the lease is released, Firefox is given up to 20 s to take the profile.
        const bool tookIt = QTest::qWaitFor([&] { return QFileInfo(marker).isSymLink(); }, 20000);
        // Firefox is stopped before the verdict, and killed if it is not done within 20 s, so a
        // failure does not leave it running.
        firefox.terminate();
        if (!firefox.waitForFinished(20000)) {
            firefox.kill();
            firefox.waitForFinished();
        }
        QVERIFY(tookIt);
    }
};

QTEST_GUILESS_MAIN(ProfileLeaseTest)
#include "ProfileLeaseTest.moc"
