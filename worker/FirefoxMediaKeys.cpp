/*
 * Removes, from one Firefox profile's media-device key file, the lines of origins not kept. clean
 * checks the keep list and the profile's lock, then passes the file path, a size limit and
 * withoutOthers as the edit to StoreFileEdit::run. withoutOthers keeps the version line and judges
 * every other line by the origin after its second space.
 */
#include "FirefoxMediaKeys.h"

#include "platform/FileLock.h"
#include "worker/BrowserFolders.h"
#include "worker/SiteOrigin.h"
#include "worker/StoreFileEdit.h"

#include <utility>

namespace {

// 4 << 20 bytes, i.e. 4 MiB, passed to StoreFileEdit::run as the file's size limit.
constexpr qint64 fileLimit = qint64(4) << 20;

} // namespace

qint64 FirefoxMediaKeys::clean(const QString& profileFolder, const KeepList& keep,
                               const SecureRemoval& removal)
{
    // Nothing is edited, and 0 is returned, when every site is kept or the lock is in any state
    // other than Free.
    if (keep.keepsAll() || FileLock::state(BrowserFolders::appending(
                               profileFolder, QStringLiteral(".parentlock"))) != LockState::Free)
        return 0;
    return StoreFileEdit::run(
        BrowserFolders::inFolder(profileFolder, BrowserFamily::Mozilla, BrowserFolder::MediaDeviceIds),
        fileLimit, removal, [&keep](const QByteArray& content, qint64* removed) {
            return withoutOthers(content, keep, removed);
        });
}

std::optional<QByteArray> FirefoxMediaKeys::withoutOthers(const QByteArray& text, const KeepList& keep,
                                                          qint64* removed)
{
    *removed = 0;
    // Only version "1" is known; any other first line leaves the file whole.
    if (!text.startsWith("1\n"))
        return std::nullopt;
    bool first = true;
    return StoreFileEdit::withoutLines(
        text,
        [&](QByteArrayView line) {
            // std::exchange returns true only on the first call, so the version line is never
            // dropped.
            if (std::exchange(first, false))
                return false;
            // "<key> <seconds> <origin>"; a line of another form is ignored by the browser and kept.
            const qsizetype key = line.indexOf(' ');
            const qsizetype stamp = key < 0 ? -1 : line.indexOf(' ', key + 1);
            return stamp > 0 && SiteOrigin::isRemoved(QString::fromUtf8(line.sliced(stamp + 1)), keep);
        },
        removed);
}
