/*
 * Keeps one compact JSON line per clean-up pass, appended through JournalFile with the record and
 * size bounds. It reads the file back by splitting it on newlines, keeping only lines that parse
 * as objects with a valid ISO time. The accessors pull fields out of a record with Qt's defaults
 * for absent keys. listing turns the result of read into the bytes that are printed: text lines
 * newest first, or one JSON array.
 */
#include "common/PassHistory.h"

#include "platform/JournalFile.h"
#include "platform/SystemLog.h"
#include "platform/UserStateFolder.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>

namespace PassHistory {

namespace {

// A file far larger than the bound is read only at its end.
constexpr qint64 readLimit = 2 * maxBytes;

qint64 number(const QJsonObject& object, QLatin1StringView key)
{
    // toInteger gives 0 for a missing key or one that is not a whole number, so an absent count
    // prints as 0.
    return object.value(key).toInteger();
}

} // namespace

QString filePath()
{
    return UserStateFolder::path() + QStringLiteral("/veltrane/history.jsonl");
}

bool append(const QJsonObject& record, const QString& path)
{
    // The compact form puts the whole record on one line, which read relies on when it splits on
    // newlines.
    const QByteArray line = QJsonDocument(record).toJson(QJsonDocument::Compact);
    const FileResult result = JournalFile::append(path, line, {maxRecords, maxBytes});
    // Any result other than Done returns false, and the log names it "refused" for Refused and
    // "failed" for anything else.
    if (result == FileResult::Done)
        return true;
    // The pass itself is done; only its record is lost.
    SystemLog::write(
        QStringLiteral("Veltrane: the record of this pass could not be added to %1 (%2)")
            .arg(path, result == FileResult::Refused ? QStringLiteral("refused") : QStringLiteral("failed")));
    return false;
}

std::optional<QList<QJsonObject>> read(const QString& path)
{
    // Asks for at most readLimit bytes, twice maxBytes; a failed read becomes nullopt, which
    // listing reports as unreadable.
    const std::optional<QByteArray> content = JournalFile::read(path, readLimit);
    if (!content)
        return std::nullopt;
    QList<QJsonObject> records;
    for (const QByteArray& line : content->split('\n')) {
        if (line.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        // A line that is not valid JSON, or is valid JSON but not an object such as an array, is
        // skipped without error.
        if (error.error != QJsonParseError::NoError || !document.isObject())
            continue;
        const QJsonObject record = document.object();
        // A record whose "time" is missing or not ISO is dropped as well, so every record returned
        // has a valid time for listing.
        if (!time(record).isValid())
            continue;
        records.append(record);
    }
    // Trims from the front: with 520 kept lines the first 20 go, leaving the last 500 in file
    // order.
    if (records.size() > maxRecords)
        records.remove(0, records.size() - maxRecords);
    return records;
}

QDateTime time(const QJsonObject& record)
{
    return QDateTime::fromString(record.value(QLatin1StringView("time")).toString(), Qt::ISODate);
}

QString browser(const QJsonObject& record)
{
    return record.value(QLatin1StringView("browser")).toString();
}

QString countsText(const QJsonObject& record)
{
    const QJsonObject counts = record.value(QLatin1StringView("counts")).toObject();
    //: A clean-up's counts: cookies, of them tracking cookies, databases, Flash and Silverlight stores.
    return QCoreApplication::translate("PassHistory",
                                       "%1 cookies (%2 tracking), %3 databases, %4 Flash, %5 Silverlight")
        .arg(number(counts, QLatin1StringView("cookies")))
        .arg(number(counts, QLatin1StringView("tracking cookies")))
        .arg(number(counts, QLatin1StringView("databases")))
        .arg(number(counts, QLatin1StringView("flash")))
        .arg(number(counts, QLatin1StringView("silverlight")));
}

QString problemsText(const QJsonObject& record)
{
    const qint64 refused = number(record, QLatin1StringView("refused"));
    const qint64 failed = number(record, QLatin1StringView("failed"));
    // Both zero gives "none". Refused 2 and failed 1 give "3 not removed (2 left on purpose, 1
    // failed)".
    if (refused + failed == 0)
        return QCoreApplication::translate("PassHistory", "none");
    //: Items a clean-up did not remove: left on purpose (a running browser, a link), or failed.
    return QCoreApplication::translate("PassHistory", "%1 not removed (%2 left on purpose, %3 failed)")
        .arg(refused + failed)
        .arg(refused)
        .arg(failed);
}

QByteArray listing(const std::optional<QList<QJsonObject>>& records, bool json)
{
    // An unreadable history gives the same one-line message with its path, whether or not JSON was
    // asked for.
    if (!records)
        return QCoreApplication::translate("PassHistory", "The history of clean-ups could not be read: %1")
                   .arg(filePath())
                   .toUtf8() +
               '\n';
    // The JSON branch comes before the empty check, so no history prints as an empty array rather
    // than the text message.
    if (json) {
        QJsonArray array;
        for (const QJsonObject& record : *records)
            array.append(record);
        return QJsonDocument(array).toJson(QJsonDocument::Indented);
    }
    if (records->isEmpty())
        return QCoreApplication::translate("PassHistory", "No clean-up has been recorded yet.").toUtf8() +
               '\n';
    QByteArray text;
    // Reverse iteration puts the newest pass first; each time is shown in local time in the
    // locale's short format.
    for (auto it = records->crbegin(); it != records->crend(); ++it) {
        const QString when = QLocale().toString(time(*it).toLocalTime(), QLocale::ShortFormat);
        // Date, browser and counts are separated by two spaces, and the problems follow after a
        // semicolon.
        text += QStringLiteral("%1  %2  %3; %4\n")
                    .arg(when, browser(*it), countsText(*it),
                         QCoreApplication::translate("PassHistory", "problems: %1").arg(problemsText(*it)))
                    .toUtf8();
    }
    return text;
}

} // namespace PassHistory
