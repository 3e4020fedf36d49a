// A full pass of the built worker over a generated large home, for each browser name: wall time and
// peak memory, after its preview (--dry-run) over the same home, and their ratio. With --against, the
// same pass of a second build's worker (a baseline) on a fresh copy of the home, alternating, and the
// ratio of the medians. Then the walk of "/private/var/folders/" beside a plain readdir walk of the
// same tree.
//   PassBench <path of Veltrane.app> [--against <path of another Veltrane.app>] [browser names; default:
//   all seven]
#include "platform/PropertyList.h"
#include "worker/ChromeTransportSecurity.h"
#include "worker/MozLz4.h"
#include "worker/WorkerAppDelegate.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Writes `contents` to `path`, 512 bytes of 'x' by default, after making every missing parent
// folder. A file that cannot be opened is silently left out, so a generated home can lack files
// without any message.
void file(const QString& path, const QByteArray& contents = QByteArray(512, 'x'))
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile out(path);
    if (out.open(QIODevice::WriteOnly))
        out.write(contents);
}

// The script goes through standard input: as an argument, one longer than 128 KiB would not start.
void sql(const QString& database, const QString& script)
{
    QDir().mkpath(QFileInfo(database).absolutePath());
    // sqlite3 is looked up on PATH. If it cannot start, waitForFinished returns false and the
    // message below is the only sign of it.
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {database});
    sqlite.write(script.toUtf8());
    sqlite.closeWriteChannel();
    // -1 waits with no time limit, since a script of 50,000 inserts can take long to run.
    if (!sqlite.waitForFinished(-1) || sqlite.exitCode() != 0)
        std::fprintf(stderr, "could not write %s\n", qPrintable(database));
}

void chromeProfile(const QString& profile)
{
    // Each of the 500 Databases rows is matched by a folder of the same name holding a 1.db file,
    // so the table and the folders name the same origins. BEGIN here and COMMIT at the end put
    // every insert in one transaction.
    QString script = QStringLiteral("CREATE TABLE Databases (origin TEXT, name TEXT); BEGIN;");
    for (int i = 0; i < 500; ++i) {
        script += QStringLiteral("INSERT INTO Databases VALUES ('http_site%1.com_0', 'db');").arg(i);
        file(profile + QStringLiteral("/databases/http_site%1.com_0/1.db").arg(i));
    }
    sql(profile + QStringLiteral("/databases/Databases.db"), script + QStringLiteral("COMMIT;"));
    for (int i = 0; i < 2000; ++i)
        file(profile + QStringLiteral("/Local Storage/http_site%1.com_0.localstorage").arg(i));
    // The smaller per-site stores: HSTS entries and Network Error Logging policies of 2,000 hosts.
    QByteArrayList entries;
    QString policies = QStringLiteral(
        "CREATE TABLE nel_policies (nik TEXT NOT NULL, origin_scheme TEXT NOT NULL, origin_host TEXT NOT "
        "NULL, origin_port INTEGER NOT NULL, received_ip_address TEXT NOT NULL, group_name TEXT NOT NULL, "
        "expires_us_since_epoch INTEGER NOT NULL, success_fraction REAL NOT NULL, failure_fraction REAL NOT "
        "NULL, is_include_subdomains INTEGER NOT NULL, last_access_us_since_epoch INTEGER NOT NULL); BEGIN;");
    for (int i = 0; i < 2000; ++i) {
        // The HSTS entry and the NEL row of the same i both use the host a<i>.site<i>.com, so the
        // two stores name the same 2,000 hosts; for example, i = 7 gives a7.site7.com.
        entries.append(
            "{\"expiry\":1797140147.5,\"host\":\"" +
            ChromeTransportSecurity::hostHash(QStringLiteral("a%1.site%1.com").arg(i)) +
            "\",\"mode\":\"force-https\",\"sts_include_subdomains\":true,\"sts_observed\":1765604147.25}");
        policies +=
            QStringLiteral("INSERT INTO nel_policies VALUES ('[]', 'https', 'a%1.site%1.com', 443, '', "
                           "'g', 1, 1.0, 1.0, 0, 1);")
                .arg(i);
    }
    file(profile + QStringLiteral("/Network/TransportSecurity"),
         "{\"expect_ct\":[],\"sts\":[" + entries.join(',') + "],\"version\":2}");
    sql(profile + QStringLiteral("/Network/Reporting and NEL"), policies + QStringLiteral("COMMIT;"));
}

