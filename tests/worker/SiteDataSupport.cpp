/*
 * Support for site-data tests. It unpacks fixture archives from the source tree, reads and writes
 * LevelDB folders, gathers file bytes, and checks that the real browsers and tools are installed.
 * It also runs the Python tools under tools/sitedata and checks their JSON reports. A missing
 * program makes browserAvailable or httpsAvailable return false with a skip message; a failed tool
 * run gives nullopt.
 */
#include "SiteDataSupport.h"

#include "Sandbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <leveldb/db.h>
#include <leveldb/write_batch.h>

namespace SiteDataSupport {

// Extracts tests/data/sitedata/<name> into folder, creating the folder first. Returns false if tar
// exits non-zero, crashes or runs longer than 60 s.
bool unpack(const QString& name, const QString& folder)
{
    if (!QDir().mkpath(folder))
        return false;
    QProcess tar;
    tar.start(QStringLiteral("tar"),
              {QStringLiteral("-xzf"),
               BuiltSuite::sourceDir() + QStringLiteral("/tests/data/sitedata/") + name, QStringLiteral("-C"),
               folder});
    return tar.waitForFinished(60000) && tar.exitStatus() == QProcess::NormalExit && tar.exitCode() == 0;
}

std::optional<QMap<QByteArray, QByteArray>> readLevelDb(const QString& folder)
{
    leveldb::Options options;
    // With paranoid_checks, LevelDB stops on corruption it detects. A damaged database then reads
    // as nullopt instead of as partial entries.
    options.paranoid_checks = true;
    leveldb::DB* opened = nullptr;
    if (!leveldb::DB::Open(options, QFile::encodeName(folder).toStdString(), &opened).ok())
        return std::nullopt;
    // Owned from here, so the database is closed on every return path.
    std::unique_ptr<leveldb::DB> db(opened);
    QMap<QByteArray, QByteArray> entries;
    // Declared after db so it is destroyed first: LevelDB needs every iterator deleted before its
    // database.
    std::unique_ptr<leveldb::Iterator> it(db->NewIterator(leveldb::ReadOptions()));
    for (it->SeekToFirst(); it->Valid(); it->Next())
        entries.insert(QByteArray(it->key().data(), qsizetype(it->key().size())),
                       QByteArray(it->value().data(), qsizetype(it->value().size())));
    // The iterator becomes invalid on an error as well as at the end; status tells a full read
    // from one cut short.
    if (!it->status().ok())
        return std::nullopt;
    return entries;
}

// Creates the database if it is missing and puts all pairs in one batch, written together. For a
// repeated key the later value wins.
bool writeLevelDb(const QString& folder, const QList<std::pair<QByteArray, QByteArray>>& entries)
{
    leveldb::Options options;
    options.create_if_missing = true;
    leveldb::DB* opened = nullptr;
    if (!leveldb::DB::Open(options, QFile::encodeName(folder).toStdString(), &opened).ok())
        return false;
    std::unique_ptr<leveldb::DB> db(opened);
    leveldb::WriteBatch batch;
    for (const auto& [key, value] : entries)
        batch.Put(key.toStdString(), value.toStdString());
    return db->Write(leveldb::WriteOptions(), &batch).ok();
}

// An unreadable file gives the same empty result as an empty file.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Joins the regular files, hidden ones included, in entryList's name order. Subfolders are not
// entered.
QByteArray folderBytes(const QString& folder)
{
    QByteArray bytes;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        QFile file(folder + QLatin1Char('/') + name);
        if (file.open(QIODevice::ReadOnly))
            bytes += file.readAll();
    }
    return bytes;
}

// Checks for chromium when given "chromium" and for firefox-esr for any other name, plus python3
// for the tools. The first missing program sets the skip reason.
bool browserAvailable(const QString& browser, QString* skip)
{
    const QStringList programs{browser == QLatin1String("chromium") ? QStringLiteral("chromium")
                                                                    : QStringLiteral("firefox-esr"),
                               QStringLiteral("python3")};
    for (const QString& program : programs) {
        if (QStandardPaths::findExecutable(program).isEmpty()) {
            *skip = program + QStringLiteral(" is not installed: the check with the real browser is skipped");
            return false;
        }
    }
    return true;
}

