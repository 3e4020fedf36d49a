// The browsers' cache entry files (Chromium's simple cache, Firefox's cache2) and their keys: a key
// lies inside the file, and a site is named only by a key that holds one.
#include "worker/CacheEntryKey.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void checkHost(const CacheEntryKey::Entry& entry)
{
    const auto host = CacheEntryKey::topLevelHost(entry);
    if (host && host->isEmpty())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray file(reinterpret_cast<const char*>(data), qsizetype(size));
    qint64 largestRead = 0;
    const auto entry = CacheEntryKey::read(file.size(), [&](qint64 offset, qint64 length) {
        if (offset < 0 || length < 0)
            std::abort();
        largestRead = std::max(largestRead, length);
        return file.mid(offset, length);
    });
    // Only a header, a trailer and a key are ever read.
    if (largestRead > 32 * 1024 + 1)
        std::abort();
    if (entry) {
        if (entry->key.isEmpty() || entry->key.size() >= file.size() || entry->key.contains('\0') ||
            !file.contains(entry->key))
            std::abort();
        checkHost(*entry);
    }
    checkHost({CacheEntryKey::Format::ChromiumSimple, file});
    checkHost({CacheEntryKey::Format::FirefoxCache2, file});
    return 0;
}
