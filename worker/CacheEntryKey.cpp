#include "CacheEntryKey.h"

#include "worker/SiteOrigin.h"

#include <QtEndian>

namespace CacheEntryKey {

namespace {

// Chromium's SimpleFileHeader: magic (8 bytes), version, key length, key hash (4 each), padded to 24.
constexpr quint64 simpleMagic = 0xfcfb6d1ba7725c30ULL;
constexpr qint64 simpleHeaderSize = 24;
// Firefox: a hash of 2 bytes per chunk of 256 KiB before the metadata header; the header has 7 fields
// of 4 bytes in its first version and 8 since.
constexpr qint64 firefoxChunkSize = 256 * 1024;
constexpr quint32 firefoxNewestVersion = 9;
// Keys are URLs with a few prefixes; longer ones are not read.
constexpr qint64 longestKey = 32 * 1024;

std::optional<Entry> readChromium(qint64 fileSize, const QByteArray& header, const Reader& reader)
{
    const auto* bytes = reinterpret_cast<const uchar*>(header.constData());
    const quint32 version = qFromLittleEndian<quint32>(bytes + 8);
    const qint64 keyLength = qFromLittleEndian<quint32>(bytes + 12);
    if (version == 0 || keyLength == 0 || keyLength > longestKey || simpleHeaderSize + keyLength > fileSize)
        return std::nullopt;
    const QByteArray key = reader(simpleHeaderSize, keyLength);
    if (key.size() != keyLength || key.contains('\0'))
        return std::nullopt;
    return Entry{Format::ChromiumSimple, key};
}

std::optional<Entry> readFirefox(qint64 fileSize, const Reader& reader)
{
    if (fileSize < 4)
        return std::nullopt;
    const QByteArray trailer = reader(fileSize - 4, 4);
    if (trailer.size() != 4)
        return std::nullopt;
    const qint64 offset = qFromBigEndian<quint32>(trailer.constData());
    const qint64 hashes = offset == 0 ? 0 : (offset - 1) / firefoxChunkSize + 1;
    // The metadata: its own hash (4), the chunks' hashes, the header, the key and its NUL.
    const qint64 headerStart = offset + 4 + 2 * hashes;
    if (headerStart + 28 + 1 > fileSize - 4)
        return std::nullopt;
    const QByteArray header = reader(headerStart, 28);
    if (header.size() != 28)
        return std::nullopt;
    const auto* fields = reinterpret_cast<const uchar*>(header.constData());
    const quint32 version = qFromBigEndian<quint32>(fields);
    const qint64 keySize = qFromBigEndian<quint32>(fields + 24);
    if (version == 0 || version > firefoxNewestVersion || keySize == 0 || keySize > longestKey)
        return std::nullopt;
    const qint64 keyStart = headerStart + (version == 1 ? 28 : 32);
    if (keyStart + keySize + 1 > fileSize - 4)
        return std::nullopt;
    QByteArray key = reader(keyStart, keySize + 1);
    if (key.size() != keySize + 1 || key.back() != '\0')
        return std::nullopt;
    key.chop(1);
    if (key.contains('\0'))
        return std::nullopt;
    return Entry{Format::FirefoxCache2, key};
}

bool isSchemeCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '-' || c == '.';
}

// The host of the first http(s) URL in `text` (up to a space or line end); a prefix glued to its
// scheme ("s_https://") is not part of it.
std::optional<QString> hostOfFirstUrl(QByteArrayView text)
{
    const qsizetype separator = text.indexOf("://");
    if (separator <= 0)
        return std::nullopt;
    qsizetype start = separator;
    while (start > 0 && isSchemeCharacter(text.at(start - 1)))
        --start;
    qsizetype end = separator + 3;
    while (end < text.size() && !QByteArrayView("/?#\\ \n").contains(text.at(end)))
        ++end;
    return SiteOrigin::webHost(QString::fromUtf8(text.sliced(start, end - start)));
}

std::optional<QString> chromiumHost(QByteArrayView key)
{
    // Code cache: "_key<resource URL> \n<the site the page's process is locked to>".
    if (key.startsWith("_key")) {
        const qsizetype lock = key.indexOf(" \n");
        if (lock >= 0) {
            if (const auto host = hostOfFirstUrl(key.sliced(lock + 2)))
                return host;
            key = key.first(lock);
        }
        return hostOfFirstUrl(key.sliced(4));
    }
    // HTTP cache: "[<upload id>/<flags>/][_dk_[<flags>_]<top site> <frame site> ]<URL>".
    const qsizetype doubleKey = key.indexOf("_dk_");
    if (doubleKey >= 0) {
        QByteArrayView sites = key.sliced(doubleKey + 4);
        const qsizetype space = sites.indexOf(' ');
        return hostOfFirstUrl(space < 0 ? sites : sites.first(space));
    }
    return hostOfFirstUrl(key);
}

// A value of the origin attributes "^name=value&name=value".
std::optional<QByteArray> attribute(QByteArrayView attributes, QByteArrayView name)
{
    if (!attributes.startsWith('^'))
        return std::nullopt;
    for (const QByteArray& pair : attributes.sliced(1).toByteArray().split('&')) {
        const qsizetype equals = pair.indexOf('=');
        if (equals >= 0 && QByteArrayView(pair).first(equals) == name)
            return QByteArray::fromPercentEncoding(pair.sliced(equals + 1));
    }
    return std::nullopt;
}

// "(scheme,site[,port][,f])" -> site.
std::optional<QString> siteOfPartitionKey(const QByteArray& partitionKey)
{
    if (!partitionKey.startsWith('(') || !partitionKey.endsWith(')'))
        return std::nullopt;
    const QList<QByteArray> parts = partitionKey.sliced(1, partitionKey.size() - 2).split(',');
    if (parts.size() < 2 || parts.at(1).isEmpty())
        return std::nullopt;
    return QString::fromUtf8(parts.at(1));
}

std::optional<QString> firefoxHost(QByteArrayView key)
{
    // Tags separated by ',' (a ',' inside a tag doubled), the URL after the tag ':'.
    QByteArray attributes;
    qsizetype at = 0;
    while (at < key.size() && key.at(at) != ':') {
        QByteArray tag;
        while (at < key.size()) {
            if (key.at(at) == ',' && (at + 1 >= key.size() || key.at(at + 1) != ',')) {
                ++at;
                break;
            }
            if (key.at(at) == ',')
                ++at;
            tag.append(key.at(at++));
        }
        if (tag.startsWith('O'))
            attributes = tag.sliced(1);
    }
    if (at >= key.size())
        return std::nullopt;
    if (const auto partitionKey = attribute(attributes, "partitionKey")) {
        if (const auto site = siteOfPartitionKey(*partitionKey))
            return site;
    }
    if (const auto firstParty = attribute(attributes, "firstPartyDomain")) {
        if (!firstParty->isEmpty() && !firstParty->startsWith('('))
            return QString::fromUtf8(*firstParty);
    }
    return hostOfFirstUrl(key.sliced(at + 1));
}

} // namespace

std::optional<Entry> read(qint64 fileSize, const Reader& reader)
{
    if (fileSize >= simpleHeaderSize) {
        const QByteArray header = reader(0, simpleHeaderSize);
        if (header.size() == simpleHeaderSize &&
            qFromLittleEndian<quint64>(header.constData()) == simpleMagic)
            return readChromium(fileSize, header, reader);
    }
    return readFirefox(fileSize, reader);
}

std::optional<QString> topLevelHost(const Entry& entry)
{
    return entry.format == Format::ChromiumSimple ? chromiumHost(entry.key) : firefoxHost(entry.key);
}

} // namespace CacheEntryKey
