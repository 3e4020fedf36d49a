/*
 * Converts property lists between bytes and QVariant trees. XML lists are parsed with
 * QXmlStreamReader and binary ones, which start with "bplist00", through libplist; values are
 * written back only as XML. readFile opens a path and hands the descriptor to readOpenFile, which
 * caps the size, reads all the bytes and passes them to fromBytes. The status it returns tells a
 * missing file from an unreadable one and from bytes that do not parse. Both parsers stop at
 * nesting depth 256, and any malformed part yields an invalid QVariant, which fails the whole
 * list.
 */
#include "platform/PropertyList.h"

#include <QDateTime>
#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <plist/plist.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {

// XML ------------------------------------------------------------------------------------------------

QVariant readXmlValue(QXmlStreamReader& xml, int depth);

// Reads the children of <dict> up to its end tag; null when the dict is malformed.
QVariant readXmlDict(QXmlStreamReader& xml, int depth)
{
    QVariantMap map;
    while (xml.readNextStartElement()) {
        // Each entry must be a <key> followed by exactly one value element; anything else, such as
        // a value with no key, fails the whole dict.
        if (xml.name() != QLatin1String("key"))
            return {};
        const QString key = xml.readElementText();
        // After readElementText the reader stands on the key's end tag, so the next start element
        // is the value; a key at the end with no value fails here.
        if (xml.hasError() || !xml.readNextStartElement())
            return {};
        // A value that fails at any depth makes this dict fail too, so one bad leaf rejects the
        // whole list.
        const QVariant value = readXmlValue(xml, depth + 1);
        if (!value.isValid())
            return {};
        // A repeated key keeps the later value, because insert replaces.
        map.insert(key, value);
    }
    // readNextStartElement returns false both at </dict> and on an error; hasError tells the two
    // apart.
    return xml.hasError() ? QVariant() : QVariant(map);
}

QVariant readXmlArray(QXmlStreamReader& xml, int depth)
{
    QVariantList list;
    while (xml.readNextStartElement()) {
        // Elements are not checked by name here; readXmlValue rejects any unknown name.
        const QVariant value = readXmlValue(xml, depth + 1);
        if (!value.isValid())
            return {};
        list.append(value);
    }
    return xml.hasError() ? QVariant() : QVariant(list);
}

// Reads the element the reader stands on, up to and including its end tag.
QVariant readXmlValue(QXmlStreamReader& xml, int depth)
{
    // A hostile file must not exhaust the stack.
    if (depth > 256)
        return {};
    const auto name = xml.name();
    if (name == QLatin1String("dict"))
        return readXmlDict(xml, depth);
    if (name == QLatin1String("array"))
        return readXmlArray(xml, depth);
    // <true/> and <false/> carry no text, so the element is skipped instead of read.
    if (name == QLatin1String("true") || name == QLatin1String("false")) {
        const bool value = name == QLatin1String("true");
        xml.skipCurrentElement();
        return xml.hasError() ? QVariant() : QVariant(value);
    }
    // readElementText fails on a child element, so a scalar with nested markup is rejected here.
    const QString text = xml.readElementText();
    if (xml.hasError())
        return {};
    if (name == QLatin1String("string"))
        return text;
    if (name == QLatin1String("integer")) {
        bool ok = false;
        // Surrounding whitespace is allowed; text such as "12abc", or an empty element, fails and
        // so fails the list.
        const qint64 value = text.trimmed().toLongLong(&ok);
        return ok ? QVariant(value) : QVariant();
    }
    if (name == QLatin1String("real")) {
        bool ok = false;
        const double value = text.trimmed().toDouble(&ok);
        return ok ? QVariant(value) : QVariant();
    }
    if (name == QLatin1String("data")) {
        // Base64 may be wrapped over lines. simplified() turns each run of whitespace into one
        // space, and those spaces are then removed, so "AB\n  CD" becomes "ABCD" before strict
        // decoding.
        const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1().simplified().replace(' ', ""));
        return decoded ? QVariant(*decoded) : QVariant();
    }
    if (name == QLatin1String("date")) {
        // A date that Qt::ISODate cannot parse makes the value, and with it the list, invalid.
        const QDateTime date = QDateTime::fromString(text.trimmed(), Qt::ISODate);
        return date.isValid() ? QVariant(date) : QVariant();
    }
    // Any other element name is unknown and rejects the list.
    return {};
}

QVariant fromXml(const QByteArray& bytes)
{
    QXmlStreamReader xml(bytes);
    // The document must open with <plist> holding a value element; an empty <plist> fails here.
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("plist") || !xml.readNextStartElement())
        return {};
    const QVariant value = readXmlValue(xml, 0);
    if (!value.isValid())
        return {};
    // Nothing but the end of <plist> may follow.
    if (xml.readNextStartElement() || xml.hasError())
        return {};
    return value;
}

