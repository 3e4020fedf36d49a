#pragma once

#include <QMap>
#include <QString>

// Every item under a folder as it stands, to tell whether anything changed: by path, its type, size,
// content hash, modification and status-change times.
namespace TreeSnapshot {

[[nodiscard]] QMap<QString, QString> of(const QString& folder);

} // namespace TreeSnapshot
