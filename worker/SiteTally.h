#pragma once

#include <QList>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringView>

// What went (or, in a preview, would go) from one site.
struct SiteCounts
{
    QString site;
    qint64 cookies = 0;
    qint64 trackingCookies = 0;
    qint64 storage = 0;    // local and session storage, a profile's storage entries
    qint64 databases = 0;  // web databases, IndexedDB, cache storage, file systems, buckets
    qint64 cacheBytes = 0; // the cache entries stored for the site
};

// The removals of one pass by site. Steps add to it from the thread that removes, LevelDB's own
// threads included.
class SiteTally
{
public:
    enum class Kind
    {
        Cookie,
        TrackingCookie,
        Storage,
        Database,
        CacheBytes
    };

    void add(const QString& site, Kind kind, qint64 count = 1);
    // The same for the site of a host, cookie domain or storage name; one without a site counts as
    // the text itself, so that nothing removed goes untold.
    void addHost(const QString& host, Kind kind, qint64 count = 1);
    // The same for a serialized web origin ("https://a.example:443", with any partition after it).
    void addOrigin(QStringView origin, Kind kind, qint64 count = 1);
    // One of `kind` for each origin.
    void addOrigins(const QSet<QString>& origins, Kind kind);
    // Every count of one site.
    void add(const SiteCounts& counts);

    // By site name.
    [[nodiscard]] QList<SiteCounts> sites() const;
    // The same, leaving the tally empty.
    [[nodiscard]] QList<SiteCounts> take();

private:
    mutable QMutex m_mutex;
    QMap<QString, SiteCounts> m_sites;
};
