/*
 * Removes the HSTS entries of hosts whose site is not kept, from Firefox's binary slot file and
 * from its older text file. clean returns 0 when every site is kept or the profile's lock is not
 * free. Otherwise it hands each file, with its own size limit, to StoreFileEdit::run together with
 * an editing callback, and adds up the two counts. Both callbacks take the host out of a key with
 * hostOfKey and ask the keep list through isRemovedKey. The binary file keeps its size because
 * slots are zeroed in place, while the text file loses whole lines.
 */
#include "FirefoxSiteSecurity.h"

#include "platform/FileLock.h"
#include "worker/BrowserFolders.h"
#include "worker/StoreFileEdit.h"
#include "worker/WorkerExtras.h"

namespace {

// [checksum][score][last accessed] (big-endian 16-bit numbers), the key, the value.
constexpr qsizetype headerSize = 6;
constexpr qsizetype keySize = 256;
constexpr qsizetype valueSize = 24;
// Each slot is 6 + 256 + 24 = 286 bytes, so fileLimit is 2048 * 286 = 585,728 bytes.
constexpr qsizetype slotSize = headerSize + keySize + valueSize;
constexpr qint64 fileLimit = 2048 * slotSize; // the browser reads no more state than that
// 4 << 20 is 4,194,304 bytes.
constexpr qint64 textLimit = qint64(4) << 20;

bool isRemovedKey(QByteArrayView key, const KeepList& keep)
{
    // An all-zero slot trims to an empty key and so gives an empty host; it is never counted as
    // removed, so a slot cleared earlier is not counted again.
    const QString host = FirefoxSiteSecurity::hostOfKey(key);
    if (host.isEmpty())
        return false;
    const auto site = WorkerExtras::siteWithDomainName(host);
    return keep.removes(site);
}

} // namespace

qint64 FirefoxSiteSecurity::clean(const QString& profileFolder, const KeepList& keep,
                                  const SecureRemoval& removal)
{
    if (keep.keepsAll() || FileLock::state(BrowserFolders::appending(
                               profileFolder, QStringLiteral(".parentlock"))) != LockState::Free)
        return 0;
    return StoreFileEdit::run(BrowserFolders::inFolder(profileFolder, BrowserFamily::Mozilla,
                                                       BrowserFolder::SiteSecurityState),
                              fileLimit, removal,
                              [&keep](const QByteArray& content, qint64* removed) {
                                  return withoutOthers(content, keep, removed);
                              }) +
           StoreFileEdit::run(BrowserFolders::inFolder(profileFolder, BrowserFamily::Mozilla,
                                                       BrowserFolder::SiteSecurityStateText),
                              textLimit, removal, [&keep](const QByteArray& content, qint64* removed) {
                                  return withoutOthersInText(content, keep, removed);
                              });
}

std::optional<QByteArray> FirefoxSiteSecurity::withoutOthers(const QByteArray& state, const KeepList& keep,
                                                             qint64* removed)
{
    *removed = 0;
    // A 572-byte file is read as two slots; a 573-byte file is refused.
    if (state.size() % slotSize != 0)
        return std::nullopt;
    // Keys are read from the untouched `state` while the slots are zeroed in the copy.
    QByteArray edited = state;
    for (qsizetype at = 0; at < state.size(); at += slotSize) {
        QByteArrayView key = QByteArrayView(state).sliced(at + headerSize, keySize);
        while (!key.isEmpty() && key.back() == '\0')
            key.chop(1);
        // A slot whose checksum fails is empty to the browser; one naming a removed host goes all the same.
        if (!isRemovedKey(key, keep))
            continue;
        std::fill(edited.begin() + at, edited.begin() + at + slotSize, '\0');
        ++*removed;
    }
    if (*removed == 0)
        return std::nullopt;
    return edited;
}

std::optional<QByteArray> FirefoxSiteSecurity::withoutOthersInText(const QByteArray& text,
                                                                   const KeepList& keep, qint64* removed)
{
    return StoreFileEdit::withoutLines(
        text,
        [&keep](QByteArrayView line) {
            // When there is no tab (-1) or the line starts with one (0), the line is kept.
            const qsizetype tab = line.indexOf('\t');
            return tab > 0 && isRemovedKey(line.first(tab), keep);
        },
        removed);
}

QString FirefoxSiteSecurity::hostOfKey(QByteArrayView key)
{
    qsizetype end = 0;
    // The host ends at the first '^', ':' or zero byte and is lowercased, so "Example.COM:HSTS"
    // gives "example.com".
    while (end < key.size() && key.at(end) != '^' && key.at(end) != ':' && key.at(end) != '\0')
        ++end;
    return QString::fromUtf8(key.first(end)).toLower();
}
