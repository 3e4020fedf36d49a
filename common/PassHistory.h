#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The history of clean-ups: one record per pass (a JSON object on a line of its own) in
// "<state folder>/veltrane/history.jsonl", appended by the worker after every pass and read by the
// main application and the command line. Only the newest passes are kept.
namespace PassHistory {

inline constexpr qsizetype maxRecords = 500;
inline constexpr qint64 maxBytes = 2 * 1024 * 1024;

[[nodiscard]] QString filePath();

// Appends the record of a pass. When it cannot be written (a full disk, a folder that cannot be
// made) the record is dropped with a line in the system log, and false is returned.
bool append(const QJsonObject& record, const QString& path = filePath());

// The records, oldest first, at most the newest maxRecords; lines that are not a record (torn by a
// killed writer, or anything else) are skipped. Empty when there is no history yet; nullopt when
// the file cannot be read.
[[nodiscard]] std::optional<QList<QJsonObject>> read(const QString& path = filePath());

// A record's parts as people read them.
[[nodiscard]] QDateTime time(const QJsonObject& record);
[[nodiscard]] QString browser(const QJsonObject& record);
[[nodiscard]] QString countsText(const QJsonObject& record);
// The items that stayed and why, or "none".
[[nodiscard]] QString problemsText(const QJsonObject& record);

// What "veltrane history" prints: one line per pass, newest first; with `json` the records as one
// JSON array, oldest first. A history that cannot be read is said in a line of its own.
[[nodiscard]] QByteArray listing(const std::optional<QList<QJsonObject>>& records, bool json);

} // namespace PassHistory
