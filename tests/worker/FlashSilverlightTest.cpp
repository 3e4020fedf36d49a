/*
 * Checks, against files laid out in a Sandbox home, how WorkerAppDelegate removes Flash shared
 * objects and settings and Silverlight isolated stores while keeping the sites of a KeepList. The
 * helper store writes one isolated store as its id.dat, its group.dat and its group's data folder.
 * Each test slot builds a layout, runs removeFlash, clearChromeFlash or removeSilverlight, and
 * then compares the returned count and what is left on disk. In the Safari pass, one site found in
 * several places counts once; the Chrome pass counts the system-wide folder and each profile
 * apart. A KeepList whose second field is true makes both passes remove nothing.
 */
#include "Sandbox.h"
#include "worker/WorkerAppDelegate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace {

const KeepList keepExample{{QStringLiteral("example.com")}, false};
// Relative to the sandbox's home, as every path here is; homePath turns these into absolute paths
// for the existence checks.
const QString sharedObjects = QStringLiteral("Library/Preferences/Macromedia/Flash Player/#SharedObjects/");
// Below this folder, sites sit in folders whose names start with '#': #other.com and
// ##local/.third.org go, while the loose settings.sol and plain/x stay.
const QString settings =
    QStringLiteral("Library/Preferences/Macromedia/Flash Player/macromedia.com/support/flashplayer/sys/");
// Has no trailing slash, so store adds '/is/' itself, and a killed pass's folder can be named by
// appending '.veltrane-removed' to it.
const QString silverlight = QStringLiteral("Library/Application Support/Microsoft/Silverlight");

// Writes one isolated store of container: s/<name>/id.dat holds the site, s/<name>/group.dat names
// its group, and g/<group>/data is the group's content. The && chain stops at the first failed
// write, so false means the layout may be only partly written.
bool store(const Sandbox& sandbox, const QString& container, const QString& name, const QByteArray& id,
           const QByteArray& group)
{
    const QString at = silverlight + QStringLiteral("/is/") + container + QStringLiteral("/s/") + name;
    return sandbox.writeFile(at + QStringLiteral("/id.dat"), id) &&
           sandbox.writeFile(at + QStringLiteral("/group.dat"), group) &&
           sandbox.writeFile(silverlight + QStringLiteral("/is/") + container + QStringLiteral("/g/") +
                                 QString::fromUtf8(group) + QStringLiteral("/data"),
                             "x");
}

} // namespace

