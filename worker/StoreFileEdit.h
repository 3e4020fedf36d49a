#pragma once

#include "worker/SecureRemoval.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// One edit of a file a browser rewrites whole (a JSON or text store, a compressed session): read,
// changed in memory, and put in place by FileReplacement, so that a kill at any moment leaves the old
// file or the new one. With secure deletion on, the replaced file is overwritten before it goes; one
// a killed edit left is removed by the next.
namespace StoreFileEdit {

// The new content, with the number of entries it no longer holds in `removed`; nullopt leaves the file
// as it is (another format, nothing to remove).
using Editor = std::function<std::optional<QByteArray>(const QByteArray& content, qint64* removed)>;

// Edits the regular file at `path` (no link followed) of at most `limit` bytes. Returns the number of
// entries removed once the new content is in place; 0 when the file was missing, unreadable, left as it
// is or could not be replaced. A preview's rule reads and edits in memory only, and gives the number the
// edit would remove.
qint64 run(const QString& path, qint64 limit, const SecureRemoval& removal, const Editor& edit);

// The text without the lines (each with its end) that `isRemoved` picks, the others byte for byte;
// nullopt when it picks none. `removed` gets their number.
[[nodiscard]] std::optional<QByteArray>
withoutLines(const QByteArray& text, const std::function<bool(QByteArrayView line)>& isRemoved,
             qint64* removed);

} // namespace StoreFileEdit
