/*
 * Reads and rewrites a cookie jar kept in the binary layout described below. cookies() parses the
 * whole file into pages of records and flattens them, while deleteCookies() parses it, drops
 * matching records, serializes it again with jarBytes and swaps it in through
 * FileReplacement::replaceAt. Any mismatch in the structure fails the whole parse, so cookies()
 * then returns an empty list and deleteCookies() returns false. Each call opens the folder afresh
 * through JarPlace, and nothing is kept between calls.
 */
#include "platform/HttpCookieStorage.h"

#include "platform/FileReplacement.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QtEndian>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

// The file: "cook", a big-endian page count and page sizes, the pages, a big-endian checksum of
// the pages, a fixed footer and the jar's settings. A page: a fixed header, the little-endian
// count and offsets of its cookie records, a zero word, the records. A record: its little-endian
// size, fixed fields, and offsets (from the record's start) of its NUL-terminated strings.
namespace {

constexpr char fileMagic[] = "cook";
constexpr quint32 pageHeader = 0x00000100;
constexpr quint64 fileFooter = 0x071720050000004bULL;
// A record must be at least this long, which also keeps the 4-byte reads at urlOffsetAt,
// nameOffsetAt and pathOffsetAt inside it; string offsets below it are rejected.
constexpr qsizetype recordHeaderSize = 56;
constexpr qsizetype urlOffsetAt = 16;
constexpr qsizetype nameOffsetAt = 20;
constexpr qsizetype pathOffsetAt = 24;
// Beyond this, a file is not taken for a cookie jar.
constexpr qint64 largestFile = qint64(256) * 1024 * 1024;

struct Jar
{
    QList<QList<HttpCookie>> pages;
    QByteArray settings; // everything after the footer, kept as it was
};

quint32 bigEndianAt(const QByteArray& bytes, qsizetype at)
{
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

quint32 littleEndianAt(const QByteArray& bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

std::optional<QString> stringAt(const QByteArray& record, quint32 offset)
{
    // A string must start past the fixed fields and inside the record; it runs to the first NUL
    // from there, and a string with no NUL rejects the record.
    if (offset < recordHeaderSize || offset >= record.size())
        return std::nullopt;
    const qsizetype end = record.indexOf('\0', offset);
    if (end < 0)
        return std::nullopt;
    return QString::fromUtf8(record.mid(offset, end - offset));
}

std::optional<HttpCookie> parseRecord(const QByteArray& record)
{
    const auto domain = stringAt(record, littleEndianAt(record, urlOffsetAt));
    const auto name = stringAt(record, littleEndianAt(record, nameOffsetAt));
    const auto path = stringAt(record, littleEndianAt(record, pathOffsetAt));
    if (!domain || !name || !path)
        return std::nullopt;
    // The raw record is kept whole, so a rewrite reproduces fields this code never reads and
    // deletion can match cookies byte for byte.
    return HttpCookie{*name, *domain, *path, record};
}

std::optional<QList<HttpCookie>> parsePage(const QByteArray& page)
{
    // Twelve bytes is the smallest page: the header, the count and the zero word, with no offsets.
    if (page.size() < 12 || bigEndianAt(page, 0) != pageHeader)
        return std::nullopt;
    const quint32 count = littleEndianAt(page, 4);
    // For example, a count of 2 gives offsetsEnd 16: the zero word sits at 16 to 19 and records
    // may start at 20.
    const qsizetype offsetsEnd = 8 + qsizetype(count) * 4;
    // Bounding the count by a quarter of the page size keeps the loop from running over a count
    // the page cannot hold.
    if (count > quint32(page.size() / 4) || offsetsEnd + 4 > page.size() ||
        littleEndianAt(page, offsetsEnd) != 0)
        return std::nullopt;
    QList<HttpCookie> cookies;
    for (quint32 index = 0; index < count; ++index) {
        const quint32 offset = littleEndianAt(page, 8 + qsizetype(index) * 4);
        // A record may not overlap the offset table, and it must have room for its 4-byte size.
        if (offset < offsetsEnd + 4 || qsizetype(offset) + 4 > page.size())
            return std::nullopt;
        const quint32 size = littleEndianAt(page, offset);
        // The stated size must cover the fixed fields and end inside the page.
        if (size < recordHeaderSize || qsizetype(size) > page.size() - qsizetype(offset))
            return std::nullopt;
        auto cookie = parseRecord(page.mid(offset, size));
        if (!cookie)
            return std::nullopt;
        cookies.append(*cookie);
    }
    return cookies;
}

// Every fourth byte of each page, summed.
quint32 checksum(const QList<QByteArray>& pages)
{
    quint32 sum = 0;
    for (const QByteArray& page : pages) {
        for (qsizetype at = 0; at < page.size(); at += 4)
            sum += quint8(page.at(at));
    }
    return sum;
}

std::optional<Jar> parseJar(const QByteArray& file)
{
    if (file.size() < 8 || !file.startsWith(fileMagic))
        return std::nullopt;
    const quint32 pageCount = bigEndianAt(file, 4);
    // at starts just past the table of page sizes, where the first page begins.
    qsizetype at = 8 + qsizetype(pageCount) * 4;
    if (pageCount > quint32(file.size() / 4) || at > file.size())
        return std::nullopt;
    QList<QByteArray> pageBytes;
    for (quint32 index = 0; index < pageCount; ++index) {
        const quint32 size = bigEndianAt(file, 8 + qsizetype(index) * 4);
        // Pages follow one another with no gaps, so each size moves at past its page.
        if (qsizetype(size) > file.size() - at)
            return std::nullopt;
        pageBytes.append(file.mid(at, size));
        at += size;
    }
    // After the pages come 12 bytes: a 4-byte checksum, then the 8-byte footer.
    if (file.size() - at < 12 || bigEndianAt(file, at) != checksum(pageBytes) ||
        qFromBigEndian<quint64>(file.constData() + at + 4) != fileFooter)
        return std::nullopt;
    Jar jar;
    // Pages are parsed only after the checksum has matched.
    for (const QByteArray& page : std::as_const(pageBytes)) {
        auto cookies = parsePage(page);
        if (!cookies)
            return std::nullopt;
        jar.pages.append(*cookies);
    }
    jar.settings = file.mid(at + 12);
    return jar;
}

void appendBigEndian(QByteArray& bytes, quint32 value)
{
    char word[4];
    qToBigEndian(value, word);
    bytes.append(word, 4);
}

void appendLittleEndian(QByteArray& bytes, quint32 value)
{
    char word[4];
    qToLittleEndian(value, word);
    bytes.append(word, 4);
}

QByteArray pageBytes(const QList<HttpCookie>& cookies)
{
    QByteArray page;
    appendBigEndian(page, pageHeader);
    appendLittleEndian(page, quint32(cookies.size()));
    // The first record follows the header, the count, one offset per cookie and the zero word: 3
    // cookies give 8 + 12 + 4 = 24.
    quint32 offset = quint32(8 + cookies.size() * 4 + 4);
    for (const HttpCookie& cookie : cookies) {
        appendLittleEndian(page, offset);
        // Records are laid end to end in the same order as their offsets.
        offset += quint32(cookie.record.size());
    }
    appendLittleEndian(page, 0);
    for (const HttpCookie& cookie : cookies)
        page.append(cookie.record);
    return page;
}

QByteArray jarBytes(const Jar& jar)
{
    QList<QByteArray> pages;
    for (const QList<HttpCookie>& cookies : jar.pages) {
        // Pages emptied by deletion are dropped, so the page count written covers only the pages
        // left.
        if (!cookies.isEmpty())
            pages.append(pageBytes(cookies));
    }
    QByteArray file(fileMagic, 4);
    appendBigEndian(file, quint32(pages.size()));
    for (const QByteArray& page : std::as_const(pages))
        appendBigEndian(file, quint32(page.size()));
    for (const QByteArray& page : std::as_const(pages))
        file.append(page);
    // The checksum is computed over the same page bytes that parseJar sums when reading.
    appendBigEndian(file, checksum(pages));
    char footer[8];
    qToBigEndian(fileFooter, footer);
    file.append(footer, 8);
    file.append(jar.settings);
    return file;
}

// The jar's folder, opened without following a link in its place, and the file's name in it.
struct JarPlace
{
    // Stays -1 when the folder cannot be opened, and every caller checks it before use.
    int folderFd = -1;
    QByteArray name;

    // A copy would close the same descriptor a second time.
    JarPlace(const JarPlace&) = delete;
    JarPlace& operator=(const JarPlace&) = delete;
    explicit JarPlace(const QString& filePath)
    {
        const QFileInfo info(filePath);
        name = QFile::encodeName(info.fileName());
        // O_NOFOLLOW applies only to the last component of the folder's path.
        folderFd =
            open(QFile::encodeName(info.path()).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    ~JarPlace()
    {
        if (folderFd >= 0)
            close(folderFd);
    }
};

// A link would have the rewrite land on a file elsewhere; a FIFO or device would never end.
std::optional<Jar> readJar(const JarPlace& place)
{
    // Without a folder or a name there is nothing to open.
    if (place.folderFd < 0 || place.name.isEmpty())
        return std::nullopt;
    // O_NONBLOCK keeps the open itself from waiting on a FIFO; the S_ISREG check below then turns
    // it away.
    const int fd =
        openat(place.folderFd, place.name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QFile file;
    struct stat info;
    // largestFile bounds what readAll allocates. Once open succeeds, QFile owns fd through
    // AutoCloseHandle, so fd is closed here only on a failure.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > largestFile ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        close(fd);
        return std::nullopt;
    }
    return parseJar(file.readAll());
}

} // namespace

HttpCookieStorage::HttpCookieStorage(QString filePath) : m_filePath(std::move(filePath)) {}

QList<HttpCookie> HttpCookieStorage::cookies() const
{
    QList<HttpCookie> all;
    // A jar that is missing or cannot be parsed yields no cookies rather than an error.
    if (const auto jar = readJar(JarPlace(m_filePath))) {
        for (const QList<HttpCookie>& page : jar->pages)
            all.append(page);
    }
    return all;
}

bool HttpCookieStorage::deleteCookies(const QList<HttpCookie>& cookies) const
{
    const JarPlace place(m_filePath);
    if (place.folderFd < 0 || place.name.isEmpty())
        return false;
    // What a killed rewrite left: the jar it replaces is still in place and is read again below.
    FileReplacement::discardStaging(place.folderFd, place.name);
    auto jar = readJar(place);
    if (!jar)
        return false;
    // Each cookie handed in takes away one stored record equal to it, no more.
    QHash<QByteArray, int> toGo;
    // The same cookie passed twice removes up to two equal stored records.
    for (const HttpCookie& cookie : cookies)
        ++toGo[cookie.record];
    bool changed = false;
    for (QList<HttpCookie>& page : jar->pages) {
        page.removeIf([&](const HttpCookie& stored) {
            const auto left = toGo.find(stored.record);
            if (left == toGo.end() || *left == 0)
                return false;
            --*left;
            changed = true;
            return true;
        });
    }
    // When nothing matched, the file is left untouched and the call still succeeds.
    if (!changed)
        return true;
    // No copy of the old jar is kept. replaceAt refuses a jar that is not a regular file with a
    // single link, and deletion then returns false.
    return FileReplacement::replaceAt(place.folderFd, place.name, jarBytes(*jar),
                                      FileReplacement::Former::Discard) == FileResult::Done;
}
