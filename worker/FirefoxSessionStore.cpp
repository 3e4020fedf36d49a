/*
 * Cleans a Firefox profile's session store and every regular file in its backups folder. Each file
 * is decompressed from mozLz4, edited by withoutOthers, and compressed again. withoutOthers walks
 * the JSON text by spans. Wherever a "cookies" array or a "storage" object appears, at any depth,
 * it swaps in that value rebuilt from the entries that stay. Everything outside those values is
 * left byte for byte. A failed decompression, parse or compression returns nullopt, the same
 * answer as nothing to remove.
 */
#include "FirefoxSessionStore.h"

#include "platform/DirectoryListing.h"
#include "platform/FileLock.h"
#include "worker/BrowserFolders.h"
#include "worker/JsonText.h"
#include "worker/MozLz4.h"
#include "worker/SiteOrigin.h"
#include "worker/StoreFileEdit.h"
#include "worker/WorkerExtras.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// 256 << 20 bytes, i.e. 256 MiB. It bounds both the file read and its decompressed size.
constexpr qint64 fileLimit = qint64(256) << 20;

// A cookie is removed only when it parses as an object with a string "host". The leading dot of a
// domain cookie is dropped first, so ".example.com" is judged as "example.com". Any other entry
// stays.
bool isRemovedCookie(const JsonText::Span& cookie, QByteArrayView text, const KeepList& keep)
{
    const auto value = JsonText::parsed(text, cookie);
    const QJsonValue host = value ? value->toObject().value(QStringLiteral("host")) : QJsonValue();
    if (!host.isString())
        return false;
    QString name = host.toString();
    if (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    const auto site = WorkerExtras::siteWithDomainName(name);
    return keep.removes(site);
}

// Collects the edits of the value at `span` and below it.
void walk(QByteArrayView text, JsonText::Span span, const KeepList& keep, QList<JsonText::Replacement>* edits,
          qint64* removed)
{
    // Arrays are searched element by element, and objects field by field. Any other value holds
    // nothing to edit.
    if (const auto items = JsonText::elements(text, span)) {
        for (const JsonText::Span& item : *items)
            walk(text, item, keep, edits, removed);
        return;
    }
    const auto fields = JsonText::members(text, span);
    if (!fields)
        return;
    for (const JsonText::Member& field : *fields) {
        QList<JsonText::Span> staying;
        qsizetype found = 0;
        // A "cookies" or "storage" value is never walked into. Edits therefore come only from
        // sibling or unrelated spans and never overlap.
        if (field.key == QLatin1String("cookies")) {
            const auto cookies = JsonText::elements(text, field.value);
            // A "cookies" field that is not an array, or a "storage" field that is not an object,
            // is left as it is.
            if (!cookies)
                continue;
            found = cookies->size();
            for (const JsonText::Span& cookie : *cookies) {
                if (!isRemovedCookie(cookie, text, keep))
                    staying.append(cookie);
            }
        } else if (field.key == QLatin1String("storage")) {
            const auto origins = JsonText::members(text, field.value);
            if (!origins)
                continue;
            found = origins->size();
            for (const JsonText::Member& origin : *origins) {
                // Storage is keyed by origin, and each member's whole key-and-value span is what
                // stays.
                if (!SiteOrigin::isRemoved(origin.key, keep))
                    staying.append(origin.whole);
            }
        } else {
            walk(text, field.value, keep, edits, removed);
            continue;
        }
        // No edit is recorded when every entry stays, so an untouched array or object keeps its
        // original bytes.
        if (staying.size() == found)
            continue;
        *removed += found - staying.size();
        edits->append({field.value, JsonText::rebuilt(text, field.value, staying)});
    }
}

} // namespace

qint64 FirefoxSessionStore::clean(const QString& profileFolder, const KeepList& keep,
                                  const SecureRemoval& removal)
{
    if (keep.keepsAll() || FileLock::state(BrowserFolders::appending(
                               profileFolder, QStringLiteral(".parentlock"))) != LockState::Free)
        return 0;
    QStringList files{
        BrowserFolders::inFolder(profileFolder, BrowserFamily::Mozilla, BrowserFolder::SessionStore)};
    const QString backups =
        BrowserFolders::inFolder(profileFolder, BrowserFamily::Mozilla, BrowserFolder::SessionStoreBackups);
    // A missing or unreadable backups folder gives an empty list, and only the main file is tried.
    for (const DirectoryEntry& entry : DirectoryListing::list(backups).value_or(QList<DirectoryEntry>())) {
        if (entry.type == DirectoryEntry::Type::File)
            files.append(BrowserFolders::appending(backups, QFile::decodeName(entry.name)));
    }
    qint64 removed = 0;
    // Each file is edited on its own, and the removed counts are summed.
    for (const QString& file : files) {
        removed +=
            StoreFileEdit::run(file, fileLimit, removal, [&keep](const QByteArray& content, qint64* count) {
                const auto json = MozLz4::decompressed(content, fileLimit);
                const auto changed = json ? withoutOthers(*json, keep, count) : std::nullopt;
                return changed ? MozLz4::compressed(*changed) : std::nullopt;
            });
    }
    return removed;
}

std::optional<QByteArray> FirefoxSessionStore::withoutOthers(const QByteArray& json, const KeepList& keep,
                                                             qint64* removed)
{
    *removed = 0;
    // The document is parsed only to reject text that is not valid JSON. The edits themselves work
    // on the raw text through JsonText spans.
    QJsonParseError error;
    (void)QJsonDocument::fromJson(json, &error); // only whether it parses
    // The walk starts at the value at offset 0. Without one, nothing is edited.
    const auto root = JsonText::valueAt(json, 0);
    if (error.error != QJsonParseError::NoError || !root)
        return std::nullopt;
    QList<JsonText::Replacement> edits;
    walk(json, *root, keep, &edits, removed);
    if (edits.isEmpty())
        return std::nullopt;
    // Every recorded span is replaced by its rebuilt text in one pass over the original.
    return JsonText::applied(json, edits);
}
