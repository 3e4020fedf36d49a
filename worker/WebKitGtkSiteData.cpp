/*
 * Finds and removes the site data of a WebKitGTK profile whose origins the keep list does not
 * keep. clean() adds up five profile stores and two cache-folder stores. Each cleaner opens its
 * folder by descriptor, walks its entries without following links, works out an origin for each
 * entry and, for one not kept, passes the entry to the SecureRemoval rule and counts it. Origins
 * come from the binary "origin" file decoded by Reader, from names decoded by ChromeSiteData, or
 * from database rows deleted through Sqlite::deleteInTransaction.
 */
#include "WebKitGtkSiteData.h"

#include "platform/DirectoryListing.h"
#include "platform/SmallFile.h"
#include "worker/BrowserFolders.h"
#include "worker/ChromeSiteData.h"
#include "worker/SiteOrigin.h"
#include "worker/Sqlite.h"
#include "worker/WorkerExtras.h"

#include <QCryptographicHash>
#include <QFile>
#include <QtEndian>

namespace {

// An origin file holds two short origins; anything bigger is not one.
constexpr qint64 originFileLimit = 16 * 1024;
const QByteArray originFile = "origin";
const QLatin1StringView localStorageSuffix{".localstorage"};

// Reads little-endian fields in order from bytes it only refers to, so they must outlive it; m_at
// only moves forward, and a read that would pass the end gives nullopt.
class Reader
{
public:
    explicit Reader(const QByteArray& bytes) : m_bytes(bytes) {}

    [[nodiscard]] bool atEnd() const { return m_at == m_bytes.size(); }

    std::optional<quint8> byte()
    {
        if (m_at >= m_bytes.size())
            return std::nullopt;
        return quint8(m_bytes.at(m_at++));
    }

    template <typename T> std::optional<T> number()
    {
        // Subtracting first keeps the check from overflowing: with 3 bytes left, a quint32 of 4
        // bytes fails.
        if (m_bytes.size() - m_at < qsizetype(sizeof(T)))
            return std::nullopt;
        const T value = qFromLittleEndian<T>(m_bytes.constData() + m_at);
        m_at += sizeof(T);
        return value;
    }

    // A string: its length in characters (all ones for a null string, which no origin has), whether
    // it is 8-bit, then Latin-1 bytes or UTF-16 units.
    std::optional<QString> string()
    {
        const auto length = number<quint32>();
        const auto is8Bit = byte();
        if (!length || !is8Bit || *is8Bit > 1)
            return std::nullopt;
        // Widened to 64 bits so that a length of all ones, doubled, cannot wrap and fails the
        // check below; a length of 5 in UTF-16 needs 10 bytes.
        const qint64 bytes = qint64(*length) * (*is8Bit ? 1 : 2);
        if (bytes > m_bytes.size() - m_at)
            return std::nullopt;
        const char* data = m_bytes.constData() + m_at;
        m_at += qsizetype(bytes);
        if (*is8Bit)
            return QString::fromLatin1(data, qsizetype(*length));
        QString text(qsizetype(*length), Qt::Uninitialized);
        for (qsizetype index = 0; index < text.size(); ++index)
            text[index] = QChar(qFromLittleEndian<quint16>(data + 2 * index));
        return text;
    }

