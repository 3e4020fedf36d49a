#pragma once

#include "worker/SecureRemoval.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// The entries of a Chromium disk cache of the "simple" kind (each entry its own files, named by its
// key's hash), as the service-worker script cache and the compression-dictionary cache are.
namespace SimpleCacheEntries {

// The name stem of an entry's files: the first eight bytes of the SHA-1 of its key, as a little-endian
// number in 16 hex digits ("0" -> "2cc80dabc69f58b6").
[[nodiscard]] QByteArray entryStem(QByteArrayView key);

// Removes the entry files in `folder` that none of `namedKeys` names. Only where every named key's
// entry is found under the name computed for it, so that a cache keyed in another way is never
// taken for orphans. The named entries are looked up one by one: of the cache, only its listing is
// held.
void removeUnnamed(const QString& folder, const QList<QByteArray>& namedKeys, const SecureRemoval& removal);

} // namespace SimpleCacheEntries
