#pragma once

#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringView>

// The hosts of the web origins that a pass's site stores named as it read them, kept or not: what
// tells the hosts of kept sites apart in a store that names a host only by its hash. Steps add to it
// from the thread that reads, LevelDB's own threads included.
class NamedHosts
{
public:
    // The host of an http or https origin (any partition after it); other text names no host.
    void addOrigin(QStringView origin);

    [[nodiscard]] QSet<QString> hosts() const;

private:
    mutable QMutex m_mutex;
    QSet<QString> m_hosts;
};
