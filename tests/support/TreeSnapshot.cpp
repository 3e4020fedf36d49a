/*
 * Walks a folder recursively, hidden and system entries included, and maps each entry's path below
 * it to a one-line description. of records metadata as well as content, so touching a file changes
 * its entry. contents records only what an entry holds, so copies made elsewhere or later compare
 * equal. Both hash a file's bytes with SHA-1 through hashOf.
 */
#include "TreeSnapshot.h"

#include "platform/DirectoryListing.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

QString hashOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // A file that cannot be opened gives an empty hash. of records this as an empty field, while
    // contents turns it into "unreadable".
    return QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex());
}

} // namespace

namespace TreeSnapshot {

QMap<QString, QString> of(const QString& folder)
{
    QMap<QString, QString> items;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        QString hash;
        QString type = QStringLiteral("file");
        // The link test comes first because isDir follows links: a link to a folder is recorded as
        // "link", with no hash.
        if (info.isSymLink()) {
            type = QStringLiteral("link");
        } else if (info.isDir()) {
            type = QStringLiteral("dir");
        } else {
            hash = hashOf(info.filePath());
        }
        // Keys keep the leading "/": for folder "/t", entry "/t/a/b" gives "/a/b". A value reads
        // like "file 12 <hash> <mtime ms> <ctime ms>".
        items.insert(info.filePath().mid(folder.size()),
                     QStringLiteral("%1 %2 %3 %4 %5")
                         .arg(type)
                         .arg(info.isDir() ? 0 : info.size())
                         .arg(hash)
                         .arg(info.lastModified().toMSecsSinceEpoch())
                         .arg(info.metadataChangeTime().toMSecsSinceEpoch()));
    }
    return items;
}

QMap<QString, QString> contents(const QString& folder, const FileDigest& digest)
{
    QMap<QString, QString> items;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        QString value;
        if (info.isSymLink()) {
            value = QStringLiteral("link:") +
                    QFile::decodeName(DirectoryListing::linkTarget(QFile::encodeName(path)).value_or("?"));
        } else if (info.isDir()) {
            value = QStringLiteral("folder");
        } else if (!info.isFile()) {
            value = QStringLiteral("other"); // a FIFO is never opened: that would wait for a writer
        } else {
            // An empty digest result falls back to the byte hash, so a digest needs to handle only
            // the files it knows.
            value = digest ? digest(path) : QString();
            if (value.isEmpty()) {
                const QString hash = hashOf(path);
                value = hash.isEmpty() ? QStringLiteral("unreadable") : QStringLiteral("file:") + hash;
            }
        }
        QString key = path.mid(folder.size());
        if (key.startsWith(QLatin1Char('/')))
            key.remove(0, 1);
        items.insert(key, value);
    }
    return items;
}

} // namespace TreeSnapshot