// HTTPS runs also need openssl and certutil, checked after the browser.
bool httpsAvailable(const QString& browser, QString* skip)
{
    if (!browserAvailable(browser, skip))
        return false;
    for (const QString& program : {QStringLiteral("openssl"), QStringLiteral("certutil")}) {
        if (QStandardPaths::findExecutable(program).isEmpty()) {
            *skip = program + QStringLiteral(" is not installed: the check over HTTPS is skipped");
            return false;
        }
    }
    return true;
}

std::optional<QByteArray> browse(const QString& mode, const QString& browser, const QString& profile)
{
    return runTool(QStringLiteral("browse.py"), {mode, browser, profile});
}

// Runs a script from tools/sitedata with python3 and returns its standard output. Gives nullopt on
// a non-zero exit, a crash or more than 180 s.
std::optional<QByteArray> runTool(const QString& script, const QStringList& arguments)
{
    QProcess python;
    python.start(QStringLiteral("python3"),
                 QStringList{BuiltSuite::sourceDir() + QStringLiteral("/tools/sitedata/") + script} +
                     arguments);
    if (!python.waitForFinished(180000) || python.exitStatus() != QProcess::NormalExit ||
        python.exitCode() != 0)
        return std::nullopt;
    return python.readAllStandardOutput();
}

QString favouriteOnlyMismatch(const QByteArray& report)
{
    const QJsonObject seen = QJsonDocument::fromJson(report).object();
    const QJsonObject favourite = seen.value(QStringLiteral("http://127.0.0.1:8601")).toObject();
    if (favourite.value(QStringLiteral("local")).toObject().size() != 4 ||
        favourite.value(QStringLiteral("idb")).toArray().size() != 1 ||
        favourite.value(QStringLiteral("fs")).toArray().size() != 1)
        return QStringLiteral("the favourite lost data: ") + QString::fromUtf8(report);
    for (const QString& removed :
         {QStringLiteral("http://127.0.0.2:8602"), QStringLiteral("http://127.0.0.3:8603"),
          QStringLiteral("http://127.0.0.2:8602 in http://127.0.0.1:8601")}) {
        const QJsonObject site = seen.value(removed).toObject();
        // A missing "local" key means the site was not reported at all, which is kept apart from a
        // site reported empty.
        if (!site.contains(QStringLiteral("local")))
            return removed + QStringLiteral(" was not read");
        if (!site.value(QStringLiteral("local")).toObject().isEmpty() ||
            !site.value(QStringLiteral("idb")).toArray().isEmpty() ||
            !site.value(QStringLiteral("fs")).toArray().isEmpty())
            return removed + QStringLiteral(" still has data");
    }
    return {};
}

// Same shape for workers. The favourite keeps exactly one, whose URL ends with its own id query,
// and each other site has a "workers" list that is empty.
QString workersMismatch(const QByteArray& report)
{
    const QJsonObject seen = QJsonDocument::fromJson(report).object();
    const QJsonArray favourite = seen.value(QStringLiteral("http://127.0.0.1:8601"))
                                     .toObject()
                                     .value(QStringLiteral("workers"))
                                     .toArray();
    if (favourite.size() != 1 || !favourite.first().toString().endsWith(
                                     QStringLiteral("worker.js?id=worker-http%3A%2F%2F127.0.0.1%3A8601")))
        return QStringLiteral("the favourite lost its worker: ") + QString::fromUtf8(report);
    for (const QString& removed :
         {QStringLiteral("http://127.0.0.2:8602"), QStringLiteral("http://127.0.0.3:8603"),
          QStringLiteral("http://127.0.0.2:8602 in http://127.0.0.1:8601")}) {
        const QJsonObject site = seen.value(removed).toObject();
        if (!site.contains(QStringLiteral("workers")))
            return removed + QStringLiteral(" was not read");
        if (!site.value(QStringLiteral("workers")).toArray().isEmpty())
            return removed + QStringLiteral(" still has a worker");
    }
    return {};
}

} // namespace SiteDataSupport
