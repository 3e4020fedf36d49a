#pragma once

#include "platform/FileResult.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// A file of lines that several processes append to, kept within a bound by its writers. Each append
// is one write, made under a lock on "<name>.lock" beside the file, so that no writer loses or tears
// another's line; a writer killed mid-write leaves at most its own line torn.
namespace JournalFile {

struct Bound
{
    qsizetype lines = 0;
    qint64 bytes = 0;
};

// Appends one line (a '\n' is added when it has none). A torn last line left by a killed writer is
// ended first, so that the new line stays whole. The folder is made when missing. A link, a FIFO or
// anything but a regular file of one name, a file that cannot be read and written, or one far over
// the bound, is not written to: it is set aside under "<name>.set-aside-<UTC time>" and a new file is
// started. Once over the bound the oldest lines go, down to seven eighths of it, through a complete
// file renamed into place. Failed when the line could not be written whole (a full disk): then the
// file is as it was.
[[nodiscard]] FileResult append(const QString& path, QByteArrayView line, Bound bound);

// The file's content, never through a link and never waiting on a FIFO; of a file larger than
// `limit` only the whole lines among its last `limit` bytes. Empty when there is no file; nullopt
// when it cannot be read or is no regular file.
[[nodiscard]] std::optional<QByteArray> read(const QString& path, qint64 limit);

} // namespace JournalFile
