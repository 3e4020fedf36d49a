// The built worker killed with SIGKILL in the middle of a pass (Chrome, Safari, Firefox): at
// spread-out moments, and at each of its unlink, rename and sync calls (strace injects the signal there).
// Every database must pass its integrity check with every favourite's data in place, and one more complete
// pass must leave exactly what one uninterrupted pass leaves.
#include "CookieStores.h"
#include "Sandbox.h"
#include "TestKeyring.h"
#include "TreeSnapshot.h"
#include "platform/HttpCookieStorage.h"
#include "platform/PropertyList.h"
#include "worker/ChromeTransportSecurity.h"
#include "worker/MozLz4.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

using CookieStores::Cookie;

namespace {

// Paths relative to a run folder, which holds the pass's home under home/ and its root under root.
const QString chrome = QStringLiteral("home/Library/Application Support/Google/Chrome/");
const QString silverlight =
    QStringLiteral("home/Library/Application Support/Microsoft/Silverlight/is/a/b/c/");
const QString safariJar = QStringLiteral("home/Library/Cookies/Cookies.binarycookies");
const QString firefox = QStringLiteral("home/.mozilla/firefox/a1.default/");
// Calls that delete, replace or flush files; the reference pass counts each, and each counted
// occurrence later gets one injected kill.
const QStringList commitCalls{QStringLiteral("unlink"),    QStringLiteral("unlinkat"),
                              QStringLiteral("rename"),    QStringLiteral("renameat"),
                              QStringLiteral("renameat2"), QStringLiteral("fsync"),
                              QStringLiteral("fdatasync")};

// The favourite is example.com; gone.test and other.test are not kept.
const QList<Cookie> cookies{{QStringLiteral(".example.com"), QStringLiteral("session"), 13300000000000001},
                            {QStringLiteral(".example.com"), QStringLiteral("SIDCC"), 13300000000000002},
                            {QStringLiteral(".gone.test"), QStringLiteral("pref"), 13300000000000003},
                            {QStringLiteral("other.test"), QStringLiteral("x"), 13300000000000004}};
// Database origins: the favourite's, one not kept, another site's, and an extension's.
const QStringList origins{QStringLiteral("http_example.com_0"), QStringLiteral("http_gone.test_0"),
                          QStringLiteral("https_www.other.test_0"), QStringLiteral("chrome-extension_abc_0")};

// HSTS entries of the favourite and of a site not kept, as Chromium writes them.
QByteArray transportSecurity()
{
    QByteArray entries;
    // The first entry gets no prefix and later ones a comma, keeping the JSON array valid.
    for (const char* host : {"example.com", "gone.test"})
        entries +=
            QByteArray(entries.isEmpty() ? "" : ",") + "{\"expiry\":1797241148.6,\"host\":\"" +
            ChromeTransportSecurity::hostHash(QString::fromLatin1(host)) +
            "\",\"mode\":\"force-https\",\"sts_include_subdomains\":true,\"sts_observed\":1797141148.6}";
    return "{\"sts\":[" + entries + "],\"version\":2}";
}

bool write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Creates missing parent folders and truncates an existing file; false if it can't be opened
    // or a short write occurs.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A Firefox profile whose files are rewritten whole by a pass: HSTS slots and a session file, each
// with an entry of the favourite and of a site not kept; the favourite's saved login.
bool writeFirefoxProfile(const QString& run)
{
    const QByteArray session = R"({"version":["sessionrestore",1],"windows":[],"cookies":[)"
                               R"({"host":".example.com","name":"session","value":"1","path":"/"},)"
                               R"({"host":".gone.test","name":"pref","value":"2","path":"/"}]})";
    // An empty result makes the whole profile write fail rather than leaving no session file.
    const auto compressed = MozLz4::compressed(session);
    return write(run + "home/.mozilla/firefox/profiles.ini",
                 "[Profile0]\nName=default\nIsRelative=1\nPath=a1.default\nDefault=1\n") &&
           write(run + firefox + "logins.json", CookieStores::firefoxLoginsJson({CookieStores::FirefoxLogin(
                                                    QStringLiteral("https://www.example.com"))})) &&
           CookieStores::writeMozilla(run + firefox + "cookies.sqlite", cookies) &&
           write(run + firefox + "SiteSecurityServiceState.bin",
                 CookieStores::firefoxSecuritySlot("example.com^partitionKey=%28https%2Cexample.com%29") +
                     CookieStores::firefoxSecuritySlot("gone.test^partitionKey=%28https%2Cgone.test%29")) &&
           compressed && write(run + firefox + "sessionstore.jsonlz4", *compressed);
}

bool writeSilverlightStore(const QString& run, const QString& store, const QString& site,
                           const QString& group)
{
    // A store folder names its site and group, and its group gets a quota file; the 3000-byte data
    // file gives the store real content to remove.
    return write(run + silverlight + "s/" + store + "/id.dat", site.toUtf8()) &&
           write(run + silverlight + "s/" + store + "/group.dat", group.toUtf8()) &&
           write(run + silverlight + "s/" + store + "/f/data.bin", QByteArray(3000, 'd')) &&
           write(run + silverlight + "g/" + group + "/quota.dat", "1");
}

// A home with something of every kind for the pass to remove or keep, under `run`/home.
bool writeHome(const QString& run, bool withKeptSilverlightStore)
{
    // written is chained with &&, so after the first failure nothing more is written and false is
    // returned.
    bool written = write(run + chrome + "Local State",
                         R"({"profile":{"info_cache":{"Default":{"name":"a"},"Profile 1":{"name":"b"}}}})");
    for (const QString& profile : {QStringLiteral("Default/"), QStringLiteral("Profile 1/")}) {
        const QString folder = run + chrome + profile;
        QStringList rows;
        for (const QString& origin : origins) {
            rows.append(
                QStringLiteral("INSERT INTO Databases(origin, name) VALUES('%1', 'db');").arg(origin));
            // Two files per origin, so removing one database folder takes more than one unlink.
            written = written && write(folder + "databases/" + origin + "/1", QByteArray(2000, 'w')) &&
                      write(folder + "databases/" + origin + "/2", QByteArray(100, 'x'));
        }
        // The table must be created before the INSERT rows gathered in the loop, so it goes first.
        rows.prepend(
            QStringLiteral("CREATE TABLE Databases(id INTEGER PRIMARY KEY, origin TEXT, name TEXT);"));
        written =
            written && CookieStores::writeChrome(folder + "Cookies", cookies) &&
            CookieStores::writeChannelIds(folder + "Origin Bound Certs",
                                          {QStringLiteral("example.com"), QStringLiteral("gone.test")}) &&
            CookieStores::writeDatabase(folder + "databases/Databases.db", rows) &&
            write(folder + "Network/TransportSecurity", transportSecurity());
        for (const QString& origin :
             {QStringLiteral("http_example.com_0"), QStringLiteral("http_gone.test_0")}) {
            written = written && write(folder + "Local Storage/" + origin + ".localstorage", "ls") &&
                      write(folder + "Local Storage/" + origin + ".localstorage-journal", "j");
        }
    }
    written = written && write(run + safariJar, CookieStores::binaryCookies(cookies));
    written =
        written &&
        write(run + "home/Library/Preferences/Macromedia/Flash Player/#SharedObjects/R/gone.test/a.sol",
              "f") &&
        write(run + "home/Library/Preferences/Macromedia/Flash Player/#SharedObjects/R/example.com/a.sol",
              "f");
    written =
        written &&
        writeSilverlightStore(run, QStringLiteral("s1"), QStringLiteral("gone.test"), QStringLiteral("g1")) &&
        writeSilverlightStore(run, QStringLiteral("s2"), QStringLiteral("other.test"), QStringLiteral("g2"));
    if (withKeptSilverlightStore)
        written = written && writeSilverlightStore(run, QStringLiteral("s3"),
                                                   QStringLiteral("www.example.com"), QStringLiteral("g3"));
    // The root folder starts empty; environment() points VELTRANE_ROOT at it.
    return written && writeFirefoxProfile(run) && QDir().mkpath(run + "root");
}

// What is on disk under `run`: every entry with its type, files by content, databases by rows.
QMap<QString, QString> snapshot(const QString& run)
{
    // The same function snapshots the reference run and each finished run, so the two maps compare
    // key by key.
    return TreeSnapshot::contents(run, &CookieStores::rowsOf);
}

bool copyTree(const QString& from, const QString& to)
{
    // cp -a keeps modes, times and links; a non-zero exit, or a cp that can't start, gives false.
    return QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), from, to}) == 0;
}

} // namespace