// Each slot builds its own Sandbox layout, runs one pass or more, and checks both the count the
// pass returns and which paths remain.
class FlashSilverlightTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Counts one site found in three places as one removal. A subdomain of a kept site, a
    // dot-prefixed folder directly below a shared-objects root, and settings entries outside a '#'
    // folder are all left alone.
    void flashCountsEachNameOnce()
    {
        Sandbox sandbox;
        for (const QString& entry :
             {sharedObjects + QStringLiteral("R1/other.com/a.sol"),
              sharedObjects + QStringLiteral("R2/other.com/b.sol"),
              sharedObjects + QStringLiteral("R1/www.example.com/c.sol"),
              sharedObjects + QStringLiteral("R1/.hidden/d"), sharedObjects + QStringLiteral("R1/^abc/e.sol"),
              settings + QStringLiteral("#other.com/settings.sol"), settings + QStringLiteral("settings.sol"),
              settings + QStringLiteral("plain/x"), settings + QStringLiteral("##local/.third.org/x"),
              settings + QStringLiteral("#example.com/settings.sol")})
            QVERIFY(sandbox.writeFile(entry, "x"));
        // A plain file stands where a root folder is expected; the pass must step over it without
        // counting or removing it.
        QVERIFY(sandbox.writeFile(sharedObjects + QStringLiteral("afile"), "a file where a folder belongs"));
        WorkerAppDelegate worker({});
        // other.com (three places), ^abc, .third.org
        QCOMPARE(worker.removeFlash(PassContext::forBrowser(Browser::Safari, keepExample)), 3);
        // Removal takes the whole site folder, not only the .sol file written in it.
        for (const QString& gone :
             {sharedObjects + QStringLiteral("R1/other.com"), sharedObjects + QStringLiteral("R2/other.com"),
              sharedObjects + QStringLiteral("R1/^abc"), settings + QStringLiteral("#other.com"),
              settings + QStringLiteral("##local/.third.org")})
            QVERIFY2(!QFileInfo::exists(sandbox.homePath(gone)), qPrintable(gone));
        for (const QString& kept :
             {sharedObjects + QStringLiteral("R1/www.example.com"),
              sharedObjects + QStringLiteral("R1/.hidden"), settings + QStringLiteral("settings.sol"),
              settings + QStringLiteral("plain/x"), settings + QStringLiteral("#example.com"),
              sharedObjects + QStringLiteral("afile")})
            QVERIFY2(QFileInfo::exists(sandbox.homePath(kept)), qPrintable(kept));
    }

    // Profiles come from the info_cache keys of Local State, so only Default and Profile 1 are
    // visited. Each has its own shared-objects root holding other.com and the kept example.com.
    void chromeProfilesCountPerProfile()
    {
        Sandbox sandbox;
        const QString base = QStringLiteral("Library/Application Support/Google/Chrome/");
        QVERIFY(sandbox.writeFile(
            base + QStringLiteral("Local State"),
            R"({"profile":{"info_cache":{"Default":{"name":"a"},"Profile 1":{"name":"b"}}}})"));
        // Begins with a slash because it is appended right after the profile's name.
        const QString flash = QStringLiteral("/Pepper Data/Shockwave Flash/WritableRoot/#SharedObjects/R/");
        for (const QString& profile : {QStringLiteral("Default"), QStringLiteral("Profile 1")}) {
            QVERIFY(sandbox.writeFile(base + profile + flash + QStringLiteral("other.com/x.sol"), "x"));
            QVERIFY(sandbox.writeFile(base + profile + flash + QStringLiteral("example.com/x.sol"), "x"));
        }
        // The settings tree inside Default's root holds one more site, third.org, that only
        // Default has to lose.
        QVERIFY(
            sandbox.writeFile(base + QStringLiteral("Default") + flash +
                                  QStringLiteral("macromedia.com/support/flashplayer/sys/#third.org/s.sol"),
                              "x"));
        // clearChromeFlash leaves this system-wide folder alone, since it returns only per-profile
        // counts; removeFlash finds the folder still there later.
        QVERIFY(sandbox.writeFile(sharedObjects + QStringLiteral("R/other.com/x.sol"), "x"));

        const auto counts =
            WorkerAppDelegate::clearChromeFlash(PassContext::forBrowser(Browser::GoogleChrome, keepExample));
        QVERIFY(counts);
        // One entry per profile, Default first. Default's count is the larger because it also held
        // the third.org settings entry.
        QCOMPARE(*counts, (QList<qint64>{5, 3}));
        // For Browser::Opera, which has no folders in this sandbox, the result is empty rather
        // than a list of zeros.
        QVERIFY(!WorkerAppDelegate::clearChromeFlash(PassContext::forBrowser(Browser::Opera, keepExample)));
        // The clear above already removed other.com from both profiles, so it is written again for
        // removeFlash to find.
        QVERIFY(sandbox.writeFile(
            base + QStringLiteral("Default") + flash + QStringLiteral("other.com/x.sol"), "x"));
        QVERIFY(sandbox.writeFile(
            base + QStringLiteral("Profile 1") + flash + QStringLiteral("other.com/x.sol"), "x"));
        WorkerAppDelegate worker({});
        // One system-wide, one per profile.
        QCOMPARE(worker.removeFlash(PassContext::forBrowser(Browser::GoogleChrome, keepExample)), 3);
        // The kept site also survives the full pass.
        QVERIFY(QFileInfo::exists(
            sandbox.homePath(base + QStringLiteral("Default") + flash + QStringLiteral("example.com"))));
        QVERIFY(!QFileInfo::exists(
            sandbox.homePath(base + QStringLiteral("Profile 1") + flash + QStringLiteral("other.com"))));
    }

    // Favourites that could not be learned, given as KeepList{{}, true}, must make both passes
    // remove nothing rather than everything, even sites that are not kept.
    void nothingSelectedWhenFavouritesUnknown()
    {
        Sandbox sandbox;
        QVERIFY(sandbox.writeFile(sharedObjects + QStringLiteral("R/other.com/x.sol"), "x"));
        QVERIFY(store(sandbox, QStringLiteral("a/b/c"), QStringLiteral("s1"), "other.com", "g1"));
        WorkerAppDelegate worker({});
        const KeepList unknown{{}, true};
        QCOMPARE(worker.removeFlash(PassContext::forBrowser(Browser::Safari, unknown)), 0);
        QCOMPARE(worker.removeSilverlight(unknown), 0);
        QVERIFY(QFileInfo::exists(sandbox.homePath(sharedObjects + QStringLiteral("R/other.com/x.sol"))));
        QVERIFY(QFileInfo::exists(sandbox.homePath(silverlight + QStringLiteral("/is/a/b/c/s/s1/id.dat"))));
    }

    void silverlightKeepsProtectedStoresAndTheirFolder()
    {
        Sandbox sandbox;
        QVERIFY(store(sandbox, QStringLiteral("a/b/c"), QStringLiteral("s1"), "other.com", "g1"));
        QVERIFY(store(sandbox, QStringLiteral("a/b/c"), QStringLiteral("s2"), "www.other.com", "g2"));
        QVERIFY(store(sandbox, QStringLiteral("a/b/d"), QStringLiteral("s3"), "example.com", "g3"));
        QVERIFY(store(sandbox, QStringLiteral("a/b/d"), QStringLiteral("noId"), "", "g4"));
        QVERIFY(store(sandbox, QStringLiteral("a/b/d"), QStringLiteral("escape"), "third.org",
                      "../../../../../../../Documents"));
        QVERIFY(sandbox.writeFile(QStringLiteral("Documents/data"), "mine"));
        WorkerAppDelegate worker({});
        QCOMPARE(worker.removeSilverlight(keepExample), 2); // other.com (twice) and third.org
        const QString is = silverlight + QStringLiteral("/is/a/b/");
        QVERIFY(!QFileInfo::exists(sandbox.homePath(is + QStringLiteral("c/s/s1"))));
        // A removed store's group folder goes with it.
        QVERIFY(!QFileInfo::exists(sandbox.homePath(is + QStringLiteral("c/g/g1"))));
        QVERIFY(!QFileInfo::exists(sandbox.homePath(is + QStringLiteral("c/s/s2"))));
        QVERIFY(!QFileInfo::exists(sandbox.homePath(is + QStringLiteral("d/s/escape"))));
        QVERIFY(QFileInfo::exists(sandbox.homePath(is + QStringLiteral("d/s/s3/id.dat"))));
        // The kept store's group folder stays beside it.
        QVERIFY(QFileInfo::exists(sandbox.homePath(is + QStringLiteral("d/g/g3/data"))));
        QVERIFY(QFileInfo::exists(sandbox.homePath(is + QStringLiteral("d/s/noId/id.dat"))));
        QVERIFY(QFileInfo::exists(sandbox.homePath(QStringLiteral("Documents/data"))));
    }

    // Leftovers of an interrupted pass are cleared up. Only the cut store's id.dat names a site
    // and adds to the count; the empty store, the orphan group and the killed removal folder add
    // nothing.
    void silverlightFinishesWhatAKilledPassLeft()
    {
        Sandbox sandbox;
        const QString c = silverlight + QStringLiteral("/is/a/b/c/");
        const QString d = silverlight + QStringLiteral("/is/a/b/d/");
        // A group that a kept store names too stays with it.
        QVERIFY(store(sandbox, QStringLiteral("a/b/c"), QStringLiteral("s1"), "other.com", "shared"));
        QVERIFY(store(sandbox, QStringLiteral("a/b/c"), QStringLiteral("kept"), "example.com", "shared"));
        // Cut short: only its id.dat left, then nothing at all; and a group whose store is gone.
        QVERIFY(sandbox.writeFile(c + QStringLiteral("s/cut/id.dat"), "gone.test"));
        // Made with mkpath, because this store is to be an empty folder with no file in it.
        QVERIFY(QDir().mkpath(sandbox.homePath(c + QStringLiteral("s/empty"))));
        QVERIFY(sandbox.writeFile(c + QStringLiteral("g/orphan/data"), "x"));
        // Beside a kept store without group.dat, no group is known to be unnamed.
        QVERIFY(store(sandbox, QStringLiteral("a/b/d"), QStringLiteral("kept"), "example.com", "g"));
        // Deleting group.dat after store() leaves a kept store whose group is unknown. No group
        // folder beside it may then be taken as unnamed.
        QVERIFY(QFile::remove(sandbox.homePath(d + QStringLiteral("s/kept/group.dat"))));
        QVERIFY(sandbox.writeFile(d + QStringLiteral("g/unknown/data"), "x"));
        // A whole-folder removal that was killed.
        QVERIFY(sandbox.writeFile(silverlight + QStringLiteral(".veltrane-removed/is/x"), "x"));

        WorkerAppDelegate worker({});
        QCOMPARE(worker.removeSilverlight(keepExample), 2); // other.com and gone.test
        QVERIFY(!QFileInfo::exists(sandbox.homePath(c + QStringLiteral("s/s1"))));
        QVERIFY(QFileInfo::exists(sandbox.homePath(c + QStringLiteral("g/shared/data"))));
        QVERIFY(QFileInfo::exists(sandbox.homePath(c + QStringLiteral("s/kept/id.dat"))));
        QVERIFY(!QFileInfo::exists(sandbox.homePath(c + QStringLiteral("s/cut"))));
        QVERIFY(!QFileInfo::exists(sandbox.homePath(c + QStringLiteral("s/empty"))));
        QVERIFY(!QFileInfo::exists(sandbox.homePath(c + QStringLiteral("g/orphan"))));
        QVERIFY(QFileInfo::exists(sandbox.homePath(d + QStringLiteral("g/unknown/data"))));
        QVERIFY(QFileInfo::exists(sandbox.homePath(d + QStringLiteral("s/kept/id.dat"))));
        // Finished off by the pass, although it names no site.
        QVERIFY(!QFileInfo::exists(sandbox.homePath(silverlight + QStringLiteral(".veltrane-removed"))));
    }

    // KeepList() keeps nothing. The Silverlight folder itself goes only once no entry at all is
    // left in any s folder, and a hidden entry counts as one.
    void silverlightFolderGoesWhenNoStoreIsLeft()
    {
        Sandbox sandbox;
        QVERIFY(store(sandbox, QStringLiteral("a/b/c"), QStringLiteral("s1"), "other.com", "g1"));
        QVERIFY(sandbox.writeFile(silverlight + QStringLiteral("/is/a/b/d/s/.hidden"), "x"));
        WorkerAppDelegate worker({});
        QCOMPARE(worker.removeSilverlight(KeepList()), 1);
        QVERIFY(QFileInfo::exists(sandbox.homePath(silverlight))); // the hidden entry is a store left
        // With the hidden entry gone and the same store written again, the same worker's second
        // pass finds nothing left and removes the whole folder.
        QVERIFY(QFile::remove(sandbox.homePath(silverlight + QStringLiteral("/is/a/b/d/s/.hidden"))));
        QVERIFY(store(sandbox, QStringLiteral("a/b/c"), QStringLiteral("s1"), "other.com", "g1"));
        QCOMPARE(worker.removeSilverlight(KeepList()), 1);
        QVERIFY(!QFileInfo::exists(sandbox.homePath(silverlight)));
    }
};

// Runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(FlashSilverlightTest)
#include "FlashSilverlightTest.moc"
