#pragma once

#include "platform/FileDescriptor.h"

#include <QByteArray>

#include <optional>

// Reads files at any offset, for stores that read their own files piece by piece (LevelDB).
namespace FileReading {

// Opens `path` for reading; when nothing opens, the descriptor's result() tells a missing file
// (NothingThere) from a failure.
[[nodiscard]] FileDescriptor open(const QByteArray& path);

// Reads up to `size` bytes at `offset` into `buffer`, until `size` or the end of the file; the count
// read, or nullopt when the system failed.
[[nodiscard]] std::optional<qint64> readAt(int fd, qint64 offset, char* buffer, qint64 size);

} // namespace FileReading
