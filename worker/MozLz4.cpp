/*
 * Reads and writes the mozLz4 container. decompressed checks the eight magic bytes and the
 * declared size against the caller's limit before it allocates anything, then needs the LZ4 block
 * to fill exactly that size. compressed writes the same header ahead of one LZ4 block and trims
 * the buffer to what was written.
 */
#include "MozLz4.h"

#include <QtEndian>

#include <lz4.h>

namespace MozLz4 {

namespace {

constexpr char magic[] = "mozLz40"; // with its terminating zero: eight bytes
constexpr qsizetype headerSize = 8 + 4;

} // namespace

std::optional<QByteArray> decompressed(const QByteArray& file, qint64 limit)
{
    if (file.size() < headerSize || QByteArrayView(file).first(8) != QByteArrayView(magic, 8))
        return std::nullopt;
    const quint32 size = qFromLittleEndian<quint32>(file.constData() + 8);
    // A declared size over `limit` is refused before the buffer is allocated, and the compressed
    // part's length must fit the int that LZ4's calls take.
    if (size > quint64(limit) || size > quint32(LZ4_MAX_INPUT_SIZE) * 2 || file.size() - headerSize > INT_MAX)
        return std::nullopt;
    QByteArray content(qsizetype(size), Qt::Uninitialized);
    const int written = LZ4_decompress_safe(file.constData() + headerSize, content.data(),
                                            int(file.size() - headerSize), int(size));
    if (written < 0 || quint32(written) != size)
        return std::nullopt;
    return content;
}

std::optional<QByteArray> compressed(const QByteArray& content)
{
    if (content.size() > LZ4_MAX_INPUT_SIZE)
        return std::nullopt;
    const int bound = LZ4_compressBound(int(content.size()));
    QByteArray file(headerSize + bound, Qt::Uninitialized);
    std::memcpy(file.data(), magic, 8);
    qToLittleEndian<quint32>(quint32(content.size()), file.data() + 8);
    const int written =
        LZ4_compress_default(content.constData(), file.data() + headerSize, int(content.size()), bound);
    // A result of zero or less counts as failure, except for empty content.
    if (written <= 0 && !content.isEmpty())
        return std::nullopt;
    file.truncate(headerSize + written);
    return file;
}

} // namespace MozLz4
