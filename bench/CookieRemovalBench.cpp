// Times the removal of 15,000 of 20,000 Chrome cookies three ways on copies of one database: one
// connection and one transaction per record (as a naive cleaner would), the worker's own cookie
// step, and one set-based DELETE of the same rows as the floor. Then a whole cookie step over three
// such profiles with every cookie removed, beside one set-based DELETE per database. The fast ways
// run several times on fresh copies and report their medians. Then the step over one database of
// 250,000, 500,000 and 1,000,000 cookies, each in a child process of its own so that its peak
// memory is its own, and "Local State" files of 25,000 to 200,000 profiles (alone: --profiles).
#include "BenchCookies.h"
#include "worker/Sqlite.h"
#include "worker/WorkerAppDelegate.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>

namespace {

// Builds a 20,000-cookie Chrome database once, then times three ways of removing the same cookies
// on copies of it. It checks that every copy ends with the same row count before it prints any
// figure. Each timing function returns seconds, or -1 when it fails or its result count is off,
// and main turns any -1 into exit code 1. The worker's functions find their databases through
// HOME, so main points HOME at a scratch home, and placeProfiles lays out Local State and a
// Cookies file per profile before each worker call. The large-database runs relaunch this same
// program with --large-pass under a HOME of their own and read three numbers from its standard
// output.
constexpr int cookieCount = 20000;
// workerInventory accepts its timing only when the inventory lists exactly this many cookies.
constexpr int goneCount = 15000;
constexpr int repeats = 7;
// Appended to a home path, so it starts with a slash; Local State and each profile folder sit
// directly under it.
const QString chromeFolder = QStringLiteral("/Library/Application Support/Google/Chrome/");

// Returns the row count of the cookies table, or -1 when the database can't be opened or the query
// returns nothing.
qint64 rowsIn(const QString& database)
{
    Sqlite sqlite;
    if (!sqlite.open(database))
        return -1;
    const auto rows = sqlite.executeQuery(QStringLiteral("SELECT COUNT(*) AS n FROM cookies;"));
    return rows ? rows->first().value(QStringLiteral("n")).toLongLong() : -1;
}

QString quoted(const QString& value)
{
    // Doubles each single quote so the value can sit inside a SQL string literal; for example,
    // O'Brien becomes O''Brien.
    return QString(value).replace(QLatin1Char('\''), QLatin1String("''"));
}

// Open, DELETE, close for every record, each DELETE its own transaction.
double literalRemoval(const QString& database)
{
    Sqlite reader;
    if (!reader.open(database))
        return -1;
    // The rows are read before the clock starts, so only the per-record deletes are timed.
    const auto rows =
        reader.executeQuery(QStringLiteral("SELECT * FROM cookies WHERE host_key LIKE '%.gone.test';"));
    // Closed before the loop, so the timed part opens a fresh connection per record with no other
    // connection of this process held.
    reader.close();
    QElapsedTimer clock;
    clock.start();
    // If the query fails, the list is empty and the loop does nothing; main then sees the failure
    // only through its row-count comparison.
    for (const QVariantMap& row : rows.value_or(Sqlite::Rows())) {
        Sqlite sqlite;
        // A record whose connection fails to open is skipped, and the row it leaves shows up in
        // main's row-count check.
        if (!sqlite.open(database))
            continue;
        (void)sqlite.executeQuery(
            QStringLiteral("DELETE FROM cookies WHERE host_key = '%1' AND creation_utc = '%2';")
                .arg(quoted(row.value(QStringLiteral("host_key")).toString()),
                     quoted(row.value(QStringLiteral("creation_utc")).toString())));
    }
    return double(clock.nsecsElapsed()) / 1e9;
}

// Sites to keep: cookies of kept.com stay and the others are removed.
const KeepList keepList{{QStringLiteral("kept.com")}};

// Reading and sorting alone; the step does this first.
double workerInventory()
{
    QElapsedTimer clock;
    clock.start();
    const CookieInventory inventory =
        WorkerAppDelegate::cookies(PassContext::forBrowser(Browser::GoogleChrome, keepList));
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    // The inventory is taken over the home main has prepared; any count other than goneCount marks
    // the run as failed.
    return inventory.cookieCount == goneCount ? seconds : -1;
}

double workerRemoval()
{
    QElapsedTimer clock;
    clock.start();
    // Removes cookies from the profile layout under HOME, not from setCopy; main re-places the
    // profiles before each run because this step empties their removable rows.
    const QList<qint64> counts = WorkerAppDelegate({}).removeCookies(
        PassContext::forBrowser(Browser::GoogleChrome, KeepList{{QStringLiteral("kept.com")}}));
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    // This checks only that the first count is positive, so main also uses it unchanged for the
    // three-profile run.
    return counts.value(0) > 0 ? seconds : -1;
}

double setRemoval(const QString& database)
{
    Sqlite sqlite;
    if (!sqlite.open(database))
        return -1;
    QElapsedTimer clock;
    clock.start();
    // The floor: one statement that matches the same hosts the per-record way deletes, timed after
    // the open so only the delete counts.
    if (!sqlite.executeNonQuery(QStringLiteral("DELETE FROM cookies WHERE host_key LIKE '%.gone.test';")))
        return -1;
    return double(clock.nsecsElapsed()) / 1e9;
}

bool placeProfiles(const QString& home, const QString& source, const QStringList& profiles)
{
    QByteArray entries;
    for (const QString& profile : profiles) {
        // Entries are joined with commas, with none before the first; for example, Default and
        // Profile 1 give "Default":{...},"Profile 1":{...}.
        entries += (entries.isEmpty() ? "" : ",") + ("\"" + profile.toUtf8() + "\":{\"name\":\"n\"}");
        QDir().mkpath(home + chromeFolder + profile);
        // QFile::copy does not overwrite an existing file, so the old jar is removed first.
        QFile::remove(home + chromeFolder + profile + QStringLiteral("/Cookies"));
        if (!QFile::copy(source, home + chromeFolder + profile + QStringLiteral("/Cookies")))
            return false;
    }
    QFile localState(home + chromeFolder + QStringLiteral("Local State"));
    // Truncate makes Local State list exactly the given profiles, even when a longer file from an
    // earlier call is still there.
    return localState.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           localState.write("{\"profile\":{\"info_cache\":{" + entries + "}}}") > 0;
}

// Every cookie of every profile goes: nothing is kept.
double workerRemovalOfAll()
{
    QElapsedTimer clock;
    clock.start();
    const QList<qint64> counts =
        WorkerAppDelegate({}).removeCookies(PassContext::forBrowser(Browser::GoogleChrome, KeepList{}));
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    // The first count must equal every cookie of the three profiles, 3 × 20,000 = 60,000, or the
    // run is failed.
    return counts.value(0) == 3 * cookieCount ? seconds : -1;
}

// One set-based DELETE per database, the rows found by the database alone.
double setRemovalOfAll(const QStringList& databases, const QString& statement)
{
    QElapsedTimer clock;
    clock.start();
    for (const QString& database : databases) {
        Sqlite sqlite;
        // This stops at the first database that fails, so after a -1 the later databases are left
        // untouched.
        if (!sqlite.open(database) || !sqlite.executeNonQuery(statement))
            return -1;
    }
    return double(clock.nsecsElapsed()) / 1e9;
}

// A Chrome jar of `count` cookies over 50,000 hosts, written by SQLite itself.
bool writeLargeJar(const QString& path, qint64 count)
{
    if (!CookieStores::writeChrome(path, {}))
        return false;
    Sqlite sqlite;
    // i % 50000 gives 50,000 host names, and every fourth i gets .kept.com; for 250,000 cookies,
    // that is 62,500 kept and 187,500 to remove.
    return sqlite.open(path) && sqlite.beginTransaction() &&
           sqlite.executeNonQuery(
               QStringLiteral(
                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                   "INSERT INTO cookies SELECT 13300000000000000 + i, 'host' || (i % 50000) || "
                   "CASE WHEN i % 4 = 0 THEN '.kept.com' ELSE '.gone.test' END, '', 'n' || i, 'v', "
                   "x'00', '/', 13400000000000000, 1, 1, 13300000000000000, 1, 1, 1, 0, 2, 443, "
                   "13300000000000000, 0, 0 FROM n;"),
               QVariantList{count}) &&
           sqlite.commit();
}

// The child's side: the cookie step alone over the home it was given; prints seconds and peak KiB.
int runLargePass()
{
    QElapsedTimer clock;
    clock.start();
    const QList<qint64> counts =
        WorkerAppDelegate({}).removeCookies(PassContext::forBrowser(Browser::GoogleChrome, keepList));
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    // ru_maxrss is this process's peak resident size; the parent reads it as KiB and divides by
    // 1024 for MiB.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Exactly three space-separated figures: seconds, peak memory and the removed count;
    // largePasses rejects any other shape.
    std::printf("%.3f %ld %lld\n", seconds, usage.ru_maxrss, counts.value(0));
    return 0;
}

void largePasses(const QString& work, const QString& program)
{
    std::printf("one database, three quarters of its cookies removed (child process per size):\n");
    for (const qint64 count : {250000, 500000, 1000000}) {
        const QString home = work + QStringLiteral("/large%1").arg(count);
        const QString database = home + chromeFolder + QStringLiteral("Default/Cookies");
        QDir().mkpath(home + chromeFolder + QStringLiteral("Default"));
        QFile localState(home + chromeFolder + QStringLiteral("Local State"));
        if (!writeLargeJar(database, count) || !localState.open(QIODevice::WriteOnly) ||
            localState.write(R"({"profile":{"info_cache":{"Default":{"name":"n"}}}})") <= 0)
            return;
        localState.close();
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // HOME is set only in the child's environment, so this process keeps the HOME main set.
        environment.insert(QStringLiteral("HOME"), home);
        child.setProcessEnvironment(environment);
        child.start(program, {QStringLiteral("--large-pass")});
        // -1 waits with no timeout, which a 1,000,000-cookie pass may need.
        child.waitForFinished(-1);
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        // A child that crashed or printed anything else ends every remaining size, not just this
        // one.
        if (figures.size() != 3)
            return;
        const double seconds = figures.at(0).toDouble();
        std::printf(
            "  %8lld cookies: %7.3f s, %6.2f us per cookie, peak memory %6.1f MiB, %lld removed, %lld left\n",
            count, seconds, seconds * 1e6 / double(count), figures.at(1).toDouble() / 1024.0,
            figures.at(2).toLongLong(), rowsIn(database));
        // Each jar is deleted before the next size is built, so at most one large jar is on disk
        // at a time.
        QDir(home).removeRecursively();
    }
}

// Local State files of many profiles, none of them with a folder: reading the list, and the whole
// cookie step that visits them.
void manyProfiles(const QString& work)
{
    std::printf("Local State of many profiles (no profile folders):\n");
    for (const int count : {25000, 50000, 100000, 200000}) {
        const QString home = work + QStringLiteral("/profiles%1").arg(count);
        // The worker calls here run in this process, so this process's own HOME changes; it still
        // points at the last home afterwards.
        qputenv("HOME", home.toUtf8());
        QByteArray entries;
        // Profiles are named Profile 0 to Profile n-1 and none gets a folder, so the timings cover
        // listing and visiting them, not file work.
        for (int i = 0; i < count; ++i)
            entries +=
                (i ? "," : "") + QByteArray("\"Profile ") + QByteArray::number(i) + "\":{\"name\":\"n\"}";
        QDir().mkpath(home + chromeFolder);
        QFile localState(home + chromeFolder + QStringLiteral("Local State"));
        if (!localState.open(QIODevice::WriteOnly) ||
            localState.write("{\"profile\":{\"info_cache\":{" + entries + "}}}") <= 0)
            return;
        localState.close();
        QElapsedTimer clock;
        clock.start();
        // profiles is printed beside count so that a reader can see whether every entry was read.
        const qsizetype profiles = WorkerAppDelegate::userProfiles(Browser::GoogleChrome).size();
        const double reading = double(clock.nsecsElapsed()) / 1e9;
        clock.restart();
        WorkerAppDelegate worker({});
        (void)worker.removeCookies(PassContext::forBrowser(Browser::GoogleChrome, keepList));
        const double step = double(clock.nsecsElapsed()) / 1e9;
        // Restarting between phases gives the storage and Flash steps a separate time from the
        // cookie step.
        clock.restart();
        (void)worker.removeNonFavLocalStorage(PassContext::forBrowser(Browser::GoogleChrome, keepList));
        (void)worker.removeFlash(PassContext::forBrowser(Browser::GoogleChrome, keepList));
        const double others = double(clock.nsecsElapsed()) / 1e9;
        std::printf("  %6d profiles (%lld read): reading %.3f s, cookie step %.3f s, storage and Flash steps "
                    "%.3f s\n",
                    count, qint64(profiles), reading, step, others);
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    // Child mode: HOME already points at the home that largePasses built.
    if (argc > 1 && std::strcmp(argv[1], "--large-pass") == 0)
        return runLargePass();
    if (argc > 1 && std::strcmp(argv[1], "--profiles") == 0) {
        // --profiles runs only the many-profile part, in a scratch directory that is removed on
        // exit.
        QTemporaryDir work;
        manyProfiles(work.path());
        return 0;
    }
    QTemporaryDir work;
    const QString home = work.path() + QStringLiteral("/home");
    // The worker locates profiles through HOME, so it must point at the scratch home before any
    // worker call.
    qputenv("HOME", home.toUtf8());
    const QString source = work.path() + QStringLiteral("/Cookies");
    if (!CookieStores::writeChrome(source, BenchCookies::generated(cookieCount, goneCount)))
        return 1;

    const QString literalCopy = work.path() + QStringLiteral("/literal");
    const QString setCopy = work.path() + QStringLiteral("/set");
    if (!QFile::copy(source, literalCopy))
        return 1;
    // This runs once rather than repeats times, as the printed header states.
    const double literal = literalRemoval(literalCopy);
    QList<double> inventories, workers, floors;
    for (int run = 0; run < repeats; ++run) {
        // setCopy is copied again each run because the previous setRemoval removed its rows.
        QFile::remove(setCopy);
        if (!QFile::copy(source, setCopy) || !placeProfiles(home, source, {QStringLiteral("Default")}))
            return 1;
        inventories.append(workerInventory());
        workers.append(workerRemoval());
        floors.append(setRemoval(setCopy));
    }
    const double inventory = BenchCookies::median(inventories);
    const double worker = BenchCookies::median(workers);
    const double floor = BenchCookies::median(floors);
    const qint64 left = rowsIn(home + chromeFolder + QStringLiteral("Default/Cookies"));
    // All three copies must end with the same count, so a way that removed too few or too many
    // rows fails the whole bench.
    if (literal < 0 || inventory < 0 || worker < 0 || floor < 0 || left != rowsIn(setCopy) ||
        left != rowsIn(literalCopy))
        return 1;
    std::printf("SQLite %s; %d cookies, %d removed, %lld left in each copy\n", qPrintable(Sqlite::version()),
                cookieCount, goneCount, left);
    std::printf("(a) open/DELETE/close per record: %8.3f s (once); (b) and (c): medians of %d runs\n",
                literal, repeats);
    std::printf("(b) worker cookie step:           %8.3f s   (a)/(b) = %.1f\n", worker, literal / worker);
    std::printf("    of which listing the cookies: %8.3f s, deleting them: %.3f s\n", inventory,
                worker - inventory);
    std::printf("(c) one set-based DELETE:         %8.3f s   (b)/(c) = %.2f, deleting/(c) = %.2f\n", floor,
                worker / floor, (worker - inventory) / floor);

    const QStringList three{QStringLiteral("Default"), QStringLiteral("Profile 1"),
                            QStringLiteral("Profile 2")};
    // Each of the three profiles gets a fresh copy of source, so the step makes 3 × 15,000
    // removals.
    if (!placeProfiles(home, source, three))
        return 1;
    const double threeProfiles = workerRemoval();
    if (threeProfiles < 0)
        return 1;
    std::printf("worker cookie step, three profiles (%d removals): %.3f s\n", 3 * goneCount, threeProfiles);

    // Every cookie of three profiles, beside one set-based DELETE on copies of the same databases.
    QList<double> allWorkers, allFloors, allTruncations;
    QStringList copies;
    for (const QString& profile : three)
        copies.append(work.path() + QStringLiteral("/floor-") + profile);
    for (int run = 0; run < repeats; ++run) {
        for (const QString& copy : std::as_const(copies)) {
            QFile::remove(copy);
            if (!QFile::copy(source, copy))
                return 1;
        }
        // Re-placed every run because the previous workerRemovalOfAll emptied them.
        if (!placeProfiles(home, source, three))
            return 1;
        allWorkers.append(workerRemovalOfAll());
        allFloors.append(setRemovalOfAll(
            copies,
            QStringLiteral(
                "DELETE FROM cookies WHERE host_key LIKE '%.gone.test' OR host_key LIKE '%.kept.com';")));
        // Copied again between the two floors because the first floor emptied them.
        for (const QString& copy : std::as_const(copies)) {
            QFile::remove(copy);
            if (!QFile::copy(source, copy))
                return 1;
        }
        // Without a WHERE clause SQLite drops the table's pages whole instead of deleting rows.
        allTruncations.append(setRemovalOfAll(copies, QStringLiteral("DELETE FROM cookies;")));
    }
    const double allWorker = BenchCookies::median(allWorkers);
    const double allFloor = BenchCookies::median(allFloors);
    const double allTruncation = BenchCookies::median(allTruncations);
    if (allWorker < 0 || allFloor < 0 || allTruncation < 0 ||
        rowsIn(home + chromeFolder + QStringLiteral("Profile 2/Cookies")) != 0)
        return 1;
    std::printf("three profiles, all %d cookies removed (medians of %d runs):\n", 3 * cookieCount, repeats);
    std::printf("  worker cookie step %.3f s   one DELETE ... WHERE per database %.3f s   ratio %.2f\n",
                allWorker, allFloor, allWorker / allFloor);
    std::printf("  worker cookie step %.3f s   one DELETE without WHERE per database %.3f s   ratio %.2f\n",
                allWorker, allTruncation, allWorker / allTruncation);

    // applicationFilePath is this same program, relaunched once per size with --large-pass.
    largePasses(work.path(), QCoreApplication::applicationFilePath());
    manyProfiles(work.path());
    return 0;
}
