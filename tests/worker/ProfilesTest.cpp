/*
 * Tests how WorkerAppDelegate finds browser profiles in a sandboxed home. For Chromium-family
 * browsers it reads the JSON "Local State" file and keeps those entries under profile.info_cache
 * that are objects with a name. Any content that is unreadable or of the wrong shape gives no
 * profiles, as does a Local State that is not a regular file. Opera gets a single profile under an
 * empty key. Firefox's Profiles folder yields only its real subfolders.
 */
#include "Sandbox.h"
#include "worker/WorkerAppDelegate.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <sys/stat.h>

class ProfilesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsNamedProfilesFromLocalState()
    {
        Sandbox sandbox;
        // Only "Default" and "Profile 1" qualify. "Profile 2" has no name, "Profile 3" is not an
        // object, and "../../Elsewhere" would point outside the browser's folder.
        QVERIFY(sandbox.writeFile(QStringLiteral("Library/Application Support/Google/Chrome/Local State"),
                                  R"({"profile":{"info_cache":{
                                      "Default":{"name":"Person 1"},
                                      "Profile 1":{"name":"Work"},
                                      "Profile 2":{"avatar":"x"},
                                      "Profile 3":"not an object",
                                      "../../Elsewhere":{"name":"escape"}}}})"));
        const auto profiles = WorkerAppDelegate::userProfiles(Browser::GoogleChrome);
        // The keys are profile folder names and the values are display names.
        QCOMPARE(profiles.keys(), (QStringList{QStringLiteral("Default"), QStringLiteral("Profile 1")}));
        QCOMPARE(profiles.value(QStringLiteral("Profile 1")), QStringLiteral("Work"));
        // Chromium reads its own Local State, which does not exist here.
        QVERIFY(WorkerAppDelegate::userProfiles(Browser::Chromium).isEmpty());
    }

    void unreadableLocalStateGivesNoProfiles_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("not json") << QByteArray("{\"profile\": ");
        QTest::newRow("not utf-8") << QByteArray(
            "{\"profile\":{\"info_cache\":{\"\xff\xfe\":{\"name\":\"x\"}}}}");
        QTest::newRow("array at top") << QByteArray("[1,2]");
        QTest::newRow("no info_cache") << QByteArray(R"({"profile":{}})");
        QTest::newRow("info_cache array") << QByteArray(R"({"profile":{"info_cache":[{"name":"x"}]}})");
        // An empty file counts as unreadable, just like broken JSON.
        QTest::newRow("empty file") << QByteArray();
    }

    void unreadableLocalStateGivesNoProfiles()
    {
        QFETCH(QByteArray, contents);
        Sandbox sandbox;
        QVERIFY(
            sandbox.writeFile(QStringLiteral("Library/Application Support/Chromium/Local State"), contents));
        QVERIFY(WorkerAppDelegate::userProfiles(Browser::Chromium).isEmpty());
    }

    void localStateThatIsNoFileGivesNoProfiles()
    {
        Sandbox sandbox;
        const QString folder = sandbox.homePath(QStringLiteral("Library/Application Support/Chromium"));
        // Local State here is a folder, not a file.
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/Local State")));
        QVERIFY(WorkerAppDelegate::userProfiles(Browser::Chromium).isEmpty());
        const QString chrome = sandbox.homePath(QStringLiteral("Library/Application Support/Google/Chrome"));
        QVERIFY(QDir().mkpath(chrome));
        // A named pipe in place of Local State. The call returns empty instead of blocking on a
        // read.
        QCOMPARE(mkfifo(QFile::encodeName(chrome + QStringLiteral("/Local State")).constData(), 0600), 0);
        QVERIFY(WorkerAppDelegate::userProfiles(Browser::GoogleChrome).isEmpty());
    }

    void otherBrowsersUseOneProfileWithAnEmptyKey()
    {
        Sandbox sandbox;
        const auto map = WorkerAppDelegate::profileMap(Browser::Opera);
        QCOMPARE(map.size(), 1);
        // That single profile's key is the empty string.
        QCOMPARE(map.firstKey(), QString());
    }

    void firefoxWalkYieldsFoldersOnly()
    {
        Sandbox sandbox;
        const QString profiles =
            sandbox.homePath(QStringLiteral("Library/Application Support/Firefox/Profiles"));
        QVERIFY(QDir().mkpath(profiles + QStringLiteral("/abc.default")));
        QVERIFY(QDir().mkpath(profiles + QStringLiteral("/.hidden")));
        QVERIFY(QDir().mkpath(sandbox.homePath(QStringLiteral("elsewhere"))));
        // A link to a folder elsewhere is not yielded, while the hidden folder is. The
        // profiles.ini file is skipped because it is not a folder.
        QVERIFY(
            QFile::link(sandbox.homePath(QStringLiteral("elsewhere")), profiles + QStringLiteral("/linked")));
        QVERIFY(sandbox.writeFile(QStringLiteral("Library/Application Support/Firefox/Profiles/profiles.ini"),
                                  "x"));

        QStringList found = WorkerAppDelegate::firefoxProfileFolders();
        // The walk's order is not fixed, so the result is sorted before comparing.
        found.sort();
        QCOMPARE(found, (QStringList{profiles + QStringLiteral("/.hidden"),
                                     profiles + QStringLiteral("/abc.default")}));
    }

    void missingFirefoxFolderYieldsNothing()
    {
        Sandbox sandbox;
        QVERIFY(WorkerAppDelegate::firefoxProfileFolders().isEmpty());
    }
};

QTEST_GUILESS_MAIN(ProfilesTest)
#include "ProfilesTest.moc"
