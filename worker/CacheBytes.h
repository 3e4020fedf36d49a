#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// The bytes of a cache item about to be removed, and how many of them belong to which site: each
// entry file whose key names a site (CacheEntryKey) counts for the host of that site; every other
// file (indexes, blockfile caches, shader caches, files that cannot be read) counts in the total only.
struct CacheBytes
{
    qint64 total = 0;
    QHash<QString, qint64> byHost;

    // The item `name` of the open folder `folderFd`, read only: each file's header or trailer.
    [[nodiscard]] static CacheBytes measureAt(int folderFd, const QByteArray& name);
};
