// Times the local-storage step on a LevelDB database laid out as Chromium writes it (2,000 origins,
// 200,000 keys, 1,950 origins to remove) beside a plain `cp -r` of the same folder, each on fresh
// copies, and reports the step's peak memory (the step runs in a process of its own, started again
// from this program, so that its high-water mark is its own). Then the same for the service-worker step
// on a "Service Worker/Database" of 2,000 registrations (a script each, 1,950 to remove).
// "SiteDataBench N" makes the databases N times as large, with the same 50 origins kept;
// "SiteDataBench N workers" times the service-worker step alone.
#include "worker/ChromeLocalStorage.h"
#include "worker/ChromeServiceWorkers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <leveldb/db.h>
#include <leveldb/write_batch.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Scaled by the optional argument, to show that memory stays flat as the database grows.
int originCount = 2000;
// keysPerOrigin = keyCount / originCount = 100. Scaling both by N in main keeps 100 keys per
// origin while the number of origins grows.
int keyCount = 200000;
// The kept sites are site0.com to site49.com at any scale, so a step removes originCount - 50
// origins: 1,950 at scale 1, 9,950 at scale 5.
constexpr int keptCount = 50;
constexpr int repeats = 5;

QString siteName(int origin)
{
    return QStringLiteral("site%1.com").arg(origin);
}

KeepList keepList()
{
    KeepList keep;
    for (int origin = 0; origin < keptCount; ++origin)
        keep.sites.append(siteName(origin));
    return keep;
}

// Chromium's settings for this database: 64 KiB write buffer, so that many small tables build up.
bool build(const QString& folder)
{
    leveldb::Options options;
    options.create_if_missing = true;
    options.write_buffer_size = 64 * 1024;
    leveldb::DB* opened = nullptr;
    if (!leveldb::DB::Open(options, QFile::encodeName(folder).toStdString(), &opened).ok())
        return false;
    std::unique_ptr<leveldb::DB> db(opened);
    // A fixed seed makes every build write the same values, so runs compare on identical data.
    QRandomGenerator random(12345);
    const int keysPerOrigin = keyCount / originCount;
    if (!db->Put(leveldb::WriteOptions(), "VERSION", "1").ok())
        return false;
    for (int origin = 0; origin < originCount; ++origin) {
        const std::string storageKey = "https://www." + siteName(origin).toStdString();
        // One WriteBatch per origin holds its META and METAACCESS entries and all its keys, so
        // each origin goes in with a single Write.
        leveldb::WriteBatch batch;
        batch.Put("META:" + storageKey, "\x08\x01\x10\x80\x01");
        batch.Put("METAACCESS:" + storageKey, "\x08\x01");
        for (int key = 0; key < keysPerOrigin; ++key) {
            std::string value(1, '\1');
            for (int i = 0; i < 120; ++i)
                value.push_back(static_cast<char>('a' + random.bounded(26)));
            // std::string(1, '\0') puts a NUL between the storage key and the key name. The same
            // byte written inside a string literal would cut the C string short at that point.
            batch.Put("_" + storageKey + std::string(1, '\0') + "key" + std::to_string(key), value);
        }
        if (!db->Write(leveldb::WriteOptions(), &batch).ok())
            return false;
    }
    return true;
}

