#pragma once

#include <QMap>
#include <QString>

#include <functional>

// Every item under a folder as it stands, to tell whether anything changed: by path, its type, size,
// content hash, modification and status-change times.
namespace TreeSnapshot {

[[nodiscard]] QMap<QString, QString> of(const QString& folder);

// What a file holds, as a test compares it (a database by its rows); empty for its bytes' hash.
using FileDigest = std::function<QString(const QString& path)>;

// Every item under a folder by what it holds, so that trees written at other times or in other places
// compare: a link by its target as written, a folder as such, a file by `digest` or the hash of its
// bytes ("unreadable" when it cannot be read). Keys are the paths below `folder`, without a leading "/".
[[nodiscard]] QMap<QString, QString> contents(const QString& folder, const FileDigest& digest = {});

} // namespace TreeSnapshot
