#pragma once

#include <QByteArray>

#include <optional>

// Mozilla's compressed JSON files ("sessionstore.jsonlz4", "*.mozlz4"): the 8-byte magic "mozLz40\0",
// the size of the content as a little-endian 32-bit number, then the content as one LZ4 block.
namespace MozLz4 {

// The content; nullopt when the magic is wrong, the size is larger than `limit` or the block does not
// decompress to exactly that size.
[[nodiscard]] std::optional<QByteArray> decompressed(const QByteArray& file, qint64 limit);

// The file holding `content`; nullopt when it is too large for the format.
[[nodiscard]] std::optional<QByteArray> compressed(const QByteArray& content);

} // namespace MozLz4