// A profile folder whose "Service Worker/Database" holds one registration per origin, as Chromium writes
// them (registration, its resource, its origin entries, user data), and whose script cache holds each
// registration's script.
bool buildServiceWorkers(const QString& profile)
{
    const QString folder = profile + QStringLiteral("/Service Worker/Database");
    const QString scripts = profile + QStringLiteral("/Service Worker/ScriptCache");
    if (!QDir().mkpath(folder) || !QDir().mkpath(scripts))
        return false;
    leveldb::Options options;
    options.create_if_missing = true;
    options.write_buffer_size = 512 * 1024;
    leveldb::DB* opened = nullptr;
    if (!leveldb::DB::Open(options, QFile::encodeName(folder).toStdString(), &opened).ok())
        return false;
    std::unique_ptr<leveldb::DB> db(opened);
    // One batch collects entries across origins and is written and cleared once it passes 1 MiB (1
    // << 20 bytes). The Write after the loop stores whatever is left.
    leveldb::WriteBatch batch;
    batch.Put("INITDATA_DB_VERSION", "2");
    for (int origin = 0; origin < originCount; ++origin) {
        const std::string id = std::to_string(origin);
        const std::string storageKey = "https://www." + siteName(origin).toStdString() + "/";
        const std::string script = storageKey + "worker.js";
        // ServiceWorkerRegistrationData: registration_id (1), scope_url (2), script_url (3), version_id (4).
        std::string value;
        // Base-128 varint: seven bits per byte, low bits first, with the high bit set on every
        // byte but the last. 300 becomes 0xAC then 0x02; any number below 128 is one byte.
        const auto varint = [&value](quint64 number) {
            for (; number >= 0x80; number >>= 7)
                value.push_back(static_cast<char>((number & 0x7f) | 0x80));
            value.push_back(static_cast<char>(number));
        };
        // Each field starts with its key byte. The two URLs carry the varint of their length
        // before their bytes, and both ids are plain varints.
        value.push_back('\x08');
        varint(quint64(origin));
        value.push_back('\x12');
        varint(storageKey.size());
        value += storageKey;
        value.push_back('\x1a');
        varint(script.size());
        value += script;
        value.push_back('\x20');
        varint(quint64(origin));
        batch.Put("REG:" + storageKey + std::string(1, '\0') + id, value);
        batch.Put("REGID_TO_ORIGIN:" + id, storageKey);
        batch.Put("INITDATA_UNIQUE_ORIGIN:" + storageKey, "");
        batch.Put("RES:" + id + std::string(1, '\0') + id, std::string(200, 'r'));
        batch.Put("REG_USER_DATA:" + id + std::string(1, '\0') + "push", std::string(100, 'u'));
        batch.Put("REG_HAS_USER_DATA:push" + std::string(1, '\0') + id, "");
        if (batch.ApproximateSize() > 1 << 20) {
            if (!db->Write(leveldb::WriteOptions(), &batch).ok())
                return false;
            batch.Clear();
        }
        // One 2,048-byte script per registration, named from
        // ChromeServiceWorkers::scriptEntryStem(origin) with "_0" appended. A file that cannot be
        // opened or fully written fails the whole build.
        QFile file(scripts + QLatin1Char('/') +
                   QString::fromLatin1(ChromeServiceWorkers::scriptEntryStem(origin) + "_0"));
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(2048, 's')) != 2048)
            return false;
    }
    return db->Write(leveldb::WriteOptions(), &batch).ok();
}

bool copyFolder(const QString& from, const QString& to)
{
    // `to` does not exist yet, so cp -r creates it as a copy of `from`. Only a zero exit counts as
    // success.
    return QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-r"), from, to}) == 0;
}

struct Run
{
    double seconds = 0;
    double peakMiB = 0;
    // -1 when the child printed nothing.
    qint64 removed = -1;
};

