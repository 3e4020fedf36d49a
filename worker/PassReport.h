#pragma once

#include "common/Browser.h"
#include "worker/SiteTally.h"

#include <QDateTime>
#include <QJsonObject>
#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

// The names of the counts a pass reports, in the order of its message.
namespace PassCounts {
inline constexpr QLatin1StringView cookies{"cookies"};
inline constexpr QLatin1StringView trackingCookies{"tracking cookies"};
inline constexpr QLatin1StringView databases{"databases"};
inline constexpr QLatin1StringView flash{"flash"};
inline constexpr QLatin1StringView silverlight{"silverlight"};
} // namespace PassCounts

// What one step of a pass did: its counts by name, and the items it could not remove by why
// (FileResult: refused on purpose, or failed).
struct StepReport
{
    QList<std::pair<QLatin1StringView, qint64>> counts;
    qint64 refused = 0;
    qint64 failed = 0;
};

// A site whose data a pass kept, and why.
struct KeptSite
{
    QString site;
    QStringList why;
};

// What a whole pass did, step by step.
struct PassReport
{
    Browser browser = Browser::Safari;
    QList<StepReport> steps;
    // When the pass started (UTC) and how long its steps took.
    QDateTime started{};
    qint64 durationMs = 0;
    // What went by site, what stayed and why; a preview's report says what would.
    bool dryRun = false;
    QList<SiteCounts> sites{};
    QList<KeptSite> kept{};
    bool keptEverySite = false; // the saved passwords could not be read
    qint64 cacheBytes = 0;

    // The sum of the count of that name over every step.
    [[nodiscard]] qint64 count(QLatin1StringView name) const;
    [[nodiscard]] qint64 refused() const;
    [[nodiscard]] qint64 failed() const;
    // The message the user is shown.
    [[nodiscard]] QString notificationText() const;
    // One line for the system log: the browser, every count, what stayed and why.
    [[nodiscard]] QString logLine() const;
    // The record of the pass as its history and "--json" show it.
    [[nodiscard]] QJsonObject toJson() const;
    // The report for a person at a terminal: the counts, then each site, then what is kept.
    [[nodiscard]] QString text() const;
};
