// Renders the "Recent clean-ups" window: a prepared history with a pass selected, and what would go
// now as a stand-in for the worker answers it.
//   veltrane-shots-history <folder>
#include "ShotWriter.h"
#include "app/HistoryController.h"
#include "common/Translations.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <cstdio>

namespace {

// One per-site entry of a pass record, with the keys site, cookies, trackingCookies, storage,
// databases and cacheBytes.
QJsonObject site(const char* name, int cookies, int tracking, int storage, int databases, qint64 cache)
{
    return {{QStringLiteral("site"), QLatin1StringView(name)}, {QStringLiteral("cookies"), cookies},
            {QStringLiteral("trackingCookies"), tracking},     {QStringLiteral("storage"), storage},
            {QStringLiteral("databases"), databases},          {QStringLiteral("cacheBytes"), cache}};
}

// A version 1 pass record; durationMs is always 180 and failed is always 0, the counts object
// holds only cookies, tracking cookies and databases, and cacheBytes defaults to 0.
QJsonObject pass(const char* browser, const char* time, int cookies, int tracking, int databases, int refused,
                 const QJsonArray& sites, qint64 cacheBytes = 0)
{
    return {{QStringLiteral("version"), 1},
            {QStringLiteral("time"), QLatin1StringView(time)},
            {QStringLiteral("browser"), QLatin1StringView(browser)},
            {QStringLiteral("durationMs"), 180},
            {QStringLiteral("counts"), QJsonObject{{QStringLiteral("cookies"), cookies},
                                                   {QStringLiteral("tracking cookies"), tracking},
                                                   {QStringLiteral("databases"), databases}}},
            {QStringLiteral("refused"), refused},
            {QStringLiteral("failed"), 0},
            {QStringLiteral("cacheBytes"), cacheBytes},
            {QStringLiteral("sites"), sites}};
}

// Compact JSON ends each record on one line, so records joined one after another form the
// JSON-lines history file.
QByteArray line(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// False when the file cannot be opened for writing or fewer bytes were written than given.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char* argv[])
{
    QTemporaryDir folder;
    QApplication application(argc, argv);
    // Both a missing folder argument and a failed temporary folder end with status 2 before
    // anything is drawn.
    if (argc < 2 || !folder.isValid()) {
        std::fprintf(stderr, "usage: veltrane-shots-history <folder>\n");
        return 2;
    }
    Translations::install();
    ShotWriter writer(application, QString::fromLocal8Bit(argv[1]));

    const QJsonArray sites{site("doubleclick.net", 14, 14, 0, 0, 0),
                           site("news.example", 6, 1, 3, 1, 2400000),
                           site("shop.example", 4, 0, 2, 0, 830000)};
    const QString history = folder.filePath(QStringLiteral("history.jsonl"));
    // Three passes: one without sites, one with three sites and cache, and one with 2 refused
    // items, so the list shows each case.
    const QByteArray records = line(pass("Firefox", "2026-12-11T17:05:00Z", 31, 9, 2, 0, {})) +
                               line(pass("Chromium", "2026-12-12T21:40:00Z", 24, 15, 4, 0, sites, 3410000)) +
                               line(pass("Chromium", "2026-12-13T08:12:00Z", 3, 1, 0, 2, {}));
    // The record that the executable in the temporary folder prints; trimmed() drops the newline
    // added by line() before the record is placed between single quotes in the shell script.
    const QByteArray answer =
        line(pass("Chromium", "2026-12-13T09:00:00Z", 12, 5, 1, 0,
                  {site("ads.example", 7, 5, 0, 0, 0), site("blog.example", 5, 0, 1, 1, 120000)}, 260000));
    const QString worker = folder.filePath(QStringLiteral("worker"));
    // The script is made executable for its owner so the controller can run it; any failure ends
    // with status 1.
    if (!writeFile(history, records) || !writeFile(worker, "#!/bin/sh\necho '" + answer.trimmed() + "'\n") ||
        !QFile::setPermissions(worker, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return 1;

    HistoryController controller(worker, history);
    controller.showWindow();
    // Selects the second row of the list before the first picture is taken.
    controller.passList()->setCurrentItem(controller.passList()->topLevelItem(1));
    writer.save(QStringLiteral("history"), *controller.window());
    // The spy is created before preview() so the signal cannot be missed; a wait that times out is
    // ignored and the picture is taken anyway.
    QSignalSpy finished(&controller, &HistoryController::workerFinished);
    controller.preview(Browser::Chromium);
    (void)finished.wait(10000);
    writer.save(QStringLiteral("history-preview"), *controller.window());

    // A history path that was never written gives the window with no passes.
    HistoryController empty(worker, folder.filePath(QStringLiteral("none.jsonl")));
    empty.showWindow();
    writer.save(QStringLiteral("history-empty"), *empty.window());
    // Status 1 when any of the three pictures failed.
    return writer.allWritten() ? 0 : 1;
}