// Firefox's session with 500 tabs of as many sites, a cookie of each, and the older HSTS file.
void firefoxSession(const QString& profile)
{
    QByteArrayList tabs;
    QByteArrayList cookies;
    QByteArray hsts;
    for (int i = 0; i < 500; ++i) {
        const QByteArray site = "site" + QByteArray::number(i) + ".com";
        tabs.append(R"({"entries":[{"url":"https://)" + site + R"(/","title":"t"}],"storage":{"https://)" +
                    site + R"(":{"k":"v"}}})");
        cookies.append(R"({"host":".)" + site + R"(","name":"sid","value":"v","path":"/"})");
        hsts += site + ":HSTS\t1\t20000\t1797140147000,1,1\n";
    }
    // If MozLz4::compressed yields no value, an empty sessionstore.jsonlz4 is written instead.
    file(profile + QStringLiteral("/sessionstore.jsonlz4"),
         MozLz4::compressed(R"({"version":["sessionrestore",1],"windows":[{"tabs":[)" + tabs.join(',') +
                            R"(],"cookies":[)" + cookies.join(',') + "]}]}")
             .value_or(QByteArray()));
    file(profile + QStringLiteral("/SiteSecurityServiceState.txt"), hsts);
}

// Makes the same large home under `home` and the temporary-folders tree under `root` on every
// call. Callers build before they start any timer, so building is never part of a measured time.
void buildHome(const QString& home, const QString& root)
{
    const QString chrome = home + QStringLiteral("/Library/Application Support/Google/Chrome");
    file(
        chrome + QStringLiteral("/Local State"),
        R"({"profile":{"info_cache":{"Default":{"name":"a"},"Profile 1":{"name":"b"},"Profile 2":{"name":"c"}}}})");
    // Local State lists the three profiles by name, and each one gets the full contents from
    // chromeProfile.
    for (const char* profile : {"Default", "Profile 1", "Profile 2"})
        chromeProfile(chrome + QLatin1Char('/') + QLatin1String(profile));
    for (const char* profile : {"one", "two"}) {
        QString script =
            QStringLiteral("CREATE TABLE webappsstore2 (scope TEXT, key TEXT, value TEXT); BEGIN;");
        // 50,000 rows over 5,000 scopes, since i % 5000 repeats each scope ten times. For example,
        // i = 5003 writes scope 'moc.3etis.:http:80' again, as i = 3 did.
        for (int i = 0; i < 50000; ++i)
            script += QStringLiteral("INSERT INTO webappsstore2 VALUES ('moc.%1etis.:http:80', 'k', 'v');")
                          .arg(i % 5000);
        const QString folder =
            home + QStringLiteral("/Library/Application Support/Firefox/Profiles/") + QLatin1String(profile);
        sql(folder + QStringLiteral("/webappsstore.sqlite"), script + QStringLiteral("COMMIT;"));
        firefoxSession(folder);
    }
    for (int i = 0; i < 2000; ++i)
        file(home +
             QStringLiteral("/Library/Preferences/Macromedia/Flash Player/#SharedObjects/R/site%1.com/x.sol")
                 .arg(i));
    for (int i = 0; i < 500; ++i) {
        const QString store =
            home +
            QStringLiteral("/Library/Application Support/Microsoft/Silverlight/is/a/b/c/s/st%1").arg(i);
        file(store + QStringLiteral("/id.dat"), QStringLiteral("site%1.com").arg(i).toUtf8());
        file(store + QStringLiteral("/group.dat"), QStringLiteral("g%1").arg(i).toUtf8());
    }
    for (int i = 0; i < 50000; ++i)
        file(home + QStringLiteral("/Library/Caches/Google/Chrome/Default/Cache/f%1").arg(i));
    // Four levels: 10 x 10 x 20 x 10 = 20,000 entries at the last level.
    for (int a = 0; a < 10; ++a)
        for (int b = 0; b < 10; ++b)
            for (int c = 0; c < 20; ++c)
                for (int d = 0; d < 10; ++d)
                    QDir().mkpath(
                        root +
                        QStringLiteral("/private/var/folders/%1/%2/%3/app%4").arg(a).arg(b).arg(c).arg(d));
    // The worker is started with XDG_CONFIG_HOME unset and HOME set to this home (see
    // timedWorker), so this settings file, with removeAll true, lies under that home's .config.
    file(home + QStringLiteral("/.config/veltrane/com.orvando.Veltrane.plist"),
         PropertyList::toXml(QVariantMap{{QStringLiteral("removeAll"), true}}));
    // A user's home was written long before a pass: the pass's own syncs must not wait for the disk
    // to take in the files just made.
    sync();
}

