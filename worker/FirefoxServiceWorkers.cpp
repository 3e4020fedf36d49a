/*
 * Removes, from one Firefox profile's service-worker list, the registrations whose scope is not of
 * a kept site. clean checks the keep list and the profile's lock, then passes the file path, a
 * size limit and withoutOthers as the edit to StoreFileEdit::run. withoutOthers checks the version
 * line, then walks the blocks one by one. It copies each kept block's bytes unchanged after the
 * version line and counts the dropped ones. Any block it cannot read leaves the whole text
 * unchanged.
 */
#include "FirefoxServiceWorkers.h"

#include "platform/FileLock.h"
#include "worker/BrowserFolders.h"
#include "worker/SiteOrigin.h"
#include "worker/StoreFileEdit.h"

namespace {

// 16 << 20 bytes, i.e. 16 MiB, passed to StoreFileEdit::run as the file's size limit.
constexpr qint64 fileLimit = qint64(16) << 20;
// The versions whose blocks start with the origin attributes and the scope.
constexpr int oldestVersion = 4;
// Both bounds are inclusive: a first line "12" passes, and "13" or "3" leaves the file whole.
constexpr int newestVersion = 12;

} // namespace

qint64 FirefoxServiceWorkers::clean(const QString& profileFolder, const KeepList& keep,
                                    const SecureRemoval& removal)
{
    // As for the other profile stores, nothing is edited unless some site may go and the lock is
    // Free.
    if (keep.keepsAll() || FileLock::state(BrowserFolders::appending(
                               profileFolder, QStringLiteral(".parentlock"))) != LockState::Free)
        return 0;
    return StoreFileEdit::run(
        BrowserFolders::inFolder(profileFolder, BrowserFamily::Mozilla, BrowserFolder::ServiceWorkerList),
        fileLimit, removal, [&keep](const QByteArray& content, qint64* removed) {
            return withoutOthers(content, keep, removed);
        });
}

std::optional<QByteArray> FirefoxServiceWorkers::withoutOthers(const QByteArray& content,
                                                               const KeepList& keep, qint64* removed)
{
    *removed = 0;
    const qsizetype firstEnd = content.indexOf('\n');
    if (firstEnd < 0)
        return std::nullopt;
    bool isNumber = false;
    const int version = content.left(firstEnd).toInt(&isNumber);
    if (!isNumber || version < oldestVersion || version > newestVersion)
        return std::nullopt;
    // The version line is kept with its newline: for "12\n…" firstEnd is 2, and the first three
    // bytes are copied.
    QByteArray kept = content.left(firstEnd + 1);
    qint64 count = 0;
    qsizetype at = firstEnd + 1;
    while (at < content.size()) {
        // One block: every line up to and including the "#" line that ends it.
        qsizetype end = at;
        QList<QByteArrayView> lines;
        for (;;) {
            // A last line without a newline still ends the block when it is "#". Any other
            // unterminated line rejects the text.
            const qsizetype lineEnd = content.indexOf('\n', end);
            const QByteArrayView line =
                QByteArrayView(content).sliced(end, (lineEnd < 0 ? content.size() : lineEnd) - end);
            end = lineEnd < 0 ? content.size() : lineEnd + 1;
            if (line == "#")
                break;
            lines.append(line);
            if (lineEnd < 0)
                return std::nullopt; // a block without its end
        }
        // The scope is the block's second line, so a block of fewer lines cannot be judged.
        if (lines.size() < 2)
            return std::nullopt;
        const QString scope = QString::fromUtf8(lines.at(1));
        // A scope that starts with "http" but yields no web host means the text is not understood,
        // so nothing is rewritten.
        if (!SiteOrigin::webHost(scope) && scope.startsWith(QLatin1String("http")))
            return std::nullopt;
        if (SiteOrigin::isRemoved(scope, keep))
            ++count;
        else
            kept.append(QByteArrayView(content).sliced(at, end - at));
        at = end;
    }
    // Returning nullopt when nothing is dropped gives the same answer as text of an unknown
    // format.
    if (count == 0)
        return std::nullopt;
    *removed = count;
    return kept;
}
