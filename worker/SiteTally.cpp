/*
 * Sums what a pass removed for each site, under one mutex so that steps on several threads can add
 * at once. addOrigin reduces an origin to a host, addHost reduces a host to its site, and add
 * credits the count to the field its kind names; take hands back the sums and empties the tally.
 */
#include "SiteTally.h"

#include "worker/SiteOrigin.h"
#include "worker/WorkerExtras.h"

// The map creates a zeroed entry for a new site; setting its name each time keeps it equal to the
// key.
void SiteTally::add(const QString& site, Kind kind, qint64 count)
{
    const QMutexLocker locker(&m_mutex);
    SiteCounts& counts = m_sites[site];
    counts.site = site;
    switch (kind) {
    case Kind::Cookie:
        counts.cookies += count;
        break;
    case Kind::TrackingCookie:
        counts.trackingCookies += count;
        break;
    case Kind::Storage:
        counts.storage += count;
        break;
    case Kind::Database:
        counts.databases += count;
        break;
    case Kind::CacheBytes:
        counts.cacheBytes += count;
        break;
    }
}

void SiteTally::addHost(const QString& host, Kind kind, qint64 count)
{
    add(WorkerExtras::siteWithDomainName(host).value_or(host), kind, count);
}

void SiteTally::addOrigin(QStringView origin, Kind kind, qint64 count)
{
    const auto host = SiteOrigin::webHost(origin);
    // An origin without a web host is credited under its own origin text.
    addHost(host ? *host : SiteOrigin::ownOrigin(origin), kind, count);
}

void SiteTally::addOrigins(const QSet<QString>& origins, Kind kind)
{
    for (const QString& origin : origins)
        addOrigin(origin, kind);
}

void SiteTally::add(const SiteCounts& counts)
{
    const QMutexLocker locker(&m_mutex);
    SiteCounts& sum = m_sites[counts.site];
    sum.site = counts.site;
    sum.cookies += counts.cookies;
    sum.trackingCookies += counts.trackingCookies;
    sum.storage += counts.storage;
    sum.databases += counts.databases;
    sum.cacheBytes += counts.cacheBytes;
}

QList<SiteCounts> SiteTally::sites() const
{
    const QMutexLocker locker(&m_mutex);
    return m_sites.values();
}

QList<SiteCounts> SiteTally::take()
{
    const QMutexLocker locker(&m_mutex);
    // Copying and clearing under one lock lets no add fall between them.
    QList<SiteCounts> taken = m_sites.values();
    m_sites.clear();
    return taken;
}
