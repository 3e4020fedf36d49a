/*
 * Runs the built worker as a separate process against a sandboxed home to check its preview mode,
 * its real pass and its command line handling. prepare lays down real browser stores plus cookies,
 * a cache file and a saved password for 127.0.0.1. runWorker starts the worker with a private
 * runtime directory and collects its status and output, record strips the run-dependent fields
 * from the JSON report, and site picks one site's entry from it. previewThenPass needs its runs in
 * order: preview, then pass, then a second preview that must find nothing. Tree snapshots taken
 * before a run show whether any file or time stamp changed.
 */
#include "CookieStores.h"
#include "Sandbox.h"
#include "SiteDataSupport.h"
#include "TestKeyring.h"
#include "TreeSnapshot.h"
#include "common/Browser.h"
#include "worker/Sqlite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString chromium = QStringLiteral("Library/Application Support/Chromium");
const QString firefoxProfile =
    QStringLiteral("Library/Application Support/Firefox/Profiles/abcd.default-esr");

// The outcome of one worker process; exitCode stays -1 when the process crashed or was killed.
struct WorkerRun
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

WorkerRun runWorker(const Sandbox& sandbox, const QString& runtime, const QStringList& arguments)
{
    QProcess process;
    // Starts from the sandbox's environment and points XDG_RUNTIME_DIR at a directory the test can
    // inspect after the run.
    QProcessEnvironment environment = sandbox.environment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    process.setProcessEnvironment(environment);
    process.start(BuiltSuite::executable(BuiltSuite::workerBundle()), arguments);
    // After two minutes the worker is killed; a kill is not a normal exit, so exitCode becomes -1
    // and the caller's status check fails.
    if (!process.waitForFinished(120000))
        process.kill();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

// The record without when and how long, which differ from run to run.
QJsonObject record(const WorkerRun& run)
{
    QJsonObject object = QJsonDocument::fromJson(run.out).object();
    // Output lacking either field is not a full report, and the empty object returned then fails
    // the later checks.
    if (!object.contains(QStringLiteral("time")) || !object.contains(QStringLiteral("durationMs")))
        return {};
    object.remove(QStringLiteral("time"));
    object.remove(QStringLiteral("durationMs"));
    return object;
}

// Cookies of 127.0.0.1 (kept), .2 and .3, and a tracking cookie of the kept site.
QList<CookieStores::Cookie> cookies()
{
    // The numbers run 1 to 5 through the list, and the rows inserted by hand in prepare use ids 4
    // and 5 for the last two entries. Removing .2's two cookies, .3's one and the kept site's
    // tracking cookie gives the four cookies the preview counts.
    return {{QStringLiteral("127.0.0.1"), QStringLiteral("session"), 1},
            {QStringLiteral("127.0.0.1"), QStringLiteral("NID"), 2},
            {QStringLiteral("127.0.0.2"), QStringLiteral("a"), 3},
            {QStringLiteral("127.0.0.2"), QStringLiteral("b"), 4},
            {QStringLiteral("127.0.0.3"), QStringLiteral("c"), 5}};
}

// The real browsers' stores with cookies beside them and a cache; Firefox's cookies hold rows that
// are only in the write-ahead log, as a running or crashed Firefox leaves them.
bool prepare(const Sandbox& sandbox, const QString& browser, TestKeyring& keyring)
{
    if (Browsers::fromName(browser) == Browser::Chromium) {
        return SiteDataSupport::unpack(QStringLiteral("chromium.tar.gz"), sandbox.homePath(chromium)) &&
               sandbox.writeFile(chromium + QStringLiteral("/Local State"),
                                 R"({"profile":{"info_cache":{"Default":{"name":"Person 1"}}}})") &&
               CookieStores::writeChrome(sandbox.homePath(chromium + QStringLiteral("/Default/Cookies")),
                                         cookies()) &&
               sandbox.writeFile(QStringLiteral("Library/Caches/Chromium/Default/Cache/data_1"),
                                 QByteArray(4096, 'c')) &&
               keyring.storeInternetPassword(QStringLiteral("127.0.0.1"), QStringLiteral("form"),
                                             QStringLiteral("alice"));
    }
    // Only the first three cookies go through the helper; the last two are inserted below so that
    // they end up only in the log.
    const QString database = sandbox.homePath(firefoxProfile + QStringLiteral("/cookies.sqlite"));
    if (!SiteDataSupport::unpack(QStringLiteral("firefox.tar.gz"), sandbox.homePath(firefoxProfile)) ||
        !CookieStores::writeMozilla(database, cookies().mid(0, 3)))
        return false;
    Sqlite writer;
    // WAL mode with automatic checkpoints off keeps the two inserted rows in the -wal file instead
    // of the main database.
    if (!writer.open(database) || !writer.executeQuery(QStringLiteral("PRAGMA journal_mode=WAL;")) ||
        !writer.executeQuery(QStringLiteral("PRAGMA wal_autocheckpoint=0;")) ||
        !writer.executeNonQuery(
            QStringLiteral("INSERT INTO moz_cookies(id, name, value, host, path) VALUES "
                           "(4, 'b', 'v', '127.0.0.2', '/'), (5, 'c', 'v', '127.0.0.3', '/');")))
        return false;
    // The log as the connection leaves it while open: closing would fold it into the database.
    const bool copied =
        QFile::copy(database, database + QStringLiteral(".held")) &&
        QFile::copy(database + QStringLiteral("-wal"), database + QStringLiteral(".held-wal"));
    writer.close();
    // The swap after closing puts back the database without the two rows and the log that holds
    // them; the size check fails the setup if the log came out empty.
    return copied && QFile::remove(database) && QFile::rename(database + QStringLiteral(".held"), database) &&
           QFile::rename(database + QStringLiteral(".held-wal"), database + QStringLiteral("-wal")) &&
           QFileInfo(database + QStringLiteral("-wal")).size() > 0 &&
           sandbox.writeFile(firefoxProfile + QStringLiteral("/logins.json"),
                             R"({"nextId":2,"logins":[{"id":1,"hostname":"http://127.0.0.1:8601",)"
                             R"("httpRealm":null,"formSubmitURL":"","usernameField":"u","passwordField":"p",)"
                             R"("encryptedUsername":"","encryptedPassword":"","guid":"{1}","encType":1}],)"
                             R"("version":3})") &&
           sandbox.writeFile(QStringLiteral("Library/Caches/Firefox/Profiles/abcd.default-esr/Cache/e"),
                             QByteArray(4096, 'c'));
}

// Linear search of the report's sites array; a site that is absent yields an empty object, whose
// counters read as 0.
QJsonObject site(const QJsonObject& report, const QString& name)
{
    for (const QJsonValue value : report.value(QStringLiteral("sites")).toArray()) {
        if (value.toObject().value(QStringLiteral("site")).toString() == name)
            return value.toObject();
    }
    return {};
}

} // namespace

class PassPreviewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void previewThenPass_data()
    {
        QTest::addColumn<QString>("browser");
        QTest::addColumn<QString>("why");
        QTest::newRow("Chromium") << QStringLiteral("Chromium")
                                  << QStringLiteral("saved password (password store)");
        QTest::newRow("Firefox") << QStringLiteral("Firefox") << QStringLiteral("saved password (Firefox)");
    }

    // The preview changes no byte and no time stamp, and lists what the pass then removes: the
    // pass's record is the preview's, and a second preview finds nothing left to remove.
    void previewThenPass()
    {
        QFETCH(QString, browser);
        QFETCH(QString, why);
        Sandbox sandbox;
        // The worker's private runtime directory, which must be empty again after the preview.
        QTemporaryDir runtime;
        TestKeyring keyring(sandbox);
        QVERIFY(keyring.isRunning());
        QVERIFY(prepare(sandbox, browser, keyring));
        // kept.example has no stores, yet it must still appear among the kept sites, with the
        // always list as its reason.
        QVERIFY(sandbox.writeDefaults(
            {{QStringLiteral("alwaysKeepSites"), QStringList{QStringLiteral("kept.example")}}}));
        const QMap<QString, QString> before = TreeSnapshot::of(sandbox.home());
        QTest::qWait(20); // a change within the same millisecond would not show

        const WorkerRun preview = runWorker(sandbox, runtime.path(),
                                            {QStringLiteral("--dry-run"), QStringLiteral("--json"), browser});
        QVERIFY2(preview.exitCode == 0, preview.err.constData());
        QCOMPARE(TreeSnapshot::of(sandbox.home()), before);
        QVERIFY(QDir(runtime.path()).isEmpty()); // its private copies are gone
        const QJsonObject previewed = record(preview);
        QCOMPARE(previewed.value(QStringLiteral("dryRun")).toBool(), true);
        QCOMPARE(previewed.value(QStringLiteral("browser")).toString(), browser);

        // Per site: the sites not kept, with their cookies and stores; the kept site's tracking cookie.
        const QJsonObject second = site(previewed, QStringLiteral("127.0.0.2"));
        QCOMPARE(second.value(QStringLiteral("cookies")).toInt(), 2);
        // Stores count under storage or under databases depending on the browser, so only their
        // sum is checked.
        QVERIFY(second.value(QStringLiteral("storage")).toInt() +
                    second.value(QStringLiteral("databases")).toInt() >
                0);
        QCOMPARE(site(previewed, QStringLiteral("127.0.0.3")).value(QStringLiteral("cookies")).toInt(), 1);
        const QJsonObject favourite = site(previewed, QStringLiteral("127.0.0.1"));
        // Only the kept site's tracking cookie is listed; its session cookie and its stores stay.
        QCOMPARE(favourite.value(QStringLiteral("cookies")).toInt(), 1);
        QCOMPARE(favourite.value(QStringLiteral("trackingCookies")).toInt(), 1);
        QCOMPARE(favourite.value(QStringLiteral("databases")).toInt(), 0);
        // 4 = the two of .2, the one of .3 and the kept site's tracking cookie.
        QCOMPARE(
            previewed.value(QStringLiteral("counts")).toObject().value(QStringLiteral("cookies")).toInt(), 4);
        // At least the 4096-byte cache file written by prepare.
        QVERIFY(previewed.value(QStringLiteral("cacheBytes")).toInteger() >= 4096);
        const QJsonArray kept = previewed.value(QStringLiteral("kept")).toArray();
        QVERIFY(kept.contains(QJsonObject{{QStringLiteral("site"), QStringLiteral("127.0.0.1")},
                                          {QStringLiteral("why"), why}}));
        QVERIFY(kept.contains(QJsonObject{{QStringLiteral("site"), QStringLiteral("kept.example")},
                                          {QStringLiteral("why"), QStringLiteral("always keep list")}}));

        const WorkerRun pass = runWorker(sandbox, runtime.path(), {QStringLiteral("--json"), browser});
        QVERIFY2(pass.exitCode == 0, pass.err.constData());
        QJsonObject passed = record(pass);
        QCOMPARE(passed.value(QStringLiteral("dryRun")).toBool(), false);
        // Flipping the flag makes the pass's whole record comparable with the preview, so every
        // site, count and reason must match.
        passed.insert(QStringLiteral("dryRun"), true);
        QCOMPARE(passed, previewed);
        QVERIFY(TreeSnapshot::of(sandbox.home()) != before);

        // A second preview after the pass must see no removable sites and no cache, while the kept
        // list, which removal does not change, stays the same.
        const QJsonObject after = record(runWorker(
            sandbox, runtime.path(), {QStringLiteral("--dry-run"), QStringLiteral("--json"), browser}));
        QCOMPARE(after.value(QStringLiteral("sites")).toArray(), QJsonArray());
        QCOMPARE(after.value(QStringLiteral("cacheBytes")).toInteger(), 0);
        QCOMPARE(after.value(QStringLiteral("kept")), previewed.value(QStringLiteral("kept")));
    }

    // An unknown option or name, or options without a name: a message, status 2, and nothing touched,
    // not even the settings.
    void refusedArgumentsTouchNothing_data()
    {
        // Each row pairs refused arguments with text that the error output must contain.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--bogus"), QStringLiteral("Chromium")}
                                        << QByteArray("unknown option \"--bogus\"");
        // Browser names must match with their exact case.
        QTest::newRow("wrong case") << QStringList{QStringLiteral("chromium")}
                                    << QByteArray("unknown browser \"chromium\"");
        // Options are checked even when they follow the name.
        QTest::newRow("option after the name")
            << QStringList{QStringLiteral("Chromium"), QStringLiteral("-x")}
            << QByteArray("unknown option \"-x\"");
        QTest::newRow("no name") << QStringList{QStringLiteral("--dry-run"), QStringLiteral("--json")}
                                 << QByteArray("need a browser name");
    }

    void refusedArgumentsTouchNothing()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, message);
        Sandbox sandbox;
        QTemporaryDir runtime;
        QVERIFY(SiteDataSupport::unpack(QStringLiteral("chromium.tar.gz"), sandbox.homePath(chromium)));
        // A file in the preferences folder puts settings into the snapshot, so a run that wrote
        // any settings would change it.
        QVERIFY(
            sandbox.writeFile(QStringLiteral("Library/Preferences/com.orvando.Veltrane.plist"), "legacy"));
        const QMap<QString, QString> before = TreeSnapshot::of(sandbox.home());
        QTest::qWait(20);
        const WorkerRun run = runWorker(sandbox, runtime.path(), arguments);
        // Status 2 marks refused arguments, apart from the 0 of a normal run.
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(message), run.err.constData());
        QVERIFY(run.out.isEmpty());
        QCOMPARE(TreeSnapshot::of(sandbox.home()), before);
    }

    void helpAndVersion()
    {
        Sandbox sandbox;
        QTemporaryDir runtime;
        const WorkerRun help = runWorker(sandbox, runtime.path(), {QStringLiteral("--help")});
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.out.startsWith("Usage: VeltraneWorker [--dry-run] [--json] BROWSER"));
        // The usage text must show at least one browser name in quotes.
        QVERIFY(help.out.contains("\"Google Chrome\""));
        const WorkerRun version = runWorker(sandbox, runtime.path(), {QStringLiteral("--version")});
        QCOMPARE(version.exitCode, 0);
        // The version line is the program name, the build's version macro and a newline, written
        // to standard output.
        QCOMPARE(version.out, QByteArray("VeltraneWorker " VELTRANE_VERSION "\n"));
        // Neither flag may create anything in the home.
        QVERIFY(QDir(sandbox.home()).isEmpty());
    }
};

// Runs the slots without creating a GUI application object.
QTEST_GUILESS_MAIN(PassPreviewTest)
#include "PassPreviewTest.moc"
