#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// The key by which a browser names a cache entry inside the entry's own file: Chromium's simple cache
// ("<hash>_0", "_1", "_s": a header, then the key) and Firefox's cache2 ("entries/<hash>": the data,
// then the metadata with the key, found through the file's last four bytes). Only the header or the
// trailer is read.
namespace CacheEntryKey {

enum class Format
{
    ChromiumSimple,
    FirefoxCache2
};

struct Entry
{
    Format format;
    QByteArray key;
};

// Up to `size` bytes of the file at `offset`: fewer at its end, none when reading failed.
using Reader = std::function<QByteArray(qint64 offset, qint64 size)>;

// The key of an entry file of `fileSize` bytes; nullopt for any other file, and for one whose header
// or trailer does not hold together.
[[nodiscard]] std::optional<Entry> read(qint64 fileSize, const Reader& reader);

// The host of the top-level site the entry was stored for: the first site of a partitioned key
// ("1/0/_dk_https://top.example https://frame.example https://cdn.example/a.js",
// "O^partitionKey=%28https%2Ctop.example%29,:https://cdn.example/a.js"), the page's site of a code
// cache entry, else the host of the entry's URL; nullopt when the key names no web site.
[[nodiscard]] std::optional<QString> topLevelHost(const Entry& entry);

} // namespace CacheEntryKey