// Walks only as deep as the generated tree. Started at level 1 on private/var/folders, it descends
// while level < 4, so it opens 1 + 10 + 100 + 2,000 directories. It reads the 20,000 app entries
// at the last level without entering them.
void plainWalk(const QByteArray& path, int level)
{
    DIR* dir = opendir(path.constData());
    if (!dir)
        return;
    while (const dirent* entry = readdir(dir)) {
        // Skipping names that start with '.' also leaves out "." and "..", which would otherwise
        // recurse without end. An entry whose d_type is not DT_DIR is never entered, even if it is
        // a directory.
        if (entry->d_type == DT_DIR && entry->d_name[0] != '.' && level < 4)
            plainWalk(path + '/' + entry->d_name, level + 1);
    }
    closedir(dir);
}

// exit holds the worker's exit code, or the negated signal number when a signal ended it.
struct Timed
{
    double seconds = 0;
    double peakMiB = 0;
    int exit = 0;
};

// Runs the worker with `arguments`, its standard output into the file `output`.
Timed timedWorker(const QString& worker, const QString& home, const QString& root,
                  const QList<QByteArray>& arguments, const QString& output)
{
    // The timer starts before fork, so the wall time includes forking and exec as well as the
    // worker's own run.
    QElapsedTimer timer;
    timer.start();
    const pid_t child = fork();
    if (child == 0) {
        // The environment is changed only in the child, so this program's own HOME and
        // VELTRANE_ROOT are untouched by worker runs.
        setenv("HOME", QFile::encodeName(home).constData(), 1);
        unsetenv("XDG_CONFIG_HOME");
        setenv("VELTRANE_ROOT", QFile::encodeName(root).constData(), 1);
        std::vector<char*> argv{const_cast<char*>("VeltraneWorker")};
        for (const QByteArray& argument : arguments)
            argv.push_back(const_cast<char*>(argument.constData()));
        argv.push_back(nullptr);
        // If the record file cannot be opened or made standard output, the child exits 127 without
        // running the worker, just as it does when execv fails.
        const int out = open(QFile::encodeName(output).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || dup2(out, STDOUT_FILENO) < 0)
            _exit(127);
        execv(QFile::encodeName(worker).constData(), argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 blocks until this child ends and fills `usage` for that child alone, so the peak
    // memory is the worker's, not this program's.
    wait4(child, &status, 0, &usage);
    return {static_cast<double>(timer.nsecsElapsed()) / 1e9, static_cast<double>(usage.ru_maxrss) / 1024.0,
            WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status)};
}

// The two records alike but for "dryRun" and when and how long, which differ by nature.
bool sameRecord(const QString& previewPath, const QString& passPath)
{
    QFile previewFile(previewPath);
    QFile passFile(passPath);
    if (!previewFile.open(QIODevice::ReadOnly) || !passFile.open(QIODevice::ReadOnly))
        return false;
    QJsonObject preview = QJsonDocument::fromJson(previewFile.readAll()).object();
    QJsonObject pass = QJsonDocument::fromJson(passFile.readAll()).object();
    // After these three members are dropped from both objects, every other member, nested values
    // included, must be equal.
    for (const QString& member :
         {QStringLiteral("dryRun"), QStringLiteral("time"), QStringLiteral("durationMs")}) {
        preview.remove(member);
        pass.remove(member);
    }
    // A missing or unparsable pass record gives an empty object, which counts as a mismatch even
    // if the preview is empty too.
    return !pass.isEmpty() && preview == pass;
}

QString workerIn(const QString& bundle)
{
    return bundle + QStringLiteral("/Contents/Resources/VeltraneWorker.app/Contents/MacOS/VeltraneWorker");
}

// One pass of `worker` on a freshly built home; its wall time.
double passOnFreshHome(const QString& worker, const QByteArray& browser)
{
    // `dir` and both trees are deleted when the function returns, after the pass has been timed.
    // Only the worker's run is in the returned time.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/pass-bench-XXXXXX"));
    const QString home = dir.filePath(QStringLiteral("home"));
    const QString root = dir.filePath(QStringLiteral("root"));
    buildHome(home, root);
    return timedWorker(worker, home, root, {"--json", browser}, dir.filePath(QStringLiteral("pass.json")))
        .seconds;
}

// Takes the element at size / 2 of the sorted copy. For the three rounds below that is index 1,
// the middle value; for an even count it is the upper of the two middle values.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: PassBench <Veltrane.app>\n");
        return 2;
    }
    const QString worker = workerIn(QString::fromLocal8Bit(argv[1]));
    QStringList arguments = QCoreApplication::arguments().mid(2);
    QString baseline;
    // --against is recognised only as the first argument after the bundle, and only with a path
    // after it. Otherwise every remaining argument is taken as a browser name.
    if (arguments.size() >= 2 && arguments.first() == QLatin1String("--against")) {
        baseline = workerIn(arguments.at(1));
        arguments = arguments.mid(2);
    }
    QStringList browsers{QStringLiteral("Safari"),        QStringLiteral("WebKit"),
                         QStringLiteral("Google Chrome"), QStringLiteral("Chromium"),
                         QStringLiteral("Camino"),        QStringLiteral("Firefox"),
                         QStringLiteral("Opera")};
    // Any browser names given replace all seven defaults.
    if (!arguments.isEmpty())
        browsers = arguments;
    for (const QString& name : browsers) {
        const QByteArray browser = name.toUtf8();
        QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/pass-bench-XXXXXX"));
        const QString home = dir.filePath(QStringLiteral("home"));
        const QString root = dir.filePath(QStringLiteral("root"));
        buildHome(home, root);
        const QString previewRecord = dir.filePath(QStringLiteral("preview.json"));
        const QString passRecord = dir.filePath(QStringLiteral("pass.json"));
        // The preview must run first. The pass removes data from this home, so only a preview run
        // before it sees the home untouched, and sameRecord can then compare the two records.
        const Timed preview =
            timedWorker(worker, home, root, {"--dry-run", "--json", browser}, previewRecord);
        const Timed pass = timedWorker(worker, home, root, {"--json", browser}, passRecord);
        std::printf(
            "%-14s wall %7.3f s   peak memory %7.1f MiB   exit %d   preview %7.3f s (%.2f of the pass) "
            "%7.1f MiB exit %d\n",
            browser.constData(), pass.seconds, pass.peakMiB, pass.exit, preview.seconds,
            preview.seconds / pass.seconds, preview.peakMiB, preview.exit);
        std::printf("%-14s the preview's record is the pass's: %s\n", browser.constData(),
                    sameRecord(previewRecord, passRecord) ? "yes" : "NO");
        if (!baseline.isEmpty()) {
            constexpr int rounds = 3;
            QList<double> ours;
            QList<double> theirs;
            for (int round = 0; round < rounds; ++round) {
                // Ours and the baseline alternate within each round, each on a newly built home. A
                // slow stretch of the machine therefore falls on both rather than on one.
                ours.append(passOnFreshHome(worker, browser));
                theirs.append(passOnFreshHome(baseline, browser));
            }
            std::printf("%-14s against the baseline (%d passes each, alternating): median %7.3f s, baseline "
                        "median %7.3f s, ratio %.2f\n",
                        browser.constData(), rounds, median(ours), median(theirs),
                        median(ours) / median(theirs));
        }
        // Flushed after each browser, so lines appear as each browser finishes even when standard
        // output is a pipe.
        std::fflush(stdout);
    }

    // The temporary-folders walk finds no target here, so both walks see the same tree each time.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/walk-bench-XXXXXX"));
    const QString root = dir.filePath(QStringLiteral("root"));
    buildHome(dir.filePath(QStringLiteral("home")), root);
    // Set in this process because clearExtraCache below runs here, not in a child worker.
    qputenv("VELTRANE_ROOT", QFile::encodeName(root));
    qputenv("HOME", QFile::encodeName(dir.filePath(QStringLiteral("home"))));
    const QByteArray folders = QFile::encodeName(root + QStringLiteral("/private/var/folders"));
    double ours = 0;
    double plain = 0;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        // Each of the five rounds times clearExtraCache and then plainWalk over the same tree. The
        // printed figures are the sums of the five rounds and their ratio.
        WorkerAppDelegate::clearExtraCache();
        ours += static_cast<double>(timer.nsecsElapsed()) / 1e9;
        timer.restart();
        plainWalk(folders, 1);
        plain += static_cast<double>(timer.nsecsElapsed()) / 1e9;
    }
    std::printf("temporary folders walk (5 rounds): ours %.3f s   plain readdir %.3f s   ratio %.2f\n", ours,
                plain, ours / plain);
    return 0;
}
