/*
 * Hosts taken from web origins are lowercased and gathered under one mutex, so any thread can add
 * while another reads a copy.
 */
#include "NamedHosts.h"

#include "worker/SiteOrigin.h"

void NamedHosts::addOrigin(QStringView origin)
{
    const auto host = SiteOrigin::webHost(origin);
    if (!host)
        return;
    const QMutexLocker locker(&m_mutex);
    m_hosts.insert(host->toLower());
}

QSet<QString> NamedHosts::hosts() const
{
    const QMutexLocker locker(&m_mutex);
    return m_hosts;
}