// Returns false for any type that has no plist form, including an invalid QVariant; toXml then
// returns empty bytes.
bool writeXmlValue(QXmlStreamWriter& xml, const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        xml.writeStartElement(QStringLiteral("dict"));
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) {
            xml.writeTextElement(QStringLiteral("key"), it.key());
            // On failure the writer is left in the middle of an element; the caller throws its
            // output away.
            if (!writeXmlValue(xml, it.value()))
                return false;
        }
        xml.writeEndElement();
        return true;
    }
    case QMetaType::QVariantList:
    // A QStringList goes through toList and is written as an array of <string> elements.
    case QMetaType::QStringList: {
        xml.writeStartElement(QStringLiteral("array"));
        const QVariantList list = value.toList();
        for (const QVariant& item : list) {
            if (!writeXmlValue(xml, item))
                return false;
        }
        xml.writeEndElement();
        return true;
    }
    case QMetaType::QString:
        xml.writeTextElement(QStringLiteral("string"), value.toString());
        return true;
    case QMetaType::Bool:
        xml.writeEmptyElement(value.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
        return true;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        // All four integer types share <integer>, written in decimal by toString.
        xml.writeTextElement(QStringLiteral("integer"), value.toString());
        return true;
    case QMetaType::Double:
        // Seventeen significant digits let every double read back as the same value; 0.1, for
        // example, is written as 0.10000000000000001.
        xml.writeTextElement(QStringLiteral("real"), QString::number(value.toDouble(), 'g', 17));
        return true;
    case QMetaType::QByteArray:
        xml.writeTextElement(QStringLiteral("data"), QString::fromLatin1(value.toByteArray().toBase64()));
        return true;
    case QMetaType::QDateTime:
        // Dates are converted to UTC, so the text written does not depend on the local time zone.
        xml.writeTextElement(QStringLiteral("date"), value.toDateTime().toUTC().toString(Qt::ISODate));
        return true;
    default:
        return false;
    }
}

// Binary -----------------------------------------------------------------------------------------

struct PlistDeleter
{
    // Lets unique_ptr release a libplist tree through plist_free, called on its root.
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};

QVariant fromNode(plist_t node, int depth)
{
    // A null node and nesting beyond 256 both yield an invalid value, the same as on the XML side.
    if (!node || depth > 256)
        return {};
    switch (plist_get_node_type(node)) {
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter iter = nullptr;
        // The iterator comes from libplist, and every exit after this check releases it with free.
        plist_dict_new_iter(node, &iter);
        if (!iter)
            return {};
        for (;;) {
            char* key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, iter, &key, &item);
            // A null item marks the end of the dict; key is freed here too, which does no harm
            // when it stayed null.
            if (!item) {
                free(key);
                break;
            }
            const QVariant value = fromNode(item, depth + 1);
            // The key is copied into a QString before its buffer is freed.
            const QString name = QString::fromUtf8(key);
            free(key);
            if (!value.isValid()) {
                free(iter);
                return {};
            }
            map.insert(name, value);
        }
        free(iter);
        return map;
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t size = plist_array_get_size(node);
        for (uint32_t i = 0; i < size; ++i) {
            const QVariant value = fromNode(plist_array_get_item(node, i), depth + 1);
            if (!value.isValid())
                return {};
            list.append(value);
        }
        return list;
    }
    case PLIST_STRING: {
        // By its length: plist_get_string_val() asserts on a string that holds a NUL, which a
        // binary list may.
        uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        // A null pointer is read as an empty string, not as a failure.
        return text ? QString::fromUtf8(text, static_cast<qsizetype>(length)) : QString(QLatin1String(""));
    }
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return value != 0;
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        // Yields a qint64, the same type the XML reader gives for <integer>.
        return static_cast<qint64>(value);
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return value;
    }
    case PLIST_DATA: {
        char* data = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &data, &length);
        // The QByteArray constructor copies the bytes, so libplist's buffer can be freed right
        // after.
        const QByteArray value(data, static_cast<qsizetype>(length));
        free(data);
        return value;
    }
    case PLIST_DATE: {
        int32_t seconds = 0;
        int32_t microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        // Property-list dates count from 2001-01-01 UTC.
        const QDateTime epoch(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
        // Microseconds are cut to milliseconds: seconds 1 and microseconds 1500 add 1001 ms to the
        // epoch.
        return epoch.addMSecs(qint64(seconds) * 1000 + microseconds / 1000);
    }
    default:
        // Any node type not handled above makes the list invalid.
        return {};
    }
}