// Runs this program again in `mode` on `folder`.
Run runChild(const char* mode, const QString& folder)
{
    // The pipe carries the child's printed count back. If the pipe cannot be made, a default Run
    // is returned with times of 0 and removed -1.
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    const QByteArray self = QFile::encodeName(QCoreApplication::applicationFilePath());
    const QByteArray path = QFile::encodeName(folder);
    QElapsedTimer timer;
    timer.start();
    const pid_t child = fork();
    if (child == 0) {
        // The child re-runs this binary with `mode` and `folder`, which main's child branches
        // handle. If execl fails, it exits 127 and prints nothing.
        dup2(pipeFds[1], STDOUT_FILENO);
        execl(self.constData(), self.constData(), mode, path.constData(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Closing the parent's write end lets read return 0 instead of blocking when the child exits
    // without writing.
    close(pipeFds[1]);
    char buffer[64] = {};
    // A single read of at most 63 bytes, which keeps the buffer's last byte zero. The child writes
    // one short line.
    const ssize_t length = read(pipeFds[0], buffer, sizeof buffer - 1);
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    // wait4 fills `usage` for this child only, so the peak is the step's own and not the parent's.
    wait4(child, &status, 0, &usage);
    Run run;
    run.seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    run.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    // For example, "1950\n" is trimmed and read as 1950; text that is not a number reads as 0.
    run.removed = length > 0 ? QByteArray(buffer, length).trimmed().toLongLong() : -1;
    return run;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Adds up only the plain files directly in `folder`, with no recursion into subfolders.
qint64 folderSize(const QString& folder)
{
    qint64 size = 0;
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files))
        size += file.size();
    return size;
}

} // namespace

// The local-storage step beside a plain copy of the same folder; false when the database could not be
// built or copied.
bool benchLocalStorage(const QTemporaryDir& dir)
{
    QElapsedTimer timer;
    timer.start();
    const QString source = dir.filePath(QStringLiteral("leveldb"));
    if (!build(source)) {
        std::fprintf(stderr, "could not build the database\n");
        return false;
    }
    std::printf("database: %d origins, %d keys, %.1f MiB in %lld files, built in %.1f s; %d origins kept\n",
                originCount, keyCount, static_cast<double>(folderSize(source)) / (1024.0 * 1024.0),
                static_cast<long long>(QDir(source).entryList(QDir::Files).size()),
                static_cast<double>(timer.elapsed()) / 1000.0, keptCount);

    QList<double> copies;
    QList<double> steps;
    QList<double> peaks;
    qint64 removed = -1;
    // Each round copies the untouched source, times the copy, runs the step on that copy in a
    // child, then deletes the copy. Every step therefore starts from the same database.
    for (int round = 0; round < repeats; ++round) {
        const QString copy = dir.filePath(QStringLiteral("copy%1").arg(round));
        timer.restart();
        if (!copyFolder(source, copy))
            return false;
        copies.append(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        const Run run = runChild("--step", copy);
        steps.append(run.seconds);
        peaks.append(run.peakMiB);
        removed = run.removed;
        QDir(copy).removeRecursively();
    }
    const QString copy = dir.filePath(QStringLiteral("secure"));
    if (!copyFolder(source, copy))
        return false;
    // The secure step runs only once. The baseline child gets the same folder but prints 0 without
    // opening it.
    const Run secure = runChild("--secure-step", copy);
    const Run baseline = runChild("--baseline", copy);

    std::printf("cp -r of the folder          median %7.3f s\n", median(copies));
    std::printf("local-storage step           median %7.3f s   (%.1fx the copy)   origins removed %lld\n",
                median(steps), median(steps) / median(copies), static_cast<long long>(removed));
    std::printf("  with secure deletion       %7.3f s\n", secure.seconds);
    std::printf("peak memory: step %.1f MiB, secure step %.1f MiB, the same program doing nothing %.1f MiB\n",
                median(peaks), secure.peakMiB, baseline.peakMiB);

    return true;
}

int main(int argc, char* argv[])
{
    // Child modes: the step itself, and an empty run for the program's own baseline.
    if (argc == 3 && (qstrcmp(argv[1], "--step") == 0 || qstrcmp(argv[1], "--secure-step") == 0)) {
        // --secure-step passes SecureRemoval(true) and --step passes false. Both print
        // cleanLevelDb's count on one line for runChild to read.
        const bool secure = qstrcmp(argv[1], "--secure-step") == 0;
        const qint64 removed = ChromeLocalStorage::cleanLevelDb(QString::fromLocal8Bit(argv[2]), keepList(),
                                                                SecureRemoval(secure));
        std::printf("%lld\n", static_cast<long long>(removed));
        return 0;
    }
    if (argc == 3 && qstrcmp(argv[1], "--worker-step") == 0) {
        const qint64 removed =
            ChromeServiceWorkers::clean(QString::fromLocal8Bit(argv[2]), keepList(), SecureRemoval(false));
        std::printf("%lld\n", static_cast<long long>(removed));
        return 0;
    }
    if (argc == 3 && qstrcmp(argv[1], "--baseline") == 0) {
        std::printf("0\n");
        return 0;
    }
    // Reached only when no child mode has returned above, so the step children never create a
    // QCoreApplication.
    QCoreApplication application(argc, argv);
    // A missing or non-numeric first argument gives scale 1: toInt returns 0 and max raises it to
    // 1.
    const int scale = argc >= 2 ? std::max(1, QByteArray(argv[1]).toInt()) : 1;
    // Scaled before anything is built, because build and buildServiceWorkers read these globals.
    originCount *= scale;
    keyCount *= scale;
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/sitedata-bench-XXXXXX"));
    // "workers" as the second argument skips the local-storage part. Otherwise a failure there
    // ends the program with 1.
    if ((argc < 3 || qstrcmp(argv[2], "workers") != 0) && !benchLocalStorage(dir))
        return 1;
    QElapsedTimer timer;
    QList<double> copies;
    QList<double> steps;
    QList<double> peaks;
    qint64 removed = -1;
    const QString workers = dir.filePath(QStringLiteral("workers"));
    if (!buildServiceWorkers(workers))
        return 1;
    // The same copy, step and delete rounds as in benchLocalStorage, here on the service-worker
    // profile.
    for (int round = 0; round < repeats; ++round) {
        const QString workerCopy = dir.filePath(QStringLiteral("workers%1").arg(round));
        timer.restart();
        if (!copyFolder(workers, workerCopy))
            return 1;
        copies.append(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        const Run run = runChild("--worker-step", workerCopy);
        steps.append(run.seconds);
        peaks.append(run.peakMiB);
        removed = run.removed;
        QDir(workerCopy).removeRecursively();
    }
    const Run baseline = runChild("--baseline", workers);
    std::printf("service workers: %d registrations; cp -r median %.3f s, step median %.3f s, origins removed "
                "%lld, peak memory %.1f MiB (the same program doing nothing %.1f MiB)\n",
                originCount, median(copies), median(steps), static_cast<long long>(removed), median(peaks),
                baseline.peakMiB);
    return 0;
}