    // Scheme, host and optional port, as "scheme://host[:port]".
    std::optional<QString> origin()
    {
        const auto scheme = string();
        const auto host = scheme ? string() : std::nullopt;
        const auto hasPort = host ? byte() : std::nullopt;
        if (!hasPort || *hasPort > 1)
            return std::nullopt;
        QString origin = *scheme + QLatin1String("://") + *host;
        if (*hasPort) {
            const auto port = number<quint16>();
            if (!port)
                return std::nullopt;
            origin += QLatin1Char(':') + QString::number(*port);
        }
        return origin;
    }

private:
    const QByteArray& m_bytes;
    qsizetype m_at = 0;
};

// Reads the folder's "origin" file, refused above 16 KiB, and decodes the frame's origin from it;
// nullopt when it is missing or malformed.
std::optional<QString> originIn(int folderFd)
{
    const auto contents = SmallFile::readAt(folderFd, originFile, originFileLimit);
    if (!contents)
        return std::nullopt;
    return WebKitGtkSiteData::originOfFile(*contents);
}

// A folder that cannot be listed counts as empty, so callers skip it.
QList<DirectoryEntry> entriesOf(int folderFd)
{
    return DirectoryListing::list(folderFd).value_or(QList<DirectoryEntry>());
}

bool isFolder(const DirectoryEntry& entry)
{
    return entry.type == DirectoryEntry::Type::Directory; // a link is never followed
}

std::optional<QString> originOfIdentifier(const QByteArray& name)
{
    return ChromeSiteData::originOfIdentifier(QFile::decodeName(name));
}

// How WebKit names a script folder: base64url of the SHA-256 of its salt and the text.
QByteArray saltedName(const QByteArray& salt, const QString& text)
{
    return QCryptographicHash::hash(salt + text.toUtf8(), QCryptographicHash::Sha256)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// "http_example.com_0" as the origin WebKit serializes: without the port of a default one.
QString serializedOrigin(const QString& identifier)
{
    const auto origin = ChromeSiteData::originOfIdentifier(identifier);
    if (!origin)
        return QString();
    return origin->endsWith(QLatin1String(":0")) ? origin->chopped(2) : *origin;
}

// Removes the folder `name` only when it opens, lists and has no entries; a listing that fails
// leaves it.
void removeIfEmpty(const SecureRemoval& removal, int parentFd, const QByteArray& name)
{
    const FileDescriptor folder = DirectoryListing::openFolderAt(parentFd, name);
    if (!folder.isOpen())
        return;
    const auto entries = DirectoryListing::list(folder.get());
    if (entries && entries->isEmpty())
        removal.removeAt(parentFd, name);
}

} // namespace

qint64 WebKitGtkSiteData::clean(const QString& profileFolder, const QString& cacheFolder,
                                const KeepList& keep, const SecureRemoval& removal)
{
    // Keeping every site leaves nothing to do, so no store is opened.
    if (keep.keepsEverySite)
        return 0;
    const auto inProfile = [&](BrowserFolder folder) {
        return BrowserFolders::inFolder(profileFolder, BrowserFamily::WebKitGtk, folder);
    };
    qint64 removed = cleanOriginFolders(inProfile(BrowserFolder::OriginStorage), keep, removal) +
                     cleanLocalStorage(inProfile(BrowserFolder::WebKitLocalStorage), keep, removal) +
                     cleanIndexedDb(inProfile(BrowserFolder::IndexedDb), keep, removal) +
                     cleanIndexedDb(inProfile(BrowserFolder::IndexedDbV1), keep, removal) +
                     cleanServiceWorkers(inProfile(BrowserFolder::ServiceWorkers), keep, removal);
    // The cache-folder stores are cleaned only when a cache folder was given.
    if (!cacheFolder.isEmpty()) {
        removed += cleanOriginFolders(
            BrowserFolders::inFolder(cacheFolder, BrowserFamily::WebKitGtk, BrowserFolder::CacheStorage),
            keep, removal);
        removed += cleanTransportSecurity(
            BrowserFolders::inFolder(cacheFolder, BrowserFamily::WebKitGtk, BrowserFolder::TransportSecurity),
            keep, removal);
    }
    return removed;
}

qint64 WebKitGtkSiteData::cleanOriginFolders(const QString& folder, const KeepList& keep,
                                             const SecureRemoval& removal)
{
    const FileDescriptor root = DirectoryListing::openFolder(QFile::encodeName(folder));
    if (!root.isOpen())
        return 0;
    qint64 removed = 0;
    // Decides one folder: true only when its origin file decodes to an origin not kept, and then
    // the folder is handed to the removal rule and counted; a folder without a readable origin
    // stays.
    const auto judge = [&](int parentFd, const QByteArray& name, int folderFd) {
        const auto origin = originIn(folderFd);
        if (!origin || !SiteOrigin::isRemoved(*origin, keep))
            return false;
        removal.removeAt(parentFd, name);
        ++removed;
        return true;
    };
    for (const DirectoryEntry& top : entriesOf(root.get())) {
        if (!isFolder(top))
            continue;
        const FileDescriptor topFd = DirectoryListing::openFolderAt(root.get(), top.name);
        if (!topFd.isOpen())
            continue;
        // A folder of one origin, or the folder of a page with one folder per frame's origin.
        if (DirectoryListing::typeAt(topFd.get(), originFile)) {
            (void)judge(root.get(), top.name, topFd.get()); // the rule counts what stayed
            continue;
        }
        // Otherwise the top folder is a page: each frame folder is judged alone, and the page
        // folder goes only when a removal left it empty.
        bool removedFrame = false;
        for (const DirectoryEntry& frame : entriesOf(topFd.get())) {
            if (!isFolder(frame))
                continue;
            const FileDescriptor frameFd = DirectoryListing::openFolderAt(topFd.get(), frame.name);
            if (frameFd.isOpen() && judge(topFd.get(), frame.name, frameFd.get()))
                removedFrame = true;
        }
        if (removedFrame)
            removeIfEmpty(removal, root.get(), top.name);
    }
    return removed;
}

qint64 WebKitGtkSiteData::cleanLocalStorage(const QString& folder, const KeepList& keep,
                                            const SecureRemoval& removal)
{
    const FileDescriptor folderFd = DirectoryListing::openFolder(QFile::encodeName(folder));
    if (!folderFd.isOpen())
        return 0;
    qint64 removed = 0;
    for (const DirectoryEntry& entry : entriesOf(folderFd.get())) {
        const QString name = QFile::decodeName(entry.name);
        if (entry.type != DirectoryEntry::Type::File || !name.endsWith(localStorageSuffix))
            continue;
        // The name without its suffix, such as "https_example.com_0" from
        // "https_example.com_0.localstorage", is decoded as an identifier.
        const auto origin = ChromeSiteData::originOfIdentifier(name.chopped(localStorageSuffix.size()));
        if (!origin || !SiteOrigin::isRemoved(*origin, keep))
            continue;
        // The logs first: one left behind would be played into the next database of that name.
        for (const char* log : {"-wal", "-shm", "-journal"})
            removal.removeAt(folderFd.get(), entry.name + log);
        removal.removeAt(folderFd.get(), entry.name);
        ++removed;
    }
    return removed;
}

qint64 WebKitGtkSiteData::cleanIndexedDb(const QString& folder, const KeepList& keep,
                                         const SecureRemoval& removal)
{
    const FileDescriptor folderFd = DirectoryListing::openFolder(QFile::encodeName(folder));
    if (!folderFd.isOpen())
        return 0;
    qint64 removed = 0;
    for (const DirectoryEntry& page : entriesOf(folderFd.get())) {
        // The name is decoded before the type is checked; a non-folder or a name that does not
        // decode is skipped either way.
        const auto pageOrigin = originOfIdentifier(page.name);
        if (!isFolder(page) || !pageOrigin)
            continue;
        const FileDescriptor pageFd = DirectoryListing::openFolderAt(folderFd.get(), page.name);
        if (!pageFd.isOpen())
            continue;
        const bool pageRemoved = SiteOrigin::isRemoved(*pageOrigin, keep);
        bool keptInside = false;
        // The page's own databases lie in folders named by hash; its frames' in folders named by origin.
        for (const DirectoryEntry& entry : entriesOf(pageFd.get())) {
            // An entry that is not a folder, or whose name is not an origin, belongs to the page
            // itself and goes only with the page; a frame folder follows its own origin and counts
            // on its own.
            const auto frameOrigin = isFolder(entry) ? originOfIdentifier(entry.name) : std::nullopt;
            if (!frameOrigin) {
                if (pageRemoved)
                    removal.removeAt(pageFd.get(), entry.name);
            } else if (SiteOrigin::isRemoved(*frameOrigin, keep)) {
                removal.removeAt(pageFd.get(), entry.name);
                ++removed;
            } else {
                keptInside = true;
            }
        }
        // A removed page counts once, whatever it held; its folder goes only when no kept frame
        // remains inside, otherwise the kept frames stay under it.
        if (pageRemoved) {
            ++removed;
            if (!keptInside)
                removal.removeAt(folderFd.get(), page.name);
        }
    }
    return removed;
}

qint64 WebKitGtkSiteData::cleanServiceWorkers(const QString& folder, const KeepList& keep,
                                              const SecureRemoval& removal)
{
    const FileDescriptor folderFd = DirectoryListing::openFolder(QFile::encodeName(folder));
    if (!folderFd.isOpen())
        return 0;
    // Script folders are optional: without them, or without a salt, the rows are still deleted but
    // no script is looked for.
    const FileDescriptor scripts = DirectoryListing::openFolderAt(folderFd.get(), "Scripts/V1");
    const auto salt = scripts.isOpen() ? SmallFile::readAt(scripts.get(), "salt", 1024) : std::nullopt;
    qint64 removed = 0;
    for (const DirectoryEntry& entry : entriesOf(folderFd.get())) {
        const QString name = QFile::decodeName(entry.name);
        if (entry.type != DirectoryEntry::Type::File ||
            !name.startsWith(QLatin1String("ServiceWorkerRegistrations-")) ||
            !name.endsWith(QLatin1String(".sqlite3")))
            continue;
        // A fresh connection for each registrations file, opened with the Deletion the removal
        // rule asks for; a file that does not open is skipped.
        Sqlite database;
        if (!database.open(BrowserFolders::appending(folder, name), removal.databaseDeletion()))
            continue;
        const auto rows =
            database.executeQuery(QStringLiteral("SELECT key, origin, scopeURL, topOrigin FROM Records;"));
        QList<QVariantList> keys;
        for (const Sqlite::Row& row : rows.value_or(Sqlite::Rows())) {
            if (!SiteOrigin::isRemoved(row.value(QStringLiteral("origin")).toString(), keep))
                continue;
            // The key is queued whatever happens to the scripts below; each entry is a
            // one-argument list for the DELETE.
            keys.append({row.value(QStringLiteral("key"))});
            const QString top = serializedOrigin(row.value(QStringLiteral("topOrigin")).toString());
            if (!salt || top.isEmpty())
                continue;
            // The top origin's folder is named by the salted hash of its serialized form, the
            // script inside by that of the full scope URL.
            const QByteArray topName = saltedName(*salt, top);
            const FileDescriptor topFd = DirectoryListing::openFolderAt(scripts.get(), topName);
            if (!topFd.isOpen())
                continue;
            // The scope is stored as a path of the registration's origin.
            QString scope = row.value(QStringLiteral("scopeURL")).toString();
            if (scope.startsWith(QLatin1Char('/')))
                scope.prepend(row.value(QStringLiteral("origin")).toString());
            removal.removeAt(topFd.get(), saltedName(*salt, scope));
            // Each script removal may empty the top origin's folder, which then goes too.
            removeIfEmpty(removal, scripts.get(), topName);
        }
        // All keys of one file go in one transaction; if it fails nothing from this file is
        // counted, though scripts already removed stay removed.
        if (!keys.isEmpty() &&
            database.deleteInTransaction({{QStringLiteral("DELETE FROM Records WHERE key = ?;"), keys}}))
            removed += keys.size();
    }
    return removed;
}

qint64 WebKitGtkSiteData::cleanTransportSecurity(const QString& database, const KeepList& keep,
                                                 const SecureRemoval& removal)
{
    // Only a regular file is opened as the database; a missing path or any other type gives 0.
    if (DirectoryListing::typeOf(QFile::encodeName(database)) != DirectoryEntry::Type::File)
        return 0;
    Sqlite sqlite;
    if (!sqlite.open(database, removal.databaseDeletion()))
        return 0;
    const auto rows = sqlite.executeQuery(QStringLiteral("SELECT host FROM soup_hsts_policies;"));
    QList<QVariantList> selected; // the hosts, unique in the table
    for (const Sqlite::Row& row : rows.value_or(Sqlite::Rows())) {
        const QVariant host = row.value(QStringLiteral("host"));
        // A host stored as anything but text is left in place.
        if (host.typeId() != QMetaType::QString)
            continue;
        const auto site = WorkerExtras::siteWithDomainName(host.toString());
        // A host whose domain gives no site stays, as does one whose site the keep list keeps.
        if (site && !keep.keeps(*site))
            selected.append({host});
    }
    if (selected.isEmpty() ||
        !sqlite.deleteInTransaction(
            {{QStringLiteral("DELETE FROM soup_hsts_policies WHERE host = ?;"), selected}}))
        return 0;
    return selected.size();
}

std::optional<QString> WebKitGtkSiteData::originOfFile(const QByteArray& contents)
{
    // The file must hold exactly two origins, top then frame; only the frame's is returned, and
    // any byte after it rejects the file.
    Reader reader(contents);
    const auto top = reader.origin();
    const auto frame = top ? reader.origin() : std::nullopt;
    if (!frame || !reader.atEnd())
        return std::nullopt;
    return frame;
}