class WorkerKillTest : public QObject
{
    Q_OBJECT

    Sandbox m_sandbox;
    // Made in initTestCase and deleted in cleanupTestCase, so one daemon serves every row.
    TestKeyring* m_keyring = nullptr;
    // Stays empty when strace is missing or may not trace; then only timed kills run.
    QString m_strace;

    // Path of the built worker executable; initTestCase checks that it exists.
    QString worker() const { return BuiltSuite::executable(BuiltSuite::workerBundle()); }

    QProcessEnvironment environment(const QString& run) const
    {
        QProcessEnvironment environment = m_sandbox.environment();
        // Each run folder gets its own HOME and root, so runs never share files.
        environment.insert(QStringLiteral("HOME"), run + QStringLiteral("home"));
        environment.insert(QStringLiteral("VELTRANE_ROOT"), run + QStringLiteral("root"));
        return environment;
    }

    // Runs one pass in `run`, through `straceArguments` when given; false when it did not end by itself.
    bool runPass(const QString& run, const QString& browser, const QStringList& straceArguments = {},
                 int killAfterMs = -1) const
    {
        QProcess process;
        QProcessEnvironment variables = environment(run);
        // LeakSanitizer cannot run under ptrace; the other sanitizers can.
        if (!straceArguments.isEmpty())
            variables.insert(QStringLiteral("ASAN_OPTIONS"), variables.value(QStringLiteral("ASAN_OPTIONS")) +
                                                                 QStringLiteral(":detect_leaks=0"));
        process.setProcessEnvironment(variables);
        process.setProcessChannelMode(QProcess::MergedChannels);
        if (straceArguments.isEmpty())
            process.start(worker(), {browser});
        else
            process.start(m_strace, straceArguments + QStringList{QStringLiteral("--"), worker(), browser});
        if (!process.waitForStarted())
            return false;
        // With killAfterMs of -1 there is no timed kill; a pass that ends before its deadline is
        // not killed and is judged by its exit like any other.
        if (killAfterMs >= 0 && !process.waitForFinished(killAfterMs)) {
            // SIGKILL, so the worker gets no chance to tidy up.
            process.kill();
            process.waitForFinished();
            return false;
        }
        process.waitForFinished(120000);
        // Anything but a normal exit with code 0, including a crash, gives false.
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    // The checks right after a kill, made on a copy: opening a database would roll back its journal,
    // which is the next pass's work.
    void checkKilledHome(const QString& run, const QString& browser, const QString& what) const
    {
        // The check folder is cleared first, so nothing from an earlier check can make a test
        // pass.
        const QString copy = m_sandbox.homePath(QStringLiteral("check/"));
        QDir(copy).removeRecursively();
        QVERIFY2(copyTree(run, copy), qPrintable(what));
        QDirIterator it(copy, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // Every database in the copy must pass its integrity check, whatever moment the kill
            // hit.
            if (CookieStores::isDatabase(path))
                QVERIFY2(CookieStores::passesIntegrityCheck(path),
                         qPrintable(what + QLatin1Char(' ') + path));
        }
        for (const QString& profile : {QStringLiteral("Default/"), QStringLiteral("Profile 1/")}) {
            const QString folder = copy + chrome + profile;
            // Rows read as host|name; the favourite's session cookie must survive any kill.
            QVERIFY2(CookieStores::contents(folder + "Cookies", QStringLiteral("cookies"),
                                            QStringLiteral("host_key"))
                         .contains(QStringLiteral(".example.com|session")),
                     qPrintable(what));
            // The favourite's channel ID must still be present after any kill.
            QVERIFY2(CookieStores::channelIds(folder + "Origin Bound Certs")
                         .contains(QStringLiteral("example.com")),
                     qPrintable(what));
            QVERIFY2(QFile::exists(folder + "databases/http_example.com_0/1"), qPrintable(what));
            QVERIFY2(QFile::exists(folder + "Local Storage/http_example.com_0.localstorage"),
                     qPrintable(what));
            QFile hsts(folder + "Network/TransportSecurity");
            QVERIFY2(
                hsts.open(QIODevice::ReadOnly) &&
                    hsts.readAll().contains(ChromeTransportSecurity::hostHash(QStringLiteral("example.com"))),
                qPrintable(what));
        }
        // The Firefox HSTS slots must still hold the favourite's entry after any kill.
        QFile hsts(copy + firefox + "SiteSecurityServiceState.bin");
        QVERIFY2(hsts.open(QIODevice::ReadOnly) && hsts.readAll().contains("example.com^"), qPrintable(what));
        QFile session(copy + firefox + "sessionstore.jsonlz4");
        // The session file is decompressed with a 1 MiB limit; an empty result fails the check.
        QVERIFY2(session.open(QIODevice::ReadOnly) && MozLz4::decompressed(session.readAll(), 1 << 20)
                                                          .value_or(QByteArray())
                                                          .contains(".example.com"),
                 qPrintable(what));
        QVERIFY2(CookieStores::contents(copy + firefox + "cookies.sqlite", QStringLiteral("moz_cookies"),
                                        QStringLiteral("host"))
                     .contains(QStringLiteral(".example.com|session")),
                 qPrintable(what));
        // The Safari row has no kept Silverlight store, so its jar is checked; the other rows must
        // keep store s3 and its group g3.
        if (Browsers::fromName(browser) == Browser::Safari) {
            bool kept = false;
            for (const HttpCookie& cookie : HttpCookieStorage(copy + safariJar).cookies())
                kept = kept || (cookie.domain == QLatin1String(".example.com") &&
                                cookie.name == QLatin1String("session"));
            QVERIFY2(kept, qPrintable(what));
        } else {
            QVERIFY2(QFile::exists(copy + silverlight + "s/s3/f/data.bin"), qPrintable(what));
            QVERIFY2(QFile::exists(copy + silverlight + "g/g3/quota.dat"), qPrintable(what));
        }
    }

    // Kills a pass on a fresh copy of the home, checks it, finishes with one more pass and compares.
    void killAndFinish(const QString& browser, const QMap<QString, QString>& expected,
                       const QStringList& strace, int killAfterMs, const QString& what)
    {
        const QString run = m_sandbox.homePath(QStringLiteral("run/"));
        QDir(run).removeRecursively();
        // chopped(1) drops the trailing slash, so cp -a creates the run folder itself rather than
        // a template folder inside it.
        QVERIFY(copyTree(m_sandbox.homePath(QStringLiteral("template")), run.chopped(1)));
        (void)runPass(run, browser, strace, killAfterMs);
        checkKilledHome(run, browser, what);
        // A failed QVERIFY2 returns only from checkKilledHome, so the failure is checked here to
        // stop before the next pass.
        if (QTest::currentTestFailed())
            return;
        // The finishing pass runs without strace or a deadline and must succeed.
        QVERIFY2(runPass(run, browser), qPrintable(what));
        const QMap<QString, QString> finished = snapshot(run);
        // Two-way comparison: every expected entry must match, and nothing may remain that the
        // reference lacks.
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QVERIFY2(finished.value(it.key()) == it.value(),
                     qPrintable(what + QStringLiteral(": differs or missing: ") + it.key()));
        for (auto it = finished.cbegin(); it != finished.cend(); ++it)
            QVERIFY2(expected.contains(it.key()),
                     qPrintable(what + QStringLiteral(": left behind: ") + it.key()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_sandbox.isValid());
        QVERIFY(QFile::exists(worker()));
        m_strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
        // A container may forbid tracing; the timed kills still run then.
        if (!m_strace.isEmpty() &&
            QProcess::execute(
                m_strace, {QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("true")}) != 0)
            m_strace.clear();
        // The keyring outlives every row, so each pass finds the same saved password.
        m_keyring = new TestKeyring(m_sandbox);
        QVERIFY(m_keyring->isRunning());
        QVERIFY(m_keyring->storeInternetPassword(QStringLiteral("www.example.com"), QStringLiteral("form"),
                                                 QStringLiteral("me")));
    }

    void cleanupTestCase() { delete m_keyring; }

    void killedPassIsFinishedByTheNext_data()
    {
        QTest::addColumn<QString>("browser");
        QTest::addColumn<bool>("keptSilverlightStore");
        QTest::addColumn<bool>("secureDeletion");
        // Chrome: a kept Silverlight store, so stores go one by one; Safari: none, so the folder goes whole.
        QTest::newRow("Google Chrome") << QStringLiteral("Google Chrome") << true << false;
        QTest::newRow("Safari") << QStringLiteral("Safari") << false << false;
        // Firefox: its files rewritten whole (HSTS slots, the session file), each former file kept
        // under another name until it is overwritten.
        QTest::newRow("Firefox") << QStringLiteral("Firefox") << true << true;
    }

    void killedPassIsFinishedByTheNext()
    {
        QFETCH(QString, browser);
        QFETCH(bool, keptSilverlightStore);
        QFETCH(bool, secureDeletion);
        const QString templateHome = m_sandbox.homePath(QStringLiteral("template/"));
        QDir(templateHome).removeRecursively();
        // The template is rebuilt for each row, and each run is a fresh copy of it, so every pass
        // starts from the same files.
        QVERIFY(writeHome(templateHome, keptSilverlightStore));
        // The settings as the pass's home holds them.
        QVERIFY(write(
            templateHome + QStringLiteral("home") + Sandbox::defaultsFile().mid(m_sandbox.home().size()),
            PropertyList::toXml(QVariantMap{{QStringLiteral("secureDeleteData"), secureDeletion}})));

        // One uninterrupted pass, timed and traced: its end state is the one every other must reach.
        const QString reference = m_sandbox.homePath(QStringLiteral("reference/"));
        QDir(reference).removeRecursively();
        // The reference run gets its own copy, leaving the template untouched for later kills.
        QVERIFY(copyTree(templateHome.chopped(1), reference.chopped(1)));
        QElapsedTimer clock;
        clock.start();
        const QString trace = m_sandbox.homePath(QStringLiteral("trace.log"));
        QMap<QString, int> calls;
        if (m_strace.isEmpty()) {
            QVERIFY(runPass(reference, browser));
        } else {
            // -f follows children and threads, -qq silences attach messages, and -e trace limits
            // the log to the commit calls.
            QVERIFY(runPass(reference, browser,
                            {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"), trace,
                             QStringLiteral("-e"),
                             QStringLiteral("trace=") + commitCalls.join(QLatin1Char(','))}));
            QFile log(trace);
            QVERIFY(log.open(QIODevice::ReadOnly));
            // Matches lines such as "1234 unlink(": with -f each line starts with a pid, and the
            // call name is captured and counted.
            const QRegularExpression call(QStringLiteral("^\\d+\\s+(\\w+)\\("));
            for (const QByteArray& line : log.readAll().split('\n')) {
                const auto match = call.match(QString::fromUtf8(line));
                if (match.hasMatch())
                    ++calls[match.captured(1)];
            }
        }
        // When traced, passMs includes strace overhead, so timed kills spread over that longer
        // pass.
        const qint64 passMs = clock.elapsed();
        // The reference's end state, which every killed-then-finished run must reach exactly.
        const QMap<QString, QString> expected = snapshot(reference);
        // The pass did remove something of each kind, so the kills below land in real work.
        const QMap<QString, QString> written = snapshot(templateHome);
        if (Browsers::fromName(browser) == Browser::Firefox) {
            for (const char* file :
                 {"SiteSecurityServiceState.bin", "sessionstore.jsonlz4", "cookies.sqlite"}) {
                const QString path = firefox + QLatin1String(file);
                // Each rewritten Firefox file must exist afterwards and differ from the template,
                // so the kills hit real rewrites.
                QVERIFY(expected.contains(path) && expected.value(path) != written.value(path));
            }
        } else if (keptSilverlightStore) {
            // The unkept origin's database folder must be gone.
            QVERIFY(!expected.contains(chrome + "Default/databases/http_gone.test_0"));
            // This compares the snapshot value with the SHA-1 hex of the written bytes; a
            // difference means the pass rewrote the file.
            QVERIFY(expected.value(chrome + "Default/Network/TransportSecurity") !=
                    QString::fromLatin1(
                        QCryptographicHash::hash(transportSecurity(), QCryptographicHash::Sha1).toHex()));
            // The favourite's database and its kept Silverlight store must remain.
            QVERIFY(expected.contains(chrome + "Default/databases/http_example.com_0/1"));
            QVERIFY(expected.contains(silverlight + "s/s3/id.dat"));
        } else {
            // With no store kept, the whole Silverlight folder is gone from the reference.
            QVERIFY(
                !expected.contains(QStringLiteral("home/Library/Application Support/Microsoft/Silverlight")));
        }

        for (int step = 1; step <= 8; ++step) {
            // Eight kills at ninths of the pass; e.g. passMs 900 gives 100, 200, … 800 ms.
            const int at = int(passMs * step / 9);
            killAndFinish(browser, expected, {}, at, QStringLiteral("killed after %1 ms").arg(at));
            if (QTest::currentTestFailed())
                return;
        }
        if (m_strace.isEmpty())
            QSKIP("strace is not installed or may not trace here: the pass was killed at timed moments only");
        int kills = 0;
        for (auto it = calls.cbegin(); it != calls.cend(); ++it) {
            // One run per counted call, so each occurrence of every commit call is hit once.
            for (int n = 1; n <= it.value(); ++n) {
                killAndFinish(browser, expected,
                              {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"),
                               QStringLiteral("/dev/null"), QStringLiteral("-e"),
                               QStringLiteral("inject=%1:signal=KILL:when=%2").arg(it.key()).arg(n)},
                              -1, QStringLiteral("killed at %1 #%2").arg(it.key()).arg(n));
                if (QTest::currentTestFailed())
                    return;
                ++kills;
            }
        }
        qInfo("%s: %d kills at commit calls, 8 at timed moments", qPrintable(browser), kills);
        // At least one commit call must have been seen, or the injected kills tested nothing.
        QVERIFY(kills > 0);
    }
};

// Runs with a QCoreApplication, so no GUI or display is needed.
QTEST_GUILESS_MAIN(WorkerKillTest)
#include "WorkerKillTest.moc"
