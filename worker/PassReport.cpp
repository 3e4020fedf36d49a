/*
 * Sums the counts of every step into a pass's totals and shows them four ways: the user's
 * notification, one system-log line, a JSON record and a terminal text. Counts are kept per step
 * as name-value pairs, so each total is a scan over all steps. Refused and failed are summed the
 * same way, and their sum is what the reports call the items not removed.
 */
#include "PassReport.h"

#include "worker/WorkerAppDelegate.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QStringList>

namespace {

// The fixed order of the five counts in the log line and in the JSON object; a count of any other
// name in a step is summed by count() but listed by neither.
const QList<QLatin1StringView>& countNames()
{
    static const QList<QLatin1StringView> names{PassCounts::cookies, PassCounts::trackingCookies,
                                                PassCounts::databases, PassCounts::flash,
                                                PassCounts::silverlight};
    return names;
}

// One JSON object per site, in the list's order, holding the site and its five numbers.
QJsonArray sitesJson(const QList<SiteCounts>& sites)
{
    QJsonArray array;
    for (const SiteCounts& site : sites)
        array.append(QJsonObject{{QStringLiteral("site"), site.site},
                                 {QStringLiteral("cookies"), site.cookies},
                                 {QStringLiteral("trackingCookies"), site.trackingCookies},
                                 {QStringLiteral("storage"), site.storage},
                                 {QStringLiteral("databases"), site.databases},
                                 {QStringLiteral("cacheBytes"), site.cacheBytes}});
    return array;
}

// A site's reasons become one string joined by "; ", so reasons "a" and "b" give "a; b".
QJsonArray keptJson(const QList<KeptSite>& kept)
{
    QJsonArray array;
    for (const KeptSite& site : kept)
        array.append(QJsonObject{{QStringLiteral("site"), site.site},
                                 {QStringLiteral("why"), site.why.join(QLatin1String("; "))}});
    return array;
}

} // namespace

qint64 PassReport::count(QLatin1StringView name) const
{
    qint64 total = 0;
    for (const StepReport& step : steps) {
        // Every pair with a matching name is added, so a step that reports the same name twice
        // adds both values: (cookies, 3) and (cookies, 2) give 5.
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
    for (const QLatin1StringView name : countNames())
        parts.append(QStringLiteral("%1 %2").arg(count(name)).arg(name));
    // The placeholders are filled in two rounds: the browser name and the joined counts first,
    // then the three totals, with refused plus failed as the number not removed. For example, 2
    // refused and 1 failed give "3 items not removed (2 refused, 1 failed)".
    return QStringLiteral("Veltrane pass for %1: %2 removed; %3 items not removed (%4 refused, %5 failed)")
        .arg(Browsers::name(browser), parts.join(QLatin1String(", ")))
        .arg(refused() + failed())
        .arg(refused())
        .arg(failed());
}

QJsonObject PassReport::toJson() const
{
    QJsonObject counts;
    for (const QLatin1StringView name : countNames())
        counts.insert(name, count(name));
    QJsonArray problems;
    // A problem entry is added only for a kind whose count is above zero, so a pass with nothing
    // refused or failed gives an empty problems array; the top-level refused and failed fields are
    // there in every case.
    for (const auto& [why, number] :
         {std::pair{QStringLiteral("refused"), refused()}, std::pair{QStringLiteral("failed"), failed()}}) {
        if (number > 0)
            problems.append(QJsonObject{{QStringLiteral("why"), why}, {QStringLiteral("count"), number}});
    }
    // The start time is written as UTC in ISO format, whatever time zone `started` holds.
    return QJsonObject{{QStringLiteral("version"), 1},
                       {QStringLiteral("time"), started.toUTC().toString(Qt::ISODate)},
                       {QStringLiteral("browser"), Browsers::name(browser)},
                       {QStringLiteral("durationMs"), durationMs},
                       {QStringLiteral("dryRun"), dryRun},
                       {QStringLiteral("counts"), counts},
                       {QStringLiteral("refused"), refused()},
                       {QStringLiteral("failed"), failed()},
                       {QStringLiteral("problems"), problems},
                       {QStringLiteral("cacheBytes"), cacheBytes},
                       {QStringLiteral("keptEverySite"), keptEverySite},
                       {QStringLiteral("sites"), sitesJson(sites)},
                       {QStringLiteral("kept"), keptJson(kept)}};
}

QString PassReport::text() const
{
    //: The first line of a pass (or preview) for a terminal: the browser, what went, what stayed and why.
    const QString passLine = QCoreApplication::translate(
        "PassReport",
        "%1: %2 cookies (%3 tracking), %4 databases, %5 Flash, %6 Silverlight removed; %7 items "
        "not removed (%8 refused, %9 failed)");
    //: The first line of a preview for a terminal: the browser, what would go, what would stay and why.
    const QString previewLine = QCoreApplication::translate(
        "PassReport",
        "%1: %2 cookies (%3 tracking), %4 databases, %5 Flash, %6 Silverlight would be removed; "
        "%7 items would stay (%8 refused, %9 failed)");
    // A preview takes the would-be wording; both strings take the same nine arguments in the same
    // order.
    QStringList lines{(dryRun ? previewLine : passLine)
                          .arg(Browsers::name(browser))
                          .arg(count(PassCounts::cookies))
                          .arg(count(PassCounts::trackingCookies))
                          .arg(count(PassCounts::databases))
                          .arg(count(PassCounts::flash))
                          .arg(count(PassCounts::silverlight))
                          .arg(refused() + failed())
                          .arg(refused())
                          .arg(failed())};
    //: The bytes of every cache of a pass.
    lines.append(QCoreApplication::translate("PassReport", "caches: %1 bytes").arg(cacheBytes));
    for (const SiteCounts& site : sites)
        //: What went from one site: its name, then its counts.
        lines.append(
            QCoreApplication::translate(
                "PassReport", "%1: %2 cookies (%3 tracking), %4 storage, %5 databases, %6 bytes of caches")
                .arg(site.site)
                .arg(site.cookies)
                .arg(site.trackingCookies)
                .arg(site.storage)
                .arg(site.databases)
                .arg(site.cacheBytes));
    // The line saying every site was kept comes before the single kept sites, which are still
    // listed after it.
    if (keptEverySite)
        lines.append(QCoreApplication::translate("PassReport",
                                                 "kept: every site (the saved passwords could not be read)"));
    //: A site kept, and why (the reasons as recorded).
    for (const KeptSite& site : kept)
        lines.append(QCoreApplication::translate("PassReport", "kept: %1 (%2)")
                         .arg(site.site, site.why.join(QLatin1String("; "))));
    // The text ends with a newline after its last line.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}