// WORKAROUND: libplist 2.2 aborts the program (an assertion) when it hands out a UTF-16 string that
// holds U+0000, as a dictionary key or a value. Such a list is taken for malformed before libplist
// sees it. False also when the object table cannot be walked; libplist then rejects the list itself.
bool holdsUtf16Nul(const QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype size = bytes.size();
    // Below 40 bytes there is no room for the 8-byte header and the 32-byte trailer read below, so
    // nothing is walked.
    if (size < 8 + 32)
        return false;
    // Reads `width` bytes at `at` as a big-endian number, or nullopt when that range leaves the
    // buffer; bytes 01 02 at width 2 give 258.
    const auto bigEndian = [&](qsizetype at, int width) -> std::optional<quint64> {
        if (width < 1 || width > 8 || at < 0 || at + width > size)
            return std::nullopt;
        quint64 value = 0;
        for (int i = 0; i < width; ++i)
            value = (value << 8) | data[at + i];
        return value;
    };
    // Three fields are read at fixed offsets within the last 32 bytes: the width of each
    // offset-table entry, the object count and the start of the offset table.
    const qsizetype trailer = size - 32;
    const int offsetSize = data[trailer + 6];
    const auto objects = bigEndian(trailer + 8, 8);
    const auto table = bigEndian(trailer + 24, 8);
    // A count or a table start beyond the data's size ends the check before the walk.
    if (!objects || !table || *objects > quint64(size) || *table > quint64(size))
        return false;
    for (quint64 index = 0; index < *objects; ++index) {
        // Each table entry is offsetSize bytes wide; a width of 0 or above 8 makes bigEndian fail,
        // and the object is skipped.
        const auto offset = bigEndian(qsizetype(*table + index * quint64(offsetSize)), offsetSize);
        // Only objects whose marker byte has 0x6 as its high nibble are scanned; an entry that
        // cannot be read is skipped, not treated as malformed.
        if (!offset || *offset >= quint64(size) || (data[*offset] >> 4) != 0x6)
            continue;
        qsizetype at = qsizetype(*offset) + 1;
        // The low nibble counts the string's 2-byte units unless it is 0x0f. In that case an
        // integer follows, whose marker has 0x1 as its high nibble and whose low nibble n gives a
        // width of 1 << n bytes; a following byte 0x11 therefore means a 2-byte count.
        quint64 units = data[*offset] & 0x0f;
        if (units == 0x0f) {
            if (at >= size || (data[at] >> 4) != 0x1)
                continue;
            const auto count = bigEndian(at + 1, 1 << (data[at] & 0x0f));
            if (!count)
                continue;
            // The units begin after that integer's marker byte and its value bytes.
            at += 1 + (1 << (data[at] & 0x0f));
            units = *count;
        }
        // Two zero bytes form the unit U+0000; the scan stops at the end of the data even when the
        // stated count runs past it.
        for (quint64 unit = 0; unit < units && at + 1 < size; ++unit, at += 2) {
            if (data[at] == 0 && data[at + 1] == 0)
                return true;
        }
    }
    return false;
}

QVariant fromBinary(const QByteArray& bytes)
{
    // An invalid result here reaches readOpenFile and is reported there as Malformed.
    if (holdsUtf16Nul(bytes))
        return {};
    plist_t root = nullptr;
    // When libplist produces no tree, root stays null, and fromNode turns that into an invalid
    // value.
    plist_from_bin(bytes.constData(), static_cast<uint32_t>(bytes.size()), &root);
    // The owner frees the tree after fromNode has copied everything into QVariants.
    const std::unique_ptr<void, PlistDeleter> owner(root);
    return fromNode(root, 0);
}

} // namespace

namespace PropertyList {

QVariant fromBytes(const QByteArray& bytes)
{
    // libplist takes 32-bit lengths; no property list of ours comes near that.
    if (bytes.size() > (1 << 30))
        return {};
    // Only the binary header selects libplist; any other bytes, even empty ones, go to the XML
    // reader, so an empty file reads as Malformed.
    if (bytes.startsWith("bplist00"))
        return fromBinary(bytes);
    return fromXml(bytes);
}

ReadResult readFile(const QString& path)
{
    const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {errno == ENOENT || errno == ENOTDIR ? ReadStatus::Missing : ReadStatus::Unreadable, {}};
    const ReadResult result = readOpenFile(fd);
    // The descriptor is closed whatever the result of the read.
    close(fd);
    return result;
}

ReadResult readOpenFile(int fd)
{
    // Far beyond any property list of ours; a bigger file is not read into memory.
    constexpr off_t largest = 16 * 1024 * 1024;
    struct stat info;
    // fstat on the open descriptor rejects folders, FIFOs and devices as Unreadable, not as
    // Malformed.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return {ReadStatus::Unreadable, {}};
    // The stated size is checked here, and the running total is checked again below, because a
    // file can grow while it is read.
    if (info.st_size > largest)
        return {ReadStatus::Malformed, {}};
    QByteArray bytes;
    char buffer[16384];
    for (;;) {
        // Reads until end of file instead of relying on st_size.
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return {ReadStatus::Unreadable, {}};
        }
        // A file stated at 16 MiB that grows by one byte while being read fails here.
        if (bytes.size() + got > largest)
            return {ReadStatus::Malformed, {}};
        bytes.append(buffer, got);
    }
    const QVariant value = fromBytes(bytes);
    if (!value.isValid())
        return {ReadStatus::Malformed, {}};
    return {ReadStatus::Ok, value};
}

QByteArray toXml(const QVariant& value)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    // An indent of -1 makes auto-formatting indent each level with one tab.
    xml.setAutoFormattingIndent(-1);
    xml.writeStartDocument();
    xml.writeDTD(QStringLiteral("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"));
    xml.writeStartElement(QStringLiteral("plist"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    // An unsupported value anywhere in the tree empties the result, and
    // PreferencesFile::writeChanges treats empty bytes as a failure.
    if (!writeXmlValue(xml, value))
        return {};
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

} // namespace PropertyList
