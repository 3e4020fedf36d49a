// The history of clean-ups: what appending one record adds to a pass (into an empty file, a full one,
// and one at its bound that is trimmed), and how long the "Recent clean-ups" window takes to open
// with a full history.
//   HistoryBench
#include "app/HistoryController.h"
#include "common/PassHistory.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// A record as a pass of a browser with a few dozen sites writes it.
QJsonObject record(int serial)
{
    QJsonArray sites;
    for (int each = 0; each < 12; ++each)
        sites.append(QJsonObject{{QStringLiteral("site"), QStringLiteral("site%1.example").arg(each)},
                                 {QStringLiteral("cookies"), each},
                                 {QStringLiteral("trackingCookies"), 1},
                                 {QStringLiteral("storage"), 2},
                                 {QStringLiteral("databases"), 0},
                                 {QStringLiteral("cacheBytes"), each * 1000}});
    return {{QStringLiteral("version"), 1},
            {QStringLiteral("time"), QStringLiteral("2026-12-13T08:40:00Z")},
            {QStringLiteral("browser"), QStringLiteral("Chromium")},
            {QStringLiteral("serial"), serial},
            {QStringLiteral("counts"), QJsonObject{{QStringLiteral("cookies"), serial}}},
            {QStringLiteral("sites"), sites}};
}

void report(const char* what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%-44s median %7.3f ms  p90 %7.3f ms  max %7.3f ms  (%zu runs)\n", what, ms[ms.size() / 2],
                ms[ms.size() * 9 / 10], ms.back(), ms.size());
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("veltrane/history.jsonl"));
    QElapsedTimer clock;

    std::vector<double> fresh;
    std::vector<double> full;
    for (int serial = 0; serial < 1000; ++serial) {
        clock.start();
        (void)PassHistory::append(record(serial), path);
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        (serial < 100 ? fresh : full).push_back(ms);
    }
    report("append, first 100 records", fresh);
    report("append, next 900 (at the bound, trimmed)", full);
    std::printf("history file: %lld bytes, %lld records\n", QFile(path).size(),
                qint64(PassHistory::read(path).value_or(QList<QJsonObject>()).size()));

    // A full history: maxRecords records.
    QFile::remove(path);
    for (int serial = 0; serial < PassHistory::maxRecords; ++serial)
        (void)PassHistory::append(record(serial), path);
    std::vector<double> open;
    for (int run = 0; run < 10; ++run) {
        clock.start();
        HistoryController controller(QStringLiteral("/nonexistent"), path);
        controller.showWindow();
        QApplication::processEvents();
        open.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (controller.passList()->topLevelItemCount() != PassHistory::maxRecords)
            return 1;
    }
    report("window opens with a full history", open);
    return 0;
}
