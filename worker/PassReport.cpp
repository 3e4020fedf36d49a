#include "PassReport.h"

#include "worker/WorkerAppDelegate.h"

#include <QJsonArray>
#include <QStringList>

qint64 PassReport::count(QLatin1StringView name) const
{
    qint64 total = 0;
    for (const StepReport& step : steps) {
        for (const auto& [counted, value] : step.counts) {
            if (counted == name)
                total += value;
        }
    }
    return total;
}

qint64 PassReport::refused() const
{
    qint64 total = 0;
    for (const StepReport& step : steps)
        total += step.refused;
    return total;
}

qint64 PassReport::failed() const
{
    qint64 total = 0;
    for (const StepReport& step : steps)
        total += step.failed;
    return total;
}

QString PassReport::notificationText() const
{
    return WorkerAppDelegate::resultMessage(count(PassCounts::cookies), count(PassCounts::trackingCookies),
                                            count(PassCounts::databases), count(PassCounts::flash),
                                            count(PassCounts::silverlight), Browsers::name(browser));
}

QString PassReport::logLine() const
{
    QStringList parts;
    for (const QLatin1StringView name : {PassCounts::cookies, PassCounts::trackingCookies,
                                         PassCounts::databases, PassCounts::flash, PassCounts::silverlight})
        parts.append(QStringLiteral("%1 %2").arg(count(name)).arg(name));
    return QStringLiteral("Veltrane pass for %1: %2 removed; %3 items not removed (%4 refused, %5 failed)")
        .arg(Browsers::name(browser), parts.join(QLatin1String(", ")))
        .arg(refused() + failed())
        .arg(refused())
        .arg(failed());
}

QJsonObject PassReport::toJson() const
{
    QJsonObject counts;
    for (const QLatin1StringView name : {PassCounts::cookies, PassCounts::trackingCookies,
                                         PassCounts::databases, PassCounts::flash, PassCounts::silverlight})
        counts.insert(name, count(name));
    QJsonArray problems;
    for (const auto& [why, number] :
         {std::pair{QStringLiteral("refused"), refused()}, std::pair{QStringLiteral("failed"), failed()}}) {
        if (number > 0)
            problems.append(QJsonObject{{QStringLiteral("why"), why}, {QStringLiteral("count"), number}});
    }
    return QJsonObject{
        {QStringLiteral("version"), 1},
        {QStringLiteral("time"), started.toUTC().toString(Qt::ISODate)},
        {QStringLiteral("browser"), Browsers::name(browser)},
        {QStringLiteral("durationMs"), durationMs},
        {QStringLiteral("dryRun"), false},
        {QStringLiteral("counts"), counts},
        {QStringLiteral("refused"), refused()},
        {QStringLiteral("failed"), failed()},
        {QStringLiteral("problems"), problems},
        {QStringLiteral("sites"), QJsonArray()},
        {QStringLiteral("kept"), QJsonArray()},
    };
}
